// The floating HUD in the real program: shown above the pet and hidden after 5 s unless the
// pointer rests on it, the quick-input key filing a todo typed in Chinese, a chat reply from the
// stand-in model service growing the bubble, an overtime answer writing the ledger, the boss key,
// and screenshots of every view, theme and density.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, waitUntil } from './harness'
import { startModelServer } from './fixtures/model-server.mjs'

const shots = process.env.RUVO_SHOTS ?? join(tmpdir(), 'ruvo-shots', 'hud')
// Monday 14 December 2026, 15:00 in the users' time zone: a working afternoon.
const NOW = Date.parse('2026-12-14T15:00:00+08:00')

type ModelServer = Awaited<ReturnType<typeof startModelServer>>

const hudState = (app: App) =>
  app.evaluate<{ view: string; speech: { text: string }; below: boolean; size: { height: number } }>(
    'pet-hud', `JSON.parse(JSON.stringify(window.__ruvoTest.hud.state))`,
  )

async function setAppearance(app: App, appearance: Record<string, unknown>, extra: Record<string, unknown> = {}) {
  await app.evaluate('settings', `(async () => {
    const s = window.__ruvoTest.LocalStore
    const cur = JSON.parse(s.get('ruvo.settings') ?? '{}')
    const next = { ...cur, ...${JSON.stringify(extra)}, appearance: { ...(cur.appearance ?? {}), ...${JSON.stringify(appearance)} } }
    await s.setJson('ruvo.settings', next)
    window.__ruvoTest.host.emit('ruvo:changed')
  })()`)
}

const control = (app: App, call: string) => app.evaluate('pet-hud', `(async () => { await window.__ruvoTest.hud.controller.${call}; return true })()`)

/** The HUD and the pet as the user sees them, cut out of the screen. */
function shoot(app: App, file: string) {
  const hud = app.geometry('pet-hud')
  const pet = app.geometry('pet')
  if (!hud || !pet) throw new Error('no window to shoot')
  const x = Math.max(0, Math.min(hud.x, pet.x) - 12)
  const y = Math.max(0, Math.min(hud.y, pet.y) - 12)
  const right = Math.max(hud.x + hud.width, pet.x + pet.width) + 12
  const bottom = Math.max(hud.y + hud.height, pet.y + pet.height) + 12
  const full = join(shots, `screen-${file}`)
  app.screenshot(full)
  execFileSync('convert', [full, '-crop', `${right - x}x${bottom - y}+${x}+${y}`, '+repage', join(shots, file)])
}

