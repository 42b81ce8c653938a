// The control center in the real program: every page at both window sizes with no console
// error, the CJK font, a drag that survives a restart, a new boss key (also after a restart),
// the autostart entry, and an edit that survives a kill -9 right after the window was hidden.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { existsSync, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import type CDP from 'chrome-remote-interface'
import { App, waitUntil } from './harness'

const SHOTS = process.env.RUVO_SHOTS_DIR
const PAGES = ['', 'salary', 'todos', 'reports', 'career', 'resume', 'knowledge', 'jobs', 'games', 'benchmark', 'schedule', 'skins', 'secretary', 'settings', 'support', 'reminders', 'law']
const SIZES = [
  { width: 1120, height: 780 },
  { width: 860, height: 600 },
]

function settingsClient(app: App): CDP.Client {
  return app.clients.get('settings')!
}

/** Console errors, uncaught exceptions and failed loads of the control center from now on. */
async function watchErrors(app: App): Promise<string[]> {
  const errors: string[] = []
  const client = settingsClient(app)
  client.on('Runtime.exceptionThrown', (e: { exceptionDetails: { text: string; exception?: { description?: string } } }) =>
    errors.push(`exception: ${e.exceptionDetails.exception?.description ?? e.exceptionDetails.text}`),
  )
  client.on('Runtime.consoleAPICalled', (e: { type: string; args: { value?: unknown; description?: string }[] }) => {
    if (e.type === 'error') errors.push(`console: ${e.args.map((a) => a.value ?? a.description).join(' ')}`)
  })
  client.on('Log.entryAdded', (e: { entry: { level: string; text: string; url?: string } }) => {
    if (e.entry.level === 'error') errors.push(`log: ${e.entry.text} ${e.entry.url ?? ''}`)
  })
  await client.Runtime.enable()
  await client.Log.enable()
  return errors
}

async function openTab(app: App, id: string): Promise<void> {
  await app.evaluate('settings', `window.__ruvoTest.controlCenter.openTab(${JSON.stringify(id)}); true`)
  // "todos" shows whichever sub-page was chosen last.
  const expected = id === 'todos' ? ['todos', 'reports'] : [id || 'start']
  await waitUntil(
    async () => expected.includes(await app.evaluate<string>('settings', `document.querySelector('.cc__scroll')?.dataset.page`)),
    `page ${id || 'start'}`,
  )
  // Lazily loaded pages and their pictures, then two frames.
  await sleep(500)
  await app.evaluate('settings', `new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))`)
}

async function resize(app: App, width: number, height: number): Promise<void> {
  const id = app.windowId('settings')!
  app.xdotool('windowsize', id, String(width), String(height))
  await waitUntil(() => {
    const g = app.geometry('settings')
    return g?.width === width && g?.height === height
  }, `the control center at ${width}×${height}`)
  await waitUntil(async () => (await app.evaluate<number>('settings', 'innerWidth')) === width, 'the page to follow the window')
}

async function capture(app: App, name: string): Promise<void> {
  if (!SHOTS) return
  mkdirSync(SHOTS, { recursive: true })
  const { data } = await settingsClient(app).Page.captureScreenshot({ format: 'png' })
  writeFileSync(join(SHOTS, `${name}.png`), Buffer.from(data, 'base64'))
}

function stored<T>(app: App, key: string): Promise<T | null> {
  return app.evaluate<T | null>('pet', `(() => { const v = window.__ruvoTest.LocalStore.get(${JSON.stringify(key)}); return v === null ? null : JSON.parse(v) })()`)
}

async function rectOf(app: App, selector: string): Promise<{ x: number; y: number; width: number; height: number }> {
  return app.evaluate('settings', `(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height } })()`)
}

