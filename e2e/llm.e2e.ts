// The model gateway in the real program, against the stand-in model service on the loopback:
// two windows streaming at once, a stall through the real 45 s limit, and the model card with
// the key in a real GNOME Keyring on a private D-Bus session.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs'
import { randomBytes } from 'node:crypto'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, waitUntil } from './harness'
import { startKeyring } from './keyring'
import { startModelServer } from './fixtures/model-server.mjs'

type ModelServer = Awaited<ReturnType<typeof startModelServer>>
const SHOTS = process.env.RUVO_SHOTS_DIR

/** Streams from a window through its own host client, recording every delta the window hears. */
function streamIn(app: App, label: 'pet-hud' | 'settings', args: Record<string, string>) {
  return app.evaluate<{ ok: boolean; value: string; heard: { requestId: string; text: string }[] }>(
    label,
    `(async () => {
      const host = window.__ruvoTest.host
      const heard = []
      const off = host.listen('ruvo:llm-delta', (p) => heard.push(p))
      try {
        const value = await host.invoke('llm_stream', ${JSON.stringify(args)})
        return { ok: true, value, heard }
      } catch (e) {
        return { ok: false, value: String(e.message ?? e), heard }
      } finally { off() }
    })()`,
  )
}

describe('streams in the program', () => {
  let server: ModelServer
  let app: App
  beforeAll(async () => {
    server = await startModelServer()
    app = await App.start()
    await app.invoke('settings', 'close_awakening_window')
  })
  afterAll(async () => {
    await app?.stop()
    await server?.close()
  })

  it('the HUD and the control center stream at once, each hearing only its own deltas', async () => {
    await app.record('pet', ['ruvo:llm-delta', 'ruvo:llm-done'])
    const common = { requestId: 'same-id-in-both', baseUrl: server.base, apiKey: 'sk-e2e', model: 'slow:15:40' }
    const [hud, cc] = await Promise.all([
      streamIn(app, 'pet-hud', { ...common, prompt: 'HUD' }),
      streamIn(app, 'settings', { ...common, prompt: 'CC' }),
    ])
    const expected = (who: string) => Array.from({ length: 15 }, (_, i) => `${who}#${i};`).join('')
    expect(hud).toMatchObject({ ok: true, value: expected('HUD') })
    expect(cc).toMatchObject({ ok: true, value: expected('CC') })
    expect(hud.heard.map((d) => d.text).join('')).toBe(expected('HUD'))
    expect(cc.heard.map((d) => d.text).join('')).toBe(expected('CC'))
    // They overlapped: both requests were in before either answer was complete.
    const [a, b] = server.log.filter((r) => r.path === '/v1/chat/completions').map((r) => r.at)
    expect(Math.abs(a - b)).toBeLessThan(15 * 40)
    expect(await app.recorded('pet')).toEqual([])
  })

  it('a page cannot pretend to be the gateway', async () => {
    await app.record('settings', ['ruvo:llm-delta', 'ruvo:llm-done', 'e2e-after'])
    await app.evaluate('pet', `for (const n of ['ruvo:llm-delta', 'ruvo:llm-done', 'ruvo:llm-error']) window.__ruvoTest.host.emit(n, { requestId: 'x', text: 'forged' }); window.__ruvoTest.host.emit('e2e-after', 1); true`)
    await app.waitForEvent('settings', 'e2e-after')
    expect((await app.recorded('settings')).map((e) => e.name)).toEqual(['e2e-after'])
  })

  it('a stream that goes silent fails after the real 45 s', { timeout: 75_000 }, async () => {
    const started = Date.now()
    const stalled = await streamIn(app, 'pet-hud', { requestId: 'stall', baseUrl: server.base, apiKey: '', model: 'stall-body', prompt: '…' })
    const took = Date.now() - started
    expect(stalled).toMatchObject({ ok: false, value: '模型响应超时，请检查网络或精简素材后重试' })
    expect(stalled.heard.map((d) => d.text)).toEqual(['开了个头'])
    expect(took).toBeGreaterThanOrEqual(45_000)
    expect(took).toBeLessThan(60_000)
  })
})

const card = (sel: string) => `document.querySelector('[data-testid="llm-card"] ${sel}')`

async function openSettingsPage(app: App) {
  await app.evaluate('settings', `window.__ruvoTest.controlCenter.openTab('settings'); true`)
  await waitUntil(async () => (await app.evaluate('settings', `!!${card('')}`)) === true, 'the model card')
}

async function typeInto(app: App, testid: string, value: string) {
  await app.evaluate('settings', `(() => { const i = ${card(`[data-testid="${testid}"] input`)}; i.value = ${JSON.stringify(value)}; i.dispatchEvent(new Event('input', { bubbles: true })); return true })()`)
}

