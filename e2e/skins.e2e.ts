// Custom skin packages through the real bridge: import from the pages, the change notice in
// every window, listing from another window, pictures served by address, deletion.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { zipSync, strToU8 } from 'fflate'
import { App, labels } from './harness'

const picture = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3])
const manifest = (id: string) =>
  JSON.stringify({ id, name: '测试皮肤', type: 'image-pose', states: { idle: { file: 'idle.PNG', effect: 'breathe' } } })
// A real picture, so that the page can draw what the host serves.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAFElEQVR42mP8z8DwnwEJMIIFGBgAHyIDAWd5BtkAAAAASUVORK5CYII=',
  'base64',
)

describe('custom skin store', () => {
  let app: App
  beforeAll(async () => {
    app = await App.start()
  })
  afterAll(async () => app?.stop())

  it('imports an archive sent as bytes, announces it everywhere and lists it in another window', async () => {
    for (const label of labels) await app.record(label, ['ruvo:skins-changed'])
    const archive = zipSync({ 'maid/skin.json': strToU8(manifest('maid')), 'maid/idle.PNG': picture, '__MACOSX/x': strToU8('meta') })
    const imported = await app.invoke<{ assetBase: string }>('settings', 'import_skin_zip_bytes', { bytes: Array.from(archive) })
    expect(imported.ok).toBe(true)
    const base = imported.ok ? imported.value.assetBase : ''
    expect(base).toMatch(/^ruvo:\/\/app\/__skins\/maid\/[^/]+\/$/)
    expect(imported).toEqual({
      ok: true,
      value: { id: 'maid', manifest: JSON.parse(manifest('maid')), assets: { 'idle.PNG': base + 'idle.PNG' }, assetBase: base },
    })
    for (const label of labels) await app.waitForEvent(label, 'ruvo:skins-changed')
    const listed = await app.invoke('pet', 'list_custom_skins')
    expect(listed.ok && listed.value).toEqual([imported.ok && imported.value])
    expect(readdirSync(join(app.home, 'data', 'skins'))).toEqual(['maid'])
  })

  it('serves custom pictures by address to the app’s pages only', async () => {
    const folder = join(app.home, 'drawn-skin')
    mkdirSync(folder, { recursive: true })
    writeFileSync(join(folder, 'skin.json'), JSON.stringify({ id: 'drawn', states: { idle: { file: 'poses/站立 1.png' } } }))
    mkdirSync(join(folder, 'poses'))
    writeFileSync(join(folder, 'poses', '站立 1.png'), png)
    const imported = await app.invoke<{ assets: Record<string, string> }>('settings', 'import_skin_path', { path: folder })
    const address = imported.ok ? imported.value.assets['poses/站立 1.png'] : ''
    // The pet window draws it as it would draw any picture of its own.
    const drawn = await app.evaluate<{ width: number; ok: boolean }>(
      'pet',
      `new Promise(res => { const i = new Image(); i.onload = () => res({ ok: true, width: i.naturalWidth });
         i.onerror = () => res({ ok: false, width: 0 }); i.src = ${JSON.stringify(address)} })`,
    )
    expect(drawn).toEqual({ ok: true, width: 2 })
    // Loaded from inside a frame: one of the app's origin gets it, one of foreign content does not.
    const client = app.clients.get('pet')!
    const fromFrame = async (src: string) => {
      await app.evaluate('pet', `new Promise(res => { const f = document.createElement('iframe'); f.onload = () => res(true);
        f.src = ${JSON.stringify(src)}; document.body.appendChild(f) })`)
      const { frameTree } = await client.Page.getFrameTree()
      const frame = frameTree.childFrames!.map((c) => c.frame).find((f) => f.url === src)!
      const { executionContextId } = await client.Page.createIsolatedWorld({ frameId: frame.id, worldName: 'e2e' })
      const { result } = await client.Runtime.evaluate({
        contextId: executionContextId,
        awaitPromise: true,
        returnByValue: true,
        expression: `new Promise(res => { const i = new Image(); i.onload = () => res('loaded'); i.onerror = () => res('refused');
          i.src = ${JSON.stringify(address)} })`,
      })
      return result.value
    }
    expect(await fromFrame('about:blank')).toBe('loaded') // the page's own origin
    expect(await fromFrame('data:text/html,<p>foreign</p>')).toBe('refused')
    // Only pictures, only inside a skin.
    const status = (path: string) =>
      app.evaluate<number>('pet', `new Promise(res => { const x = new XMLHttpRequest(); x.open('GET', ${JSON.stringify(path)});
        x.onload = () => res(x.status); x.onerror = () => res(-1); x.send() })`)
    expect(await status(address)).toBe(200)
    expect(await status(address.replace(/poses\/.*$/, 'skin.json'))).toBe(-1)
    expect(await status(address.replace(/[^/]+\/poses\/.*$/, 'x/..%2F..%2F..%2Fstore.sqlite'))).toBe(-1)
    expect(await app.invoke('settings', 'delete_custom_skin', { id: 'drawn' })).toEqual({ ok: true, value: null })
  })

  it('imports a folder by path and refuses the built-in ids', async () => {
    const folder = join(app.home, 'butler-skin')
    mkdirSync(folder, { recursive: true })
    writeFileSync(join(folder, 'skin.json'), manifest('butler2'))
    writeFileSync(join(folder, 'idle.PNG'), picture)
    const imported = await app.invoke<{ id: string }>('settings', 'import_skin_path', { path: folder })
    expect(imported.ok && imported.value.id).toBe('butler2')

    writeFileSync(join(folder, 'skin.json'), manifest('shiba'))
    expect(await app.invoke('settings', 'import_skin_path', { path: folder })).toEqual({
      ok: false,
      error: '皮肤 id `shiba` 为内置保留名，请更换',
    })
    const listed = await app.invoke<{ id: string }[]>('pet', 'list_custom_skins')
    expect(listed.ok && listed.value.map((s) => s.id)).toEqual(['butler2', 'maid'])
  })

  it('rejects bytes that are not byte values before the store is touched', async () => {
    const bad = await app.invoke('settings', 'import_skin_zip_bytes', { bytes: [80, 75, 256] })
    expect(!bad.ok && bad.error).toMatch(/import_skin_zip_bytes.*bytes/)
  })

  it('deletes a skin, announces it, and refuses ids that leave the store', async () => {
    // The pet window records this event since the first test.
    const before = (await app.recorded('pet', 'ruvo:skins-changed')).length
    expect(await app.invoke('settings', 'delete_custom_skin', { id: 'maid' })).toEqual({ ok: true, value: null })
    await app.waitForEvent('pet', 'ruvo:skins-changed', before + 1)
    expect(existsSync(join(app.home, 'data', 'skins', 'maid'))).toBe(false)
    expect(await app.invoke('settings', 'delete_custom_skin', { id: '../skins' })).toEqual({ ok: false, error: '无效的皮肤 id' })
    // A path inside a skin is no id: nothing of the skin goes.
    expect(await app.invoke('settings', 'delete_custom_skin', { id: 'butler2/idle.PNG' })).toEqual({ ok: false, error: '无效的皮肤 id' })
    expect(readdirSync(join(app.home, 'data', 'skins', 'butler2')).sort()).toEqual(['idle.PNG', 'skin.json'])
  })
})
