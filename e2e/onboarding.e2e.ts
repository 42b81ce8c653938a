// The first run's guided tour in the real program, driven by real keys: it starts at 1 / 8,
// Right arrow opens the salary page with its drawer, Escape skips and the skip is remembered
// across a restart.
import { afterAll, describe, expect, it } from 'vitest'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, waitUntil } from './harness'
import { capture, currentPage, focusControlCenter, key, stored, text } from './lock-helpers'

describe('the guided tour', () => {
  let app: App | undefined
  afterAll(async () => app?.stop())

  it('a first run shows the general tour; Right opens the salary drawer; Escape skips for good', async () => {
    app = await App.start({ env: { RUVO_E2E_TOURS: '1' } })
    await focusControlCenter(app)
    await waitUntil(async () => (await text(app!, '[data-testid="tour"]')) !== null, 'the tour to show')
    expect(await text(app, '.tour__scope')).toBe('🧭 全局功能总览 · 8 步引导')
    expect(await text(app, '[data-testid="tour-count"]')).toBe('1 / 8')
    // The first step lights up the host group in the sidebar.
    const hole = await app.evaluate<{ x: number; w: number } | null>('settings', `(() => { const h = document.querySelector('.tour__hole'); if (!h) return null; const r = h.getBoundingClientRect(); return { x: r.x, w: r.width } })()`)
    expect(hole).not.toBeNull()
    await sleep(700)
    await capture(app, 'tour-step-1')

    key(app, 'Right')
    await waitUntil(async () => (await text(app!, '[data-testid="tour-count"]')) === '2 / 8', 'step 2')
    await waitUntil(async () => (await currentPage(app!)) === 'salary', 'the salary page')
    await waitUntil(async () => app!.evaluate<boolean>('settings', `!!document.querySelector('#cc-drawer-slot .ui-drawer.is-open')`), 'the salary drawer to slide out')
    await sleep(800)
    await capture(app, 'tour-step-2')

    key(app, 'Escape')
    await waitUntil(async () => (await text(app!, '[data-testid="tour"]')) === null, 'the tour to close')
    await waitUntil(async () => (await stored(app!, 'ruvo.onboarding_done_v1')) === '1', 'the skip to be stored')

    const home = app.home
    await app.stop({ keepHome: true })
    app = await App.start({ home, env: { RUVO_E2E_TOURS: '1' } })
    await focusControlCenter(app)
    await sleep(1500)
    expect(await text(app, '[data-testid="tour"]')).toBeNull()
  }, 120_000)
})