const click = (app: App, action: string) => app.evaluate('settings', `${card(`[data-action="${action}"]`)}.click(); true`)
const notice = (app: App) => app.evaluate<string | null>('settings', `${card('[data-testid="llm-notice"]')}?.textContent ?? null`)
const keyShown = (app: App) => app.evaluate<string>('settings', `${card('[data-testid="llm-key"] input')}.value`)

/** Every file under a folder whose bytes contain `needle`. */
function filesContaining(dir: string, needle: Buffer): string[] {
  const found: string[] = []
  const walk = (d: string) => {
    for (const name of readdirSync(d)) {
      const p = join(d, name)
      let st
      try {
        st = statSync(p)
      } catch {
        continue
      }
      if (st.isDirectory()) walk(p)
      else if (st.isFile() && readFileSync(p).includes(needle)) found.push(p)
    }
  }
  if (existsSync(dir)) walk(dir)
  return found
}

describe('the model card with the system keyring', () => {
  let server: ModelServer
  let keyring: Awaited<ReturnType<typeof startKeyring>>
  let app: App
  let home: string
  const key = `sk-e2e-${randomBytes(12).toString('hex')}`
  let stderr = ''
  const stop = async () => {
    await app.stop({ keepHome: true })
    stderr += app.stderr
  }
  const start = async () => {
    app = await App.start({ home, env: { DBUS_SESSION_BUS_ADDRESS: keyring.address } })
    home = app.home
    await app.invoke('settings', 'close_awakening_window')
    await openSettingsPage(app)
  }
  beforeAll(async () => {
    server = await startModelServer()
    keyring = await startKeyring()
    await start()
  })
  afterAll(async () => {
    await app?.stop()
    if (home) rmSync(home, { recursive: true, force: true })
    await keyring?.stop()
    await server?.close()
  })

  it('saves the key, shows it after a restart, lists the models and streams the test', async () => {
    await typeInto(app, 'llm-base-url', `${server.base}/v1`)
    await typeInto(app, 'llm-key', key)
    await click(app, 'llm-save')
    await waitUntil(async () => (await notice(app)) === 'API 配置与系统安全凭据已成功保存！', 'the saved notice')
    expect(await app.evaluate('pet', `window.__ruvoTest.LocalStore.get('ruvo.user_saved_llm_key_v3')`)).toBe('1')

    await stop()
    await start()
    await waitUntil(async () => (await keyShown(app)) === key, 'the saved key in the field')

    await click(app, 'llm-fetch-models')
    await waitUntil(async () => (await notice(app))?.startsWith('成功从网关探测到 5 个可用模型') === true, 'the model list')
    const options = await app.evaluate<string[]>('settings', `[...${card('[data-testid="llm-model-select"] select')}.options].map(o => o.textContent)`)
    expect(options).toEqual(['Zeta', 'a-model', 'deepseek-chat', 'qwen-plus', 'é-model'])

    server.reset()
    await click(app, 'llm-test')
    await waitUntil(async () => (await app.evaluate('settings', `${card('[data-testid="llm-test-text"]')}?.textContent`)) === '你好，打工人！今天也要开心😀。', 'the test reply')
    expect(server.log[0].authorization).toBe(`Bearer ${key}`)
    expect(server.log[0].body).toMatchObject({ model: 'deepseek-chat', stream: true })
    if (SHOTS) {
      mkdirSync(SHOTS, { recursive: true })
      app.screenshot(join(SHOTS, 'llm-card.png'))
    }
  })

  it('with the keyring locked, the card says so and a save keeps the saved key', async () => {
    keyring.lock()
    await stop()
    await start()
    await waitUntil(
      async () => ((await app.evaluate<string>('settings', `${card('[data-testid="llm-key"]')}.textContent`)) ?? '').includes('读取已保存的 API Key 失败: 读取系统凭据库失败'),
      'the read error at the key field',
    )
    expect(await keyShown(app)).toBe('')
    if (SHOTS) app.screenshot(join(SHOTS, 'llm-card-locked.png'))
    await click(app, 'llm-save')
    await waitUntil(async () => (await notice(app))?.startsWith('大模型端点配置已保存。') === true, 'the saved notice')
    expect(await app.evaluate('pet', `window.__ruvoTest.LocalStore.get('ruvo.user_saved_llm_key_v3')`)).toBe('1')
    // Unlocked again (a fresh keyring daemon over the same files, and a fresh program, whose
    // keyring session the old daemon took with it): the key is still there.
    await keyring.restart()
    await stop()
    await start()
    await waitUntil(async () => (await keyShown(app)) === key, 'the saved key in the field again')
    expect(await app.invoke('pet-hud', 'get_secret', { key: 'llm_api_key' })).toEqual({ ok: true, value: key })
  })

  it("leaves the key's bytes nowhere but in the keyring", async () => {
    await stop()
    const needle = Buffer.from(key)
    expect(filesContaining(join(home, 'data'), needle)).toEqual([])
    expect(existsSync(join(home, 'data', 'store.sqlite'))).toBe(true)
    expect(stderr.includes(key)).toBe(false)
    await start()
  })
})