describe('the control center', () => {
  let app: App
  let errors: string[]
  beforeAll(async () => {
    app = await App.start()
    errors = await watchErrors(app)
    await app.invoke('settings', 'close_awakening_window')
  })
  afterAll(async () => app?.stop())

  it('shows every page at 1120×780 and 860×600 without a console error', async () => {
    for (const size of SIZES) {
      await resize(app, size.width, size.height)
      for (const id of PAGES) {
        await openTab(app, id)
        const blank = await app.evaluate<boolean>('settings', `document.querySelector('.cc__scroll').innerText.trim().length < 10`)
        expect(blank, `page ${id || 'start'} is blank`).toBe(false)
        // Nothing may stick out sideways at the smaller size.
        const overflow = await app.evaluate<number>('settings', `document.querySelector('.cc__scroll').scrollWidth - document.querySelector('.cc__scroll').clientWidth`)
        expect(overflow, `page ${id || 'start'} overflows sideways`).toBeLessThanOrEqual(0)
        await capture(app, `${size.width}x${size.height}-${id || 'start'}`)
        // Long pages: their end too.
        if (await app.evaluate<boolean>('settings', `(() => { const s = document.querySelector('.cc__scroll'); s.scrollTop = s.scrollHeight; return s.scrollHeight > s.clientHeight })()`)) {
          await sleep(300)
          await capture(app, `${size.width}x${size.height}-${id || 'start'}-end`)
        }
      }
    }
    // The drawers, slid out.
    await openTab(app, 'salary')
    const handle = await rectOf(app, '[data-pin-key="ruvo.salary_drawer_pinned"]')
    const win = app.windowId('settings')!
    app.xdotool('mousemove', '--window', win, String(Math.round(handle.x + handle.width / 2)), String(Math.round(handle.y + handle.height / 2)))
    await waitUntil(async () => (await app.evaluate('settings', `!!document.querySelector('.ui-drawer.is-open')`)) === true, 'the drawer to slide out')
    await sleep(400)
    await capture(app, '860x600-salary-drawer')
    // Input that cannot be saved, as the user sees it.
    await app.evaluate('settings', `(() => { const i = document.querySelector('[data-path="monthlySalary"] input'); i.focus(); i.select(); return true })()`)
    await settingsClient(app).Input.insertText({ text: '-100' })
    await waitUntil(async () => (await app.evaluate('settings', `document.querySelector('[data-testid="saving-state"]').textContent.trim()`)) === '未保存', 'the header to say 未保存')
    await capture(app, '860x600-salary-bad-input')
    await settingsClient(app).Input.dispatchKeyEvent({ type: 'keyDown', key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 })
    app.xdotool('mousemove', '--window', win, '300', '300')
    await openTab(app, 'schedule')
    const scheduleHandle = await rectOf(app, '[data-pin-key="ruvo.schedule_drawer_pinned"]')
    app.xdotool('mousemove', '--window', win, String(Math.round(scheduleHandle.x + scheduleHandle.width / 2)), String(Math.round(scheduleHandle.y + scheduleHandle.height / 2)))
    await waitUntil(async () => (await app.evaluate('settings', `!!document.querySelector('.ui-drawer.is-open')`)) === true, 'the schedule drawer to slide out')
    await sleep(400)
    await capture(app, '860x600-schedule-drawer')
    app.xdotool('mousemove', '--window', win, '300', '300')
    expect(errors).toEqual([])
  })

  it('draws its text in Noto Sans CJK SC', async () => {
    const client = settingsClient(app)
    await client.DOM.enable()
    await client.CSS.enable()
    const { root } = await client.DOM.getDocument({})
    for (const selector of ['.brand__name', '.sidebar .group__label']) {
      const { nodeId } = await client.DOM.querySelector({ nodeId: root.nodeId, selector })
      expect(nodeId, selector).toBeGreaterThan(0)
      const { fonts } = await client.CSS.getPlatformFontsForNode({ nodeId })
      expect(fonts[0]?.familyName, selector).toBe('Noto Sans CJK SC')
    }
  })

  it('writes the autostart entry at the first start and removes it when switched off', async () => {
    const entry = join(app.home, '.config', 'autostart', 'com.ruvo.pet.desktop')
    await waitUntil(() => existsSync(entry), 'the autostart entry')
    await openTab(app, 'settings')
    await waitUntil(async () => (await app.evaluate('settings', `document.querySelector('[data-testid="autostart-switch"] input')?.checked`)) === true, 'the switch on')
    await app.evaluate('settings', `document.querySelector('[data-testid="autostart-switch"] input').click(); true`)
    await waitUntil(() => !existsSync(entry), 'the autostart entry removed')
    await waitUntil(async () => (await app.evaluate('settings', `document.querySelector('[data-testid="autostart-result"]')?.textContent?.trim()`)) === '已取消开机自启动。', 'the message')
    expect(await app.evaluate('settings', `document.querySelector('[data-testid="autostart-switch"] input').checked`)).toBe(false)
    expect(await app.evaluate('pet', `window.__ruvoTest.LocalStore.get('ruvo.autostart_user_set_v2')`)).toBe('1')
  })
})

