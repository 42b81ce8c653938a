// Driving the control center's lock and tours by real input: clicks at an element's place on
// the screen, keys to the focused window, and what the page shows.
import { execFileSync } from 'node:child_process'
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import type { App } from './harness'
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

/** Clicks the middle of the first element matching `selector` with the real mouse. */
export async function clickOn(app: App, selector: string): Promise<void> {
  await waitUntil(async () => (await app.evaluate<boolean>('settings', `!!document.querySelector(${JSON.stringify(selector)})`)), `${selector} to show`)
  const r = await app.evaluate<{ x: number; y: number; w: number; h: number }>(
    'settings',
    `(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height } })()`,
  )
  const g = app.geometry('settings')!
  app.xdotool('mousemove', String(Math.round(g.x + r.x + r.w / 2)), String(Math.round(g.y + r.y + r.h / 2)))
  await sleep(80)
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
