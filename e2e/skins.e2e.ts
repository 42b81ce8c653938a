// Custom skin packages through the real bridge: import from the pages, the change notice in
// every window, listing from another window, deletion.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { zipSync, strToU8 } from 'fflate'
import { App, labels } from './harness'

const picture = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3])
const manifest = (id: string) =>
  JSON.stringify({ id, name: '测试皮肤', type: 'image-pose', states: { idle: { file: 'idle.PNG', effect: 'breathe' } } })
const dataAddress = 'data:image/png;base64,' + Buffer.from(picture).toString('base64')

describe('custom skin store', () => {
  let app: App
  beforeAll(async () => {
    app = await App.start()
  })
  afterAll(async () => app?.stop())

  it('imports an archive sent as bytes, announces it everywhere and lists it in another window', async () => {
    for (const label of labels) await app.record(label, ['ruvo:skins-changed'])
    const archive = zipSync({ 'maid/skin.json': strToU8(manifest('maid')), 'maid/idle.PNG': picture, '__MACOSX/x': strToU8('meta') })
    const imported = await app.invoke('settings', 'import_skin_zip_bytes', { bytes: Array.from(archive) })
    expect(imported).toEqual({
      ok: true,
      value: { id: 'maid', manifest: JSON.parse(manifest('maid')), assets: { 'idle.PNG': dataAddress } },
    })
    for (const label of labels) await app.waitForEvent(label, 'ruvo:skins-changed')
    const listed = await app.invoke('pet', 'list_custom_skins')
    expect(listed.ok && listed.value).toEqual([imported.ok && imported.value])
    expect(readdirSync(join(app.home, 'data', 'skins'))).toEqual(['maid'])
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
    expect(existsSync(join(app.home, 'data', 'skins', 'butler2'))).toBe(true)
  })
})