describe('what survives a restart', () => {
  let app: App
  let home: string
  beforeAll(async () => {
    app = await App.start()
    home = app.home
    await app.invoke('settings', 'close_awakening_window')
    await app.record('settings', ['ruvo:boss'])
  })
  afterAll(async () => app?.stop())

  async function bossCount(): Promise<number> {
    return (await app.recorded('settings', 'ruvo:boss')).length
  }

  it('a group dragged with the mouse, a new boss key, and an edit made just before a kill -9', async () => {
    // Drag "系统任务中心" below "宿主信息面板" with real mouse input.
    await resize(app, 1120, 780)
    await openTab(app, '')
    // Positions relative to the window itself, whatever frame the window manager put round it.
    const win = app.windowId('settings')!
    const from = await rectOf(app, '[data-nav-node="group:tasks"]')
    const over = await rectOf(app, '[data-nav-node="group:host"]')
    const x = String(Math.round(from.x + from.width / 2))
    app.xdotool('mousemove', '--window', win, x, String(Math.round(from.y + from.height / 2)))
    app.xdotool('mousedown', '1')
    for (let y = from.y + from.height / 2; y <= over.y + over.height * 0.8; y += 4) {
      app.xdotool('mousemove', '--window', win, x, String(Math.round(y)))
      await sleep(15)
    }
    app.xdotool('mouseup', '1')
    if (SHOTS) app.screenshot(join(SHOTS, 'after-drag-root.png'))
    await waitUntil(async () => (await stored<{ id: string }[]>(app, 'ruvo.nav_groups_order_v1'))?.[0]?.id === 'host', 'the new order stored')
    // The drop opened nothing.
    expect(await app.evaluate('settings', `document.querySelector('.cc__scroll').dataset.page`)).toBe('start')

    // A new boss key through the settings page.
    await openTab(app, 'settings')
    await app.evaluate('settings', `(() => { const i = document.querySelector('[data-shortcut="boss"] input'); i.focus(); i.select(); return true })()`)
    await app.clients.get('settings')!.Input.insertText({ text: 'Ctrl+Shift+B' })
    await app.evaluate('settings', `document.querySelector('[data-action="save-shortcuts"]').click(); true`)
    await waitUntil(async () => (await stored<{ shortcuts: { bossKey: string } }>(app, 'ruvo.settings'))?.shortcuts?.bossKey === 'Ctrl+Shift+B', 'the new key stored')
    await capture(app, 'settings-after-shortcut')
    app.xdotool('key', 'ctrl+alt+h')
    await sleep(700)
    expect(await bossCount()).toBe(0)
    app.xdotool('key', 'ctrl+shift+b')
    await app.waitForEvent('settings', 'ruvo:boss', 1)
    app.xdotool('key', 'ctrl+shift+b')
    await app.waitForEvent('settings', 'ruvo:boss', 2)

    // Edit the salary, hide the window, kill the program a second later.
    await app.invoke('pet', 'open_settings')
    await openTab(app, 'salary')
    // Pin the drawer open with a click on its handle, then type into the salary field.
    // Hovering slides the drawer out and its handle with it; the click goes to where it now is.
    const closed = await rectOf(app, '[data-pin-key="ruvo.salary_drawer_pinned"]')
    app.xdotool('mousemove', '--window', win, String(Math.round(closed.x + closed.width / 2)), String(Math.round(closed.y + closed.height / 2)))
    await waitUntil(async () => (await app.evaluate('settings', `!!document.querySelector('.ui-drawer.is-open')`)) === true, 'the drawer to slide out')
    await sleep(400)
    const handle = await rectOf(app, '[data-pin-key="ruvo.salary_drawer_pinned"]')
    app.xdotool('mousemove', '--window', win, String(Math.round(handle.x + handle.width / 2)), String(Math.round(handle.y + handle.height / 2)))
    app.xdotool('click', '1')
    await waitUntil(async () => (await stored(app, 'ruvo.salary_drawer_pinned')) === true, 'the drawer pinned')
    await app.evaluate('settings', `(() => { const i = document.querySelector('[data-path="monthlySalary"] input'); i.focus(); i.select(); return document.activeElement === i })()`)
    await app.clients.get('settings')!.Input.insertText({ text: '23456' })
    await app.evaluate('settings', `window.__ruvoTest.host.window.hide(); true`)
    await sleep(1000)
    await app.stop({ keepHome: true })

    app = await App.start({ home })
    await app.record('settings', ['ruvo:boss'])
    expect((await stored<{ monthlySalary: number }>(app, 'ruvo.settings'))?.monthlySalary).toBe(23456)
    expect(await stored(app, 'ruvo.salary_drawer_pinned')).toBe(true)
    expect(await app.evaluate('settings', `[...document.querySelectorAll('[data-group]')].map(g => g.dataset.group)`)).toEqual(['host', 'tasks', 'side', 'rank_law', 'support'])
    // The saved key is registered again at start-up; the default stays free.
    await waitUntil(async () => {
      app.xdotool('key', 'ctrl+shift+b')
      await sleep(300)
      return (await bossCount()) >= 1
    }, 'the saved boss key after the restart')
    const after = await bossCount()
    app.xdotool('key', 'ctrl+alt+h')
    await sleep(700)
    expect(await bossCount()).toBe(after)
  })
})