describe('floating HUD', () => {
  let app: App
  let server: ModelServer
  beforeAll(async () => {
    mkdirSync(shots, { recursive: true })
    server = await startModelServer()
    app = await App.start({ env: { TZ: 'Asia/Shanghai', RUVO_E2E_NOW: String(NOW) } })
    await app.invoke('settings', 'close_awakening_window')
    await app.evaluate('settings', 'window.__ruvoTest.host.window.hide()')
    await setAppearance(app, {}, { monthlySalary: 18_000, llm: { provider: 'ollama', baseUrl: server.base, model: 'numbered:40:8' } })
    // A wallpaper, so that the glass theme has something to sit on.
    execFileSync('xsetroot', ['-solid', '#5b7fa6'], { env: { ...process.env, DISPLAY: app.desktop.display } })
  }, 90_000)
  afterAll(async () => {
    await app?.stop()
    await server?.close()
  })

  it('"ruvo:hud-open" shows the panel above the pet and hides it after 5 s, unless the pointer is over it', async () => {
    await app.evaluate('pet', `window.__ruvoTest.host.emit('ruvo:hud-open', { autoHideMs: 5000 })`)
    await waitUntil(() => app.isViewable('pet-hud'), 'the HUD on screen')
    const hud = app.geometry('pet-hud')!
    const pet = app.geometry('pet')!
    expect(hud.width).toBe(276)
    expect(hud.y + hud.height).toBeLessThanOrEqual(pet.y)
    // Centred over the pet, kept 8 px inside the screen (the pet starts in the bottom-right corner).
    const centred = Math.trunc(pet.x + (pet.width - hud.width) / 2)
    expect(hud.x).toBe(Math.min(Math.max(centred, 8), 1920 - hud.width - 8))
    expect((await hudState(app)).view).toBe('panel')
    shoot(app, 'panel-light-standard.png')
    const shownAt = Date.now()
    await waitUntil(async () => !app.isViewable('pet-hud'), 'the HUD hidden again', 9000)
    expect(Date.now() - shownAt).toBeGreaterThan(3500)

    await app.evaluate('pet', `window.__ruvoTest.host.emit('ruvo:hud-open', { autoHideMs: 5000 })`)
    await waitUntil(() => app.isViewable('pet-hud'), 'the HUD on screen again')
    const g = app.geometry('pet-hud')!
    app.xdotool('mousemove', String(g.x + 138), String(g.y + g.height - 30))
    await sleep(6500)
    expect(app.isViewable('pet-hud')).toBe(true)
    // Out as a hand moves: across the edge, then away.
    for (const dy of [10, 4, -4, -12, -40]) {
      app.xdotool('mousemove', String(g.x + 138), String(g.y + dy))
      await sleep(60)
    }
    app.xdotool('mousemove', '20', '20')
    await waitUntil(async () => !app.isViewable('pet-hud'), 'hidden after the pointer left', 6000)
  }, 60_000)

  it('Ctrl+Alt+J, 明天下午3点 交付原型 and Enter store the todo for tomorrow 15:00', async () => {
    app.xdotool('key', 'ctrl+alt+j')
    await waitUntil(async () => (await hudState(app)).view === 'secretary', 'the secretary box')
    await waitUntil(() => app.evaluate<boolean>('pet-hud', `document.activeElement?.matches('.secretary input') === true`), 'the input focused')
    shoot(app, 'secretary.png')
    const hud = app.clients.get('pet-hud')!
    await hud.Input.insertText({ text: '明天下午3点 交付原型' })
    app.xdotool('key', 'Return')
    const stored = async () => JSON.parse((await app.evaluate<string | null>('pet-hud', `window.__ruvoTest.LocalStore.get('ruvo.todos')`)) ?? '[]')
    await waitUntil(async () => (await stored()).length === 1, 'the todo stored')
    expect((await stored())[0]).toMatchObject({ title: '交付原型', dueDate: '2026-12-15', dueTime: '15:00', completed: false })
    await waitUntil(async () => (await hudState(app)).speech.text === '✅ 狗头军师已记下待办：交付原型 (15:00)', 'the confirmation')
    shoot(app, 'speech-todo.png')
  }, 30_000)

  it('a chat line against the stand-in model service grows the bubble', async () => {
    await control(app, 'openSecretary()')
    await waitUntil(() => app.evaluate<boolean>('pet-hud', `document.activeElement?.matches('.secretary input') === true`), 'the input focused')
    await app.clients.get('pet-hud')!.Input.insertText({ text: '你好呀' })
    app.xdotool('key', 'Return')
    // The window's height while the reply streams in.
    const heights: number[] = []
    const bottoms = new Set<number>()
    const end = Date.now() + 20_000
    while (Date.now() < end) {
      const g = app.geometry('pet-hud')
      const text = (await hudState(app)).speech.text.trim()
      if (g && /^\d/.test(text)) {
        heights.push(g.height)
        bottoms.add(g.y + g.height)
      }
      if (/ 39$/.test(text)) break
      await sleep(100)
    }
    await sleep(300)
    const last = app.geometry('pet-hud')!
    heights.push(last.height)
    bottoms.add(last.y + last.height)
    expect(heights.length).toBeGreaterThan(5)
    expect(last.height).toBeGreaterThan(heights[0])
    expect(heights.every((h, i) => i === 0 || h >= heights[i - 1])).toBe(true)
    // Grown upwards: the bubble's tail stays where the pet is.
    expect(bottoms.size).toBe(1)
    shoot(app, 'speech-chat.png')
  }, 45_000)

  it('screenshots of every view, theme and density', async () => {
    await app.evaluate('pet-hud', `window.__ruvoTest.LocalStore.setJson('ruvo.todos', [
      { id: 't1', title: '交付原型', completed: false, priority: 'high', dueDate: '2026-12-15', dueTime: '15:00', createdAt: 1 },
      { id: 't2', title: '回复财务关于报销单的邮件', completed: false, priority: 'medium', dueDate: '2026-12-14', createdAt: 2 },
      { id: 't3', title: '周会纪要', completed: true, priority: 'low', dueDate: '2026-12-14', createdAt: 3, completedAt: 4 },
    ]).then(() => window.__ruvoTest.host.emit('ruvo:todos-changed', null))`)
    for (const theme of ['light', 'dark', 'glass']) {
      for (const density of ['standard', 'mini', 'detail']) {
        await setAppearance(app, { theme, density, cardAlwaysShow: true })
        await control(app, `show('panel')`)
        await sleep(500)
        shoot(app, `panel-${theme}-${density}.png`)
      }
      await control(app, 'openTodos()')
      await sleep(400)
      shoot(app, `todo-${theme}.png`)
      await control(app, 'openSecretary()')
      await sleep(400)
      shoot(app, `secretary-${theme}.png`)
      await control(app, `say('喝口水吧～窝囊费正在秒级到账中！\\n站起来走两步。', 60000)`)
      await sleep(400)
      shoot(app, `speech-${theme}.png`)
      await control(app, `say('抱歉，大模型接口返回异常：服务返回 401 Unauthorized', 60000, true)`)
      await sleep(400)
      shoot(app, `speech-warn-${theme}.png`)
    }
    // A speech taller than the window's 272 px scrolls inside it; its last line can be reached.
    const long = Array.from({ length: 24 }, (_, i) => `第 ${i + 1} 行：这是一段很长的提醒文字。`).join('\n')
    await control(app, `say(${JSON.stringify(long)}, 60000)`)
    await sleep(500)
    expect(app.geometry('pet-hud')!.height).toBe(272)
    const scroll = await app.evaluate<{ scrollable: boolean; bottom: number; window: number }>('pet-hud', `(() => {
      const v = document.querySelector('.view'); v.scrollTop = v.scrollHeight
      return { scrollable: v.scrollHeight > v.clientHeight, bottom: v.getBoundingClientRect().bottom, window: innerHeight }
    })()`)
    expect(scroll.scrollable).toBe(true)
    expect(scroll.bottom).toBeLessThanOrEqual(scroll.window)
    await sleep(200)
    shoot(app, 'speech-long-scrolled.png')
    await setAppearance(app, { theme: 'light', density: 'standard', cardAlwaysShow: false })
    await control(app, 'hide(true)')
  }, 120_000)

  it('the ask-start primary answer writes a session from the off time; the boss key hides everything', async () => {
    const off = NOW - 3600_000
    await app.record('pet', ['ruvo:ot-answer'])
    await app.evaluate('pet', `window.__ruvoTest.host.emit('ruvo:hud-ot-prompt', { kind: 'ask-start', offTimeMs: ${off} })`)
    await waitUntil(async () => (await hudState(app)).view === 'prompt', 'the question')
    await sleep(300)
    shoot(app, 'prompt-ask-start.png')
    await app.evaluate('pet-hud', `document.querySelector('.prompt-actions .primary').click()`)
    const sessions = async () => JSON.parse((await app.evaluate<string | null>('pet-hud', `window.__ruvoTest.LocalStore.get('ruvo.overtime')`)) ?? '[]')
    await waitUntil(async () => (await sessions()).length === 1, 'the session')
    expect(await sessions()).toEqual([{ start: off }])
    expect((await app.waitForEvent('pet', 'ruvo:ot-answer')).map((e) => e.payload)).toEqual([{ answer: 'start-from-off' }])
    await control(app, `show('panel')`)
    await sleep(400)
    shoot(app, 'panel-overtime.png')

    await app.evaluate('pet', `window.__ruvoTest.host.emit('ruvo:hud-ot-prompt', { kind: 'ask-end', endAtMs: ${NOW - 600_000} })`)
    await waitUntil(async () => (await hudState(app)).view === 'prompt', 'the end question')
    await sleep(300)
    shoot(app, 'prompt-ask-end.png')

    expect(app.isViewable('pet-hud')).toBe(true)
    app.xdotool('key', 'ctrl+alt+h')
    await waitUntil(() => !app.isViewable('pet-hud') && !app.isViewable('pet'), 'everything hidden')
    await app.evaluate('pet', `window.__ruvoTest.host.emit('ruvo:hud-say', { text: '藏好了吗' })`)
    await sleep(800)
    expect(app.isViewable('pet-hud')).toBe(false)
    app.xdotool('key', 'ctrl+alt+h')
    await waitUntil(() => app.isViewable('pet'), 'the pet back')
    // The question still waits and comes back with the next panel.
    await app.evaluate('pet', `window.__ruvoTest.host.emit('ruvo:hud-open', {})`)
    await waitUntil(async () => (await hudState(app)).view === 'prompt' && app.isViewable('pet-hud'), 'the question back')
  }, 60_000)
})
