// The secretary page in the real program: the first start's session in cold keys only, a typed
// question kept as text over a restart, an unreadable keyring reported as such with the key-help
// card, and the page at both window sizes.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import type CDP from 'chrome-remote-interface'
import { App, waitUntil } from './harness'
import { startModelServer } from './fixtures/model-server.mjs'

type ModelServer = Awaited<ReturnType<typeof startModelServer>>
const SHOTS = process.env.RUVO_SHOTS_DIR

async function openTab(app: App, id: string): Promise<void> {
  await app.evaluate('settings', `window.__ruvoTest.controlCenter.openTab(${JSON.stringify(id)}); true`)
  await waitUntil(async () => (await app.evaluate<string>('settings', `document.querySelector('.cc__scroll')?.dataset.page`)) === id, `page ${id}`)
  await waitUntil(async () => (await app.evaluate<boolean>('settings', `!!document.querySelector('[data-testid="sec-input"]')`)) === true, 'the chat')
  await sleep(300)
}

async function resize(app: App, width: number, height: number): Promise<void> {
  app.xdotool('windowsize', app.windowId('settings')!, String(width), String(height))
  await waitUntil(async () => (await app.evaluate<number>('settings', 'innerWidth')) === width, `the page at ${width}`)
  await sleep(300)
}

async function capture(app: App, name: string): Promise<void> {
  if (!SHOTS) return
  mkdirSync(SHOTS, { recursive: true })
  const { data } = await (app.clients.get('settings') as CDP.Client).Page.captureScreenshot({ format: 'png' })
  writeFileSync(join(SHOTS, `${name}.png`), Buffer.from(data, 'base64'))
}

const cold = <T>(app: App, key: string) =>
  app.evaluate<T | null>('settings', `window.__ruvoTest.LocalStore.getCold(${JSON.stringify(key)}).then((v) => v === null ? null : JSON.parse(v))`)

async function useModel(app: App, base: string, model: string) {
  await app.evaluate(
    'settings',
    `(async () => {
      const s = window.__ruvoTest.LocalStore
      const cur = JSON.parse(s.get('ruvo.settings') ?? '{}')
      cur.llm = { ...(cur.llm ?? {}), provider: 'ollama', baseUrl: ${JSON.stringify(base)}, model: ${JSON.stringify(model)} }
      cur.petName = '旺财'
      await s.set('ruvo.settings', JSON.stringify(cur))
      return true
    })()`,
  )
  await waitUntil(async () => (await app.evaluate<string>('settings', `window.__ruvoTest.LocalStore.get('ruvo.settings')`)).includes(model), 'the settings')
}

async function typeAndSend(app: App, text: string) {
  await app.evaluate(
    'settings',
    `(() => { const t = document.querySelector('[data-testid="sec-input"]'); t.value = ${JSON.stringify(text)}; t.dispatchEvent(new Event('input')); t.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })); return true })()`,
  )
}

const bubbles = (app: App) => app.evaluate<string[]>('settings', `[...document.querySelectorAll('[data-testid="sec-message"]')].map((e) => e.textContent.trim())`)

describe('the secretary page', () => {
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

  it('stores 今日工作交流 at first start, keeps a typed question as text over a restart, and reports an unreadable keyring', { timeout: 90_000 }, async () => {
    await useModel(app, server.base, 'stream')
    await resize(app, 1120, 780)
    await openTab(app, 'secretary')
    const index = await cold<{ title: string; messageCount: number }[]>(app, 'ruvo.chat_sessions_v2')
    expect(index).toMatchObject([{ title: '今日工作交流', messageCount: 1 }])
    // No window keeps the history in its copy.
    expect(await app.evaluate('pet', `window.__ruvoTest.LocalStore.keys().filter((k) => k.startsWith('ruvo.chat')).length`)).toBe(0)

    await typeAndSend(app, '帮我看看 <img src=x onerror=alert(1)> 这段话有没有坑')
    await waitUntil(async () => (await app.evaluate<boolean>('settings', `window.__ruvoTest.secretary.state().busy`)) === false, 'the reply', 30_000)
    const shown = await bubbles(app)
    expect(shown.at(-2)).toBe('帮我看看 <img src=x onerror=alert(1)> 这段话有没有坑')
    // This run has no keyring service: the chat says so instead of asking for a key.
    expect(shown.at(-1)).toMatch(/^无法读取系统凭据库：/)
    expect(await app.evaluate('settings', `document.querySelectorAll('.sec img').length`)).toBe(0)
    expect(await app.evaluate('settings', `document.querySelectorAll('[data-testid="sec-keyhelp"]').length`)).toBe(1)
    await capture(app, '1120x780-secretary')
    await resize(app, 860, 600)
    await capture(app, '860x600-secretary')

    const home = app.home
    await app.stop({ keepHome: true })
    app = await App.start({ home })
    await app.invoke('settings', 'close_awakening_window')
    await openTab(app, 'secretary')
    await waitUntil(async () => (await bubbles(app)).length >= 3, 'the stored chat')
    expect((await bubbles(app)).at(-2)).toContain('帮我看看')
  })
})
