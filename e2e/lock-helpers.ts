// Driving the control center's lock and tours by real input: clicks at an element's place on
// the screen, keys to the focused window, and what the page shows.
import { execFileSync } from 'node:child_process'
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import type { App, Label } from './harness'
import { waitUntil } from './harness'

export const SHOTS = process.env.RUVO_SHOTS_DIR

/** Brings the control center to the front with the keyboard focus. */
export async function focusControlCenter(app: App): Promise<void> {
  const awakening = app.windowId('awakening')
  if (awakening && app.isViewable('awakening')) app.xdotool('windowunmap', awakening)
  await waitUntil(() => app.isViewable('settings'), 'the control center to show')
  const id = app.windowId('settings')!
  app.xdotool('windowactivate', '--sync', id)
  await sleep(200)
}

/**
 * Where the window's client area begins on the screen. `xdotool getwindowgeometry` adds the
 * window manager's frame offset twice for a decorated window (the control center came out 20 px
 * too low, so a click meant for " 🔒 锁屏 " landed on the row below it); xwininfo's absolute
 * corner is the real one.
 */
export function clientOrigin(app: App, label: Label = 'settings'): { x: number; y: number } {
  const id = app.windowId(label)
  if (!id) throw new Error(`no window for ${label}`)
  const out = execFileSync('xwininfo', ['-id', id], { env: { ...process.env, DISPLAY: app.desktop.display } }).toString()
  const at = (axis: 'X' | 'Y') => Number(new RegExp(`Absolute upper-left ${axis}:\\s+(-?\\d+)`).exec(out)?.[1] ?? NaN)
  return { x: at('X'), y: at('Y') }
}

/**
 * Clicks the middle of the first element matching `selector` with the real mouse, after the page
 * has seen the pointer arrive inside that element (so a click never lands on a neighbour).
 */
export async function clickOn(app: App, selector: string): Promise<void> {
  const sel = JSON.stringify(selector)
  await waitUntil(async () => (await app.evaluate<boolean>('settings', `!!document.querySelector(${sel})`)), `${selector} to show`)
  await app.evaluate(
    'settings',
    `(() => { if (!window.__e2ePointer) { window.__e2ePointer = { x: -1, y: -1 }; addEventListener('mousemove', (e) => { window.__e2ePointer = { x: e.clientX, y: e.clientY } }, true) } return true })()`,
  )
  const r = await app.evaluate<{ x: number; y: number; w: number; h: number }>(
    'settings',
    `(() => { const r = document.querySelector(${sel}).getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height } })()`,
  )
  const o = clientOrigin(app)
  const x = Math.round(o.x + r.x + r.w / 2)
  const y = Math.round(o.y + r.y + r.h / 2)
  // A step off first: the pointer may already rest on the spot, and no move means no event.
  app.xdotool('mousemove', String(x + 3), String(y))
  app.xdotool('mousemove', String(x), String(y))
  try {
    await waitUntil(async () => {
      const p = await app.evaluate<{ x: number; y: number }>('settings', 'window.__e2ePointer')
      return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h
    }, `the pointer over ${selector}`, 3000)
  } catch (error) {
    const p = await app.evaluate<{ x: number; y: number }>('settings', 'window.__e2ePointer')
    throw new Error(`${(error as Error).message}: the page last saw it at (${p.x}, ${p.y}), the element is at (${r.x}, ${r.y}) ${r.w}×${r.h}`)
  }
  app.xdotool('click', '1')
  await sleep(150)
}

export function typeText(app: App, text: string): void {
  app.xdotool('type', '--delay', '40', text)
}

export function key(app: App, ...keys: string[]): void {
  app.xdotool('key', '--delay', '60', ...keys)
}

export function text(app: App, selector: string): Promise<string | null> {
  return app.evaluate<string | null>('settings', `document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`)
}

export function locked(app: App): Promise<boolean> {
  return app.evaluate<boolean>('settings', `!!document.querySelector('[data-testid="lock-screen"]')`)
}

export function currentPage(app: App): Promise<string | undefined> {
  return app.evaluate<string | undefined>('settings', `document.querySelector('.cc__scroll')?.dataset.page`)
}

export function stored(app: App, key: string): Promise<string | null> {
  return app.evaluate<string | null>('settings', `window.__ruvoTest.LocalStore.get(${JSON.stringify(key)})`)
}

/** The ICCCM state of the control center's X window ("Normal", "Iconic", ...). */
export function wmState(app: App): string {
  const id = app.windowId('settings')
  if (!id) return 'none'
  try {
    const out = execFileSync('xprop', ['-id', id, 'WM_STATE'], { env: { ...process.env, DISPLAY: app.desktop.display } }).toString()
    return /window state: (\w+)/.exec(out)?.[1] ?? 'none'
  } catch {
    return 'none'
  }
}

export async function capture(app: App, name: string): Promise<void> {
  if (!SHOTS) return
  mkdirSync(SHOTS, { recursive: true })
  const { data } = await app.clients.get('settings')!.Page.captureScreenshot({ format: 'png' })
  writeFileSync(join(SHOTS, `${name}.png`), Buffer.from(data, 'base64'))
}

/**
 * The colour the user sees at a point of the control center (page coordinates), read from the
 * whole X screen, so whatever the window manager and compositor make of the page counts.
 */
export function screenPixels(app: App, points: { x: number; y: number }[]): [number, number, number][] {
  const file = join(app.home, `screen-${Date.now()}.png`)
  app.screenshot(file)
  const o = clientOrigin(app)
  return points.map(({ x, y }) => {
    const raw = execFileSync('convert', [file, '-crop', `1x1+${Math.round(o.x + x)}+${Math.round(o.y + y)}`, '+repage', '-depth', '8', 'rgb:-'])
    return [raw[0], raw[1], raw[2]]
  })
}
