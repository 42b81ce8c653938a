// The control center's todo page in the real program: typed text becomes an item of the chosen
// day, completing asks first, and the pet window holds the same list after a restart.
import { afterAll, describe, expect, it } from 'vitest'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { tmpdir } from 'node:os'
import { execFileSync } from 'node:child_process'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, waitUntil } from './harness'

const shots = process.env.RUVO_SHOTS ?? join(tmpdir(), 'ruvo-shots', 'todos')
// Tuesday 10 March 2026, 10:00 in the users' time zone.
const NOW = String(Date.parse('2026-03-10T10:00:00+08:00'))

async function openTab(app: App, tab: string, subPage?: string) {
  await app.evaluate('settings', `window.__ruvoTest.host.emit('ruvo:open-tab', ${JSON.stringify({ tab, subPage })})`)
}

/** Clicks the first element matching `selector` in the control center. */
async function click(app: App, selector: string) {
  const found = await app.evaluate<boolean>('settings', `(() => { const el = document.querySelector(${JSON.stringify(selector)}); if (!el) return false; el.click(); return true })()`)
  if (!found) throw new Error(`nothing matches ${selector}`)
}

/** The control center as the user sees it (the awakening window, which starts on top, hidden first). */
async function shoot(app: App, file: string) {
  await app.evaluate('awakening', 'window.__ruvoTest.host.window.hide()')
  await sleep(400)
  execFileSync('import', ['-window', app.windowId('settings')!, join(shots, file)], { env: { ...process.env, DISPLAY: app.desktop.display } })
}

const storedTodos = async (app: App, label: 'settings' | 'pet') =>
  JSON.parse((await app.evaluate<string | null>(label, `window.__ruvoTest.LocalStore.get('ruvo.todos')`)) ?? '[]')

describe('todo page', () => {
  let app: App | undefined
  afterAll(async () => app?.stop())

  it('adds 交付原型 to the chosen day at 15:00, completes it through the dialog, and the pet window has it after a restart', async () => {
    mkdirSync(shots, { recursive: true })
    app = await App.start({ env: { TZ: 'Asia/Shanghai', RUVO_E2E_NOW: NOW } })
    await openTab(app, 'todos', 'todo')
    await waitUntil(() => app!.evaluate<boolean>('settings', `!!document.querySelector('[data-testid=todo-input]')`), 'the todo page')
    await waitUntil(() => app!.evaluate<boolean>('settings', `!!document.querySelector('[data-date="2026-03-12"]')`), 'the calendar')
    await click(app, '[data-date="2026-03-12"]')

    // Typed as a user types it: text into the focused field, then Enter.
    const cc = app.clients.get('settings')!
    await app.evaluate('settings', `document.querySelector('[data-testid=todo-input]').focus()`)
    await cc.Input.insertText({ text: '下午3点 交付原型' })
    await cc.Input.dispatchKeyEvent({ type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 })
    await cc.Input.dispatchKeyEvent({ type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 })
    await waitUntil(async () => (await storedTodos(app!, 'settings')).length === 1, 'the new todo in the store')
    const [added] = await storedTodos(app, 'settings')
    expect(added).toMatchObject({ title: '交付原型', dueDate: '2026-03-12', dueTime: '15:00', priority: 'medium', completed: false })
    expect(await app.evaluate('settings', `[...document.querySelectorAll('[data-testid=todo-title]')].map(e => e.textContent)`)).toEqual(['交付原型'])
    // Pinned open, so that the calendar shows beside the list.
    await click(app, '[data-pin-key="ruvo.todo_calendar_drawer_pinned"]')
    await shoot(app, 'todo-page.png')

    await click(app, '[data-testid=todo-check]')
    await waitUntil(() => app!.evaluate<boolean>('settings', `document.body.textContent.includes('确认待办已完成？')`), 'the confirmation')
    await shoot(app, 'todo-confirm.png')
    await app.evaluate('settings', `[...document.querySelectorAll('.ui-dialog__actions button')].find(b => b.textContent.includes('✅ 确认完成')).click()`)
    await waitUntil(async () => (await storedTodos(app!, 'settings'))[0]?.completed === true, 'the todo completed')
    expect((await storedTodos(app, 'settings'))[0].completedAt).toBeGreaterThan(Number(NOW) - 1000)
    // The pet window hears of it through the store.
    await waitUntil(async () => (await app!.evaluate<{ completed?: boolean }[]>('pet', 'window.__ruvoTest.petLoops.todos'))[0]?.completed === true, 'the pet window to hold the change')

    for (const [tab, file] of [['reminders', 'reminders.png'], ['law', 'law.png']] as const) {
      await openTab(app, tab)
      await sleep(800)
      await shoot(app, file)
    }

    // The three pages in a small window: nothing sticks out sideways, nothing logged as an error.
    const errors: string[] = []
    cc.on('Runtime.consoleAPICalled', (e: { type: string; args: { value?: unknown; description?: string }[] }) => {
      if (e.type === 'error') errors.push(e.args.map((a) => a.value ?? a.description).join(' '))
    })
    cc.on('Runtime.exceptionThrown', (e: { exceptionDetails: { text: string } }) => errors.push(e.exceptionDetails.text))
    await cc.Runtime.enable()
    app.xdotool('windowsize', app.windowId('settings')!, '860', '600')
    await waitUntil(async () => (await app!.evaluate<number>('settings', 'innerWidth')) === 860, 'the control center at 860×600')
    for (const tab of ['todos', 'reminders', 'law']) {
      await openTab(app, tab, tab === 'todos' ? 'todo' : undefined)
      await sleep(600)
      const overflow = await app.evaluate<number>('settings', `(() => { const s = document.querySelector('.cc__scroll'); return s.scrollWidth - s.clientWidth })()`)
      expect(overflow, `${tab} overflows sideways`).toBeLessThanOrEqual(0)
      await shoot(app, `860x600-${tab}.png`)
    }
    expect(errors).toEqual([])

    const home = app.home
    const before = await storedTodos(app, 'settings')
    await app.stop({ keepHome: true })
    app = await App.start({ home, env: { TZ: 'Asia/Shanghai', RUVO_E2E_NOW: NOW } })
    expect(await app.evaluate('pet', 'window.__ruvoTest.petLoops.todos')).toEqual(before)
  })
})
