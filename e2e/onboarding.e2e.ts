// The first run's guided tour in the real program, driven by real keys: it starts at 1 / 8,
// Right arrow opens the salary page with its drawer, Escape skips and the skip is remembered
// across a restart. On the way it looks at the screen: the shade darkens the window around the
// hole and not inside it, and the focus label covers neither the sidebar row above nor the card.
import { afterAll, describe, expect, it } from 'vitest'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, waitUntil } from './harness'
import { capture, currentPage, focusControlCenter, key, screenPixels, stored, text } from './lock-helpers'

interface Box { left: number; top: number; right: number; bottom: number }
const overlaps = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom
const luma = ([r, g, b]: [number, number, number]) => 0.2126 * r + 0.7152 * g + 0.0722 * b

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
    const boxes = await app.evaluate<{ label: Box; card: Box; above: Box }>(
      'settings',
      `(() => {
        const box = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom })
        const target = document.querySelector('[data-tour="nav-group-host"]').getBoundingClientRect()
        const heads = [...document.querySelectorAll('.group__head')].filter((h) => h.getBoundingClientRect().bottom <= target.top)
        const range = document.createRange()
        range.selectNodeContents(heads[heads.length - 1])
        return { label: box(document.querySelector('.tour__ring-label').getBoundingClientRect()), card: box(document.querySelector('.tour__card').getBoundingClientRect()), above: box(range.getBoundingClientRect()) }
      })()`,
    )
    expect(overlaps(boxes.label, boxes.above), 'the label over the row above').toBe(false)
    expect(overlaps(boxes.label, boxes.card), 'the label under the card').toBe(false)

    key(app, 'Right')
    await waitUntil(async () => (await text(app!, '[data-testid="tour-count"]')) === '2 / 8', 'step 2')
    await waitUntil(async () => (await currentPage(app!)) === 'salary', 'the salary page')
    await waitUntil(async () => app!.evaluate<boolean>('settings', `!!document.querySelector('#cc-drawer-slot .ui-drawer.is-open')`), 'the salary drawer to slide out')
    await sleep(800)
    await capture(app, 'tour-step-2')
    // The same two spots of the screen with the shade painted and with it taken away: a light
    // spot of the page outside the hole turns dark, the drawer inside the hole stays as it is.
    const spots = await app.evaluate<{ outside: { x: number; y: number }; inside: { x: number; y: number } }>(
      'settings',
      `(() => {
        const rects = ['.tour__hole', '.tour__card', '.tour__ring-label'].map((s) => document.querySelector(s).getBoundingClientRect())
        const clear = (p) => rects.every((r) => p.x < r.left - 8 || p.x > r.right + 8 || p.y < r.top - 8 || p.y > r.bottom + 8)
        const outside = [{ x: 300, y: innerHeight - 30 }, { x: innerWidth / 2 - 120, y: innerHeight - 30 }, { x: 300, y: 8 }].find(clear)
        const hole = rects[0]
        return { outside, inside: { x: hole.left + hole.width / 2, y: hole.bottom - 24 } }
      })()`,
    )
    const shaded = screenPixels(app, [spots.outside, spots.inside])
    await app.evaluate('settings', `(document.querySelector('.tour__shade').style.visibility = 'hidden', new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))))`)
    await sleep(300)
    const bare = screenPixels(app, [spots.outside, spots.inside])
    await app.evaluate('settings', `(document.querySelector('.tour__shade').style.visibility = '', true)`)
    expect(luma(bare[0]), 'a light spot of the page to test on').toBeGreaterThan(150)
    expect(luma(shaded[0])).toBeLessThan(luma(bare[0]) * 0.6)
    for (let c = 0; c < 3; c++) expect(Math.abs(shaded[1][c] - bare[1][c]), 'the hole is not shaded').toBeLessThanOrEqual(3)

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
