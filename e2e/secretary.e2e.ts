// The secretary page in the real program: the first start's session in cold keys only, a typed
// question kept as text over a restart, an unreadable keyring reported as such with the key-help
// card, and the page at both window sizes. Then, with a real keyring and the stand-in model
// configured through the model card: no key, a streamed reply and what the model was sent,
// compression, a delete mid-stream, and what a restart keeps.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { mkdirSync, rmSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import type CDP from 'chrome-remote-interface'
import { App, waitUntil } from './harness'
import { startKeyring } from './keyring'
import { startModelServer } from './fixtures/model-server.mjs'

type ModelServer = Awaited<ReturnType<typeof startModelServer>>
const SHOTS = process.env.RUVO_SHOTS_DIR

async function openTab(app: App, id: 'secretary' | 'settings'): Promise<void> {
  await app.evaluate('settings', `window.__ruvoTest.controlCenter.openTab(${JSON.stringify(id)}); true`)
  await waitUntil(async () => (await app.evaluate<string>('settings', `document.querySelector('.cc__scroll')?.dataset.page`)) === id, `page ${id}`)
  const ready = id === 'secretary' ? '[data-testid="sec-input"]' : '[data-testid="llm-card"]'
  await waitUntil(async () => (await app.evaluate<boolean>('settings', `!!document.querySelector('${ready}')`)) === true, `the ${id} page`)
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

async function typeAndSend(app: App, text: string) {
  await app.evaluate(
    'settings',
    `(() => { const t = document.querySelector('[data-testid="sec-input"]'); t.value = ${JSON.stringify(text)}; t.dispatchEvent(new Event('input')); t.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })); return true })()`,
  )
}

const bubbles = (app: App) => app.evaluate<string[]>('settings', `[...document.querySelectorAll('[data-testid="sec-message"]')].map((e) => e.textContent.trim())`)

describe('the secretary page', () => {
  let app: App
  beforeAll(async () => {
    app = await App.start()
    await app.invoke('settings', 'close_awakening_window')
  })
  afterAll(async () => {
    await app?.stop()
  })

  it('stores 今日工作交流 at first start, keeps a typed question as text over a restart, and reports an unreadable keyring', { timeout: 90_000 }, async () => {
    // No keyring service in this run, and the default provider needs a key.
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

const cardField = (testid: string) => `document.querySelector('[data-testid="llm-card"] [data-testid="${testid}"] input')`

async function typeIntoCard(app: App, testid: string, value: string) {
  await app.evaluate('settings', `(() => { const i = ${cardField(testid)}; i.value = ${JSON.stringify(value)}; i.dispatchEvent(new Event('input', { bubbles: true })); return true })()`)
}

const click = (app: App, selector: string) => app.evaluate('settings', `document.querySelector(${JSON.stringify(selector)}).click(); true`)
const state = (app: App) => app.evaluate<{ busy: boolean; selectedId: string; heads: { id: string; title: string; messageCount: number; summary?: string }[] }>('settings', `JSON.parse(JSON.stringify(window.__ruvoTest.secretary.state()))`)
const pendingText = (app: App) => app.evaluate<string | null>('settings', `document.querySelector('[data-testid="sec-pending"]')?.textContent.trim() ?? null`)
const apiStatus = (app: App) => app.evaluate<string>('settings', `document.querySelector('[data-tour="sec-api-status"]')?.textContent.trim() ?? ''`)
const numbered = (n: number) => Array.from({ length: n }, (_, i) => String(i)).join(' ')
/** What the model was asked in the newest chat request. */
const lastPrompt = (server: ModelServer) => {
  const calls = server.log.filter((r) => r.path.endsWith('/chat/completions'))
  return String((calls.at(-1)?.body as { messages: { content: string }[] }).messages[0].content)
}

/** Sends and waits for the question and its answer in the list. */
async function sendAndWait(app: App, text: string) {
  const before = (await bubbles(app)).length
  await typeAndSend(app, text)
  await waitUntil(async () => (await state(app)).busy === false && (await bubbles(app)).length >= before + 2, 'the reply', 30_000)
}

describe('the secretary with a keyring and the stand-in model', () => {
  let server: ModelServer
  let keyring: Awaited<ReturnType<typeof startKeyring>>
  let app: App
  let home: string
  const MODEL = 'numbered:30:20'
  const MEMORY = '我是后端组的小王，领导姓周，周报要列数字'
  const start = async () => {
    app = await App.start({ home, env: { DBUS_SESSION_BUS_ADDRESS: keyring.address } })
    home = app.home
    await app.invoke('settings', 'close_awakening_window')
    // Shown, so that the streaming text gets its frames.
    await app.invoke('pet', 'open_settings')
  }
  beforeAll(async () => {
    server = await startModelServer()
    keyring = await startKeyring()
    await start()
    // The small size, where the model card lies below the middle and has to be scrolled to.
    await resize(app, 860, 600)
  })
  afterAll(async () => {
    await app?.stop()
    if (home) rmSync(home, { recursive: true, force: true })
    await keyring?.stop()
    await server?.close()
  })

  it('without a key: the header says so, the reply carries the key-help card, whose button opens settings at the model card', async () => {
    await openTab(app, 'secretary')
    expect(await apiStatus(app)).toContain('未配置大模型')
    await sendAndWait(app, '帮我写个周报')
    expect((await bubbles(app)).at(-1)).toMatch(/^🔑 尚未配置大模型 API Key/)
    expect(server.log).toEqual([])
    await click(app, '[data-testid="sec-open-settings"]')
    await waitUntil(async () => (await app.evaluate<string>('settings', `document.querySelector('.cc__scroll')?.dataset.page`)) === 'settings', 'the settings page')
    // Centred as far as the page can scroll, once the smooth scroll has settled.
    const offset = () =>
      app.evaluate<number>(
        'settings',
        `(() => { const s = document.querySelector('.cc__scroll'); const c = document.querySelector('[data-tour="settings-llm"]')
          if (!c || !document.querySelector('[data-testid="llm-card"]')) return 9999
          const sr = s.getBoundingClientRect(), cr = c.getBoundingClientRect()
          const want = Math.min(Math.max(s.scrollTop + (cr.top + cr.height / 2) - (sr.top + sr.height / 2), 0), s.scrollHeight - s.clientHeight)
          return Math.abs(want - s.scrollTop) })()`,
      )
    await waitUntil(async () => (await offset()) <= 2, 'the model card centred')
    expect(await app.evaluate<number>('settings', `document.querySelector('.cc__scroll').scrollTop`)).toBeGreaterThan(0)

    // Configured as a user does it: address, model and key in the card, then save.
    await typeIntoCard(app, 'llm-base-url', `${server.base}/v1`)
    await typeIntoCard(app, 'llm-model', MODEL)
    await typeIntoCard(app, 'llm-key', 'sk-secretary-e2e')
    await click(app, '[data-testid="llm-card"] [data-action="llm-save"]')
    await waitUntil(
      async () => (await app.evaluate<string | null>('settings', `document.querySelector('[data-testid="llm-notice"]')?.textContent ?? null`)) === 'API 配置与系统安全凭据已成功保存！',
      'the saved notice',
    )
    await openTab(app, 'secretary')
    expect(await apiStatus(app)).toBe(MODEL)
  })

  it('streams a reply into the list, sends persona, memory, context and the input, and compresses', { timeout: 60_000 }, async () => {
    // A memory entry, through the drawer's add dialog.
    await app.evaluate('settings', `window.__ruvoTest.secretary.openMemoryDrawer(); true`)
    await waitUntil(async () => (await app.evaluate<boolean>('settings', `!!document.querySelector('[data-testid="sec-memory-add"]')`)) === true, 'the drawer')
    await click(app, '[data-testid="sec-memory-add"]')
    await waitUntil(async () => (await app.evaluate<boolean>('settings', `!!document.querySelector('[data-testid="sec-memory-text"]')`)) === true, 'the add dialog')
    await app.evaluate(
      'settings',
      `(() => { const c = document.querySelector('[data-testid="sec-memory-category"]'); c.value = 'profile'; c.dispatchEvent(new Event('change'))
        const t = document.querySelector('[data-testid="sec-memory-text"]'); t.value = ${JSON.stringify(MEMORY)}; t.dispatchEvent(new Event('input')); return true })()`,
    )
    await app.evaluate('settings', `[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === '💾 存入长期记忆库').click(); true`)
    await waitUntil(async () => (await app.evaluate<string[]>('settings', `[...document.querySelectorAll('[data-testid="sec-memory-entry"]')].map((e) => e.textContent)`)).some((t) => t.includes(MEMORY)), 'the entry in the drawer')

    server.reset()
    await typeAndSend(app, '周报怎么写才显得有产出？')
    // Drawn while it arrives: part of the numbers, before the whole answer is there.
    await waitUntil(async () => /^0 1 2 3/.test((await pendingText(app)) ?? ''), 'part of the reply in the list')
    expect(await pendingText(app)).not.toBe(numbered(30))
    await waitUntil(async () => (await state(app)).busy === false, 'the reply')
    expect((await bubbles(app)).slice(-2)).toEqual(['周报怎么写才显得有产出？', numbered(30)])
    expect(server.log.at(-1)?.authorization).toBe('Bearer sk-secretary-e2e')
    expect(server.log.at(-1)?.body).toMatchObject({ model: MODEL, stream: true })
    const prompt = lastPrompt(server)
    expect(prompt.startsWith('你是打工人的专属职场智囊【柴柴】（AI狗头军师）')).toBe(true)
    expect(prompt).toContain(MEMORY)
    // The context: the earlier exchange, the new question and the placeholder, then the input.
    expect(prompt).toContain('【近期上下文记录】:')
    expect(prompt).toContain('主人: 帮我写个周报\n\n柴柴: 🔑 尚未配置大模型 API Key')
    expect(prompt).toContain('主人: 周报怎么写才显得有产出？\n\n柴柴: 思考中...\n\n主人当前输入: 周报怎么写才显得有产出？\n请以【柴柴】的身份')
    expect(prompt.indexOf(MEMORY)).toBeLessThan(prompt.indexOf('【近期上下文记录】'))

    // Seven messages now; compression keeps the newest four and summarises the rest.
    await sendAndWait(app, '再帮我列三条要点')
    const now = await state(app)
    const before = now.heads.find((h) => h.id === now.selectedId)!
    expect(before.messageCount).toBe(7)
    server.reset()
    await click(app, '[data-testid="sec-compress"]')
    await waitUntil(async () => (await app.evaluate<string | null>('settings', `document.querySelector('[data-testid="sec-summary"]')?.textContent ?? null`))?.includes(numbered(30)) === true, 'the summary box', 20_000)
    expect(lastPrompt(server)).toContain('帮我写个周报')
    const index = await cold<{ id: string; messageCount: number; summary: string }[]>(app, 'ruvo.chat_sessions_v2')
    expect(index!.find((h) => h.id === before.id)).toMatchObject({ messageCount: 4, summary: `【往期对话核心浓缩】: ${numbered(30)}` })
    expect((await bubbles(app)).slice(-2)).toEqual(['再帮我列三条要点', numbered(30)])
    await capture(app, '860x600-secretary-streamed')
  })

  it('deleting a session while its reply streams stops the reply and writes nothing', async () => {
    const kept = (await state(app)).selectedId
    const keptCount = (await state(app)).heads.find((h) => h.id === kept)!.messageCount
    await click(app, '[data-testid="sec-new"]')
    await waitUntil(async () => (await state(app)).heads.length === 2 && (await state(app)).selectedId !== kept, 'the new session')
    const doomed = (await state(app)).selectedId
    await typeAndSend(app, '这条回复会被删掉')
    await waitUntil(async () => /^0 1/.test((await pendingText(app)) ?? ''), 'the reply streaming')
    await click(app, '[data-testid="sec-delete"]')
    const deleted = Date.now()
    await waitUntil(async () => (await state(app)).busy === false, 'the reply to stop')
    // 30 deltas at 20 a second would take 1.5 s: it stopped well before the end.
    expect(Date.now() - deleted).toBeLessThan(1000)
    expect(await pendingText(app)).toBeNull()
    await sleep(1800)
    const after = await state(app)
    expect(after.heads.map((h) => h.id)).toEqual([kept])
    expect(after.heads[0].messageCount).toBe(keptCount)
    expect(await cold(app, `ruvo.chat_log_v2.${doomed}.0`)).toBeNull()
    expect(await bubbles(app)).not.toContain('这条回复会被删掉')
  })

  it('after a restart: the drawer entry, the summary and the chat are there, and the test button asks through the same prompt', async () => {
    await app.stop({ keepHome: true })
    await start()
    await openTab(app, 'secretary')
    expect(await apiStatus(app)).toBe(MODEL)
    await waitUntil(async () => (await bubbles(app)).at(-1) === numbered(30), 'the stored chat')
    expect((await bubbles(app)).slice(-2)).toEqual(['再帮我列三条要点', numbered(30)])
    expect(await app.evaluate('settings', `document.querySelector('[data-testid="sec-summary"]')?.textContent ?? ''`)).toContain(numbered(30))
    await app.evaluate('settings', `window.__ruvoTest.secretary.openMemoryDrawer(); true`)
    await waitUntil(async () => (await app.evaluate<string[]>('settings', `[...document.querySelectorAll('[data-testid="sec-memory-entry"]')].map((e) => e.textContent)`)).some((t) => t.includes(MEMORY)), 'the entry after the restart')

    server.reset()
    await openTab(app, 'settings')
    await click(app, '[data-testid="llm-card"] [data-action="llm-test"]')
    await waitUntil(async () => (await app.evaluate<string | null>('settings', `document.querySelector('[data-testid="llm-test-text"]')?.textContent.trim() ?? null`)) === numbered(30), 'the test reply')
    const prompt = lastPrompt(server)
    expect(prompt.startsWith('你是打工人的专属职场智囊【柴柴】')).toBe(true)
    expect(prompt).toContain(MEMORY)
    expect(prompt).not.toContain('【近期上下文记录】')
    expect(prompt).toContain('主人当前输入: 你好！请用一两句话向砚川工伴的主人问好并鼓励他开心工作！')
  })
})
