// The activity monitors, the pet's geometry commands and click-through in
// the real program, with real keyboard and mouse input from xdotool.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, labels, waitUntil } from './harness'
import { ButtonWitness, expectedGaze, threadNames } from './monitors-helpers'

type Pulse = { intensity: number; interval_ms: number }
type Gaze = { x: number; y: number }
type IdleTick = { idle_ms: number; is_idle_5m: boolean }

describe('activity monitors and pet geometry', () => {
  let app: App
  beforeAll(async () => {
    app = await App.start()
    // Keep the cursor away from everything, so that only the tests' own input counts.
    app.xdotool('mousemove', '5', '5')
  })
  afterAll(async () => app?.stop())

  it('runs the activity and input threads, and no click-through thread without RUVO_CLICKTHROUGH', () => {
    const names = threadNames(app.proc.pid!)
    expect(names).toContain('ruvo-activity')
    expect(names).toContain('ruvo-input')
    expect(names).not.toContain('ruvo-clickthru')
  })

  it('sends idle ticks to every window, with the idle time growing while nothing happens', async () => {
    for (const label of labels) await app.record(label, ['ruvo:idle-tick', 'ruvo:wechat-tick'])
    const ticks = await app.waitForEvent('settings', 'ruvo:idle-tick', 2, 16_000)
    const [a, b] = ticks.map((t) => t.payload as IdleTick)
    expect(b.idle_ms - a.idle_ms).toBeGreaterThan(4500)
    expect(b.idle_ms - a.idle_ms).toBeLessThan(7500)
    expect(Number.isInteger(a.idle_ms)).toBe(true)
    expect(a.is_idle_5m).toBe(false)
    for (const label of labels) expect((await app.recorded(label, 'ruvo:idle-tick')).length).toBeGreaterThanOrEqual(1)

    // The WeChat seam: a well-formed "not running" snapshot every 3 s.
    const [wechat] = await app.recorded('pet-hud', 'ruvo:wechat-tick')
    expect(wechat.payload).toMatchObject({
      running: false,
      logged_in: false,
      process_name: '',
      active_account_fp: null,
      active_masked_id: null,
      active_accounts: [],
    })
    const checkedAt = (wechat.payload as { checked_at: number }).checked_at
    expect(Math.abs(checkedAt - Date.now() / 1000)).toBeLessThan(30)

    // On demand, both commands agree and keep counting.
    const first = await app.invoke<number>('pet', 'get_idle_ms')
    await sleep(400)
    const second = await app.invoke<number>('settings', 'p0_idle_ms')
    expect(first.ok && second.ok).toBe(true)
    if (first.ok && second.ok) {
      expect(Number.isInteger(first.value)).toBe(true)
      expect(second.value - first.value).toBeGreaterThanOrEqual(300)
    }
  })

  it('turns typing into input pulses at the pet only: strong when fast, weak after a pause', async () => {
    for (const label of ['pet', 'pet-hud', 'settings'] as const) await app.record(label, ['ruvo:input-pulse'])
    await sleep(1500)
    app.xdotool('type', '--delay', '50', 'abcdefghijklmnopqrst')
    // About a second of typing: at most one pulse per 140 ms poll, so several.
    await app.waitForEvent('pet', 'ruvo:input-pulse', 4)
    await sleep(300) // the last poll after the last key
    const typed = (await app.recorded('pet', 'ruvo:input-pulse')).map((e) => e.payload as Pulse)
    // One pulse per 140 ms poll at most, so about a second of typing gives several; after the
    // first (which follows the quiet second) they come every poll.
    expect(typed.length).toBeGreaterThanOrEqual(4)
    const steady = typed.slice(1)
    expect(steady.filter((p) => p.intensity === 1.0 && p.interval_ms <= 220).length).toBeGreaterThanOrEqual(steady.length - 1)

    await sleep(1700)
    app.xdotool('key', 'x')
    const all = await app.waitForEvent('pet', 'ruvo:input-pulse', typed.length + 1)
    const last = all[all.length - 1].payload as Pulse
    expect(last.intensity).toBe(0.4)
    expect(last.interval_ms).toBeGreaterThan(1200)
    expect(last.interval_ms).toBeLessThanOrEqual(5000)

    expect(await app.recorded('pet-hud', 'ruvo:input-pulse')).toEqual([])
    expect(await app.recorded('settings', 'ruvo:input-pulse')).toEqual([])
  })

  it('turns the pet toward the cursor, only when it moved more than 8 pixels', async () => {
    for (const label of ['pet', 'settings'] as const) await app.record(label, ['ruvo:cursor-gaze'])
    const pet = app.geometry('pet')!
    const count = async () => (await app.recorded('pet', 'ruvo:cursor-gaze')).length
    const target = { x: pet.x + pet.width / 2 - 260, y: Math.round(pet.y + 0.52 * pet.height) }
    app.xdotool('mousemove', String(target.x), String(target.y))
    await waitUntil(async () => (await count()) >= 1, 'a gaze event')
    const events = await app.recorded('pet', 'ruvo:cursor-gaze')
    const gaze = events[events.length - 1].payload as Gaze
    const want = expectedGaze(target, pet)
    expect(gaze.x).toBeCloseTo(want.x, 5)
    expect(gaze.y).toBeCloseTo(want.y, 5)
    expect(gaze.x).toBeCloseTo(-0.5, 2)

    await sleep(400)
    const before = await count()
    app.xdotool('mousemove', String(target.x + 6), String(target.y - 6))
    await sleep(600)
    expect(await count()).toBe(before)
    app.xdotool('mousemove', '0', String(target.y)) // 1822 px left of the eyes
    await waitUntil(async () => (await count()) > before, 'a gaze event after a long move')
    const far = (await app.recorded('pet', 'ruvo:cursor-gaze')).at(-1)!.payload as Gaze
    expect(far.x).toBe(-1)
    expect(await app.recorded('settings', 'ruvo:cursor-gaze')).toEqual([])
    app.xdotool('mousemove', '5', '5')
  })

  it('shows the HUD centred above the pet without taking focus, and hides it', async () => {
    const pet = app.geometry('pet')!
    expect(pet).toMatchObject({ x: 1752, y: 888, width: 140, height: 140 })
    const activeBefore = app.xdotool('getactivewindow')
    expect(await app.invoke('pet-hud', 'show_pet_hud', { width: 276, height: 176 })).toEqual({ ok: true, value: false })
    await waitUntil(() => app.isViewable('pet-hud'), 'the HUD to show')
    // x = 1752 + (140 − 276) / 2 = 1684, clamped to 1920 − 276 − 8 = 1636; y = 888 − 2 − 176.
    await waitUntil(() => JSON.stringify(app.geometry('pet-hud')) === JSON.stringify({ x: 1636, y: 710, width: 276, height: 176 }), 'the HUD above the pet')
    expect(app.xdotool('getactivewindow')).toBe(activeBefore)

    // A short request is laid out at the minimum size, and sync follows a taller page.
    expect(await app.invoke('pet-hud', 'sync_pet_hud_position', { width: 100, height: 300 })).toEqual({ ok: true, value: null })
    await waitUntil(() => JSON.stringify(app.geometry('pet-hud')) === JSON.stringify({ x: 1732, y: 586, width: 180, height: 300 }), 'the HUD re-placed')

    expect(await app.invoke('pet-hud', 'hide_pet_hud')).toEqual({ ok: true, value: null })
    await waitUntil(() => !app.isViewable('pet-hud'), 'the HUD to hide')
  })

  it('puts the HUD below a pet at the top edge, and leaves a hidden HUD alone', async () => {
    const petId = app.windowId('pet')!
    app.xdotool('windowmove', petId, '800', '10')
    await waitUntil(() => app.geometry('pet')?.y === 10, 'the pet at the top edge')
    expect(await app.invoke('pet-hud', 'sync_pet_hud_position', { width: 276, height: 176 })).toEqual({ ok: true, value: null })
    await sleep(300)
    expect(app.isViewable('pet-hud')).toBe(false)

    expect(await app.invoke('pet-hud', 'show_pet_hud', { width: 276, height: 176, focus: true })).toEqual({ ok: true, value: true })
    // x = 800 + (140 − 276) / 2 = 732; y = 10 + 140 + 2.
    await waitUntil(() => JSON.stringify(app.geometry('pet-hud')) === JSON.stringify({ x: 732, y: 152, width: 276, height: 176 }), 'the HUD below the pet')
    await waitUntil(() => app.xdotool('getactivewindow') === app.windowId('pet-hud'), 'the HUD to take focus')
    await app.invoke('pet-hud', 'hide_pet_hud')
    await waitUntil(() => !app.isViewable('pet-hud'), 'the HUD to hide')

    // Back to the corner for the tests that follow.
    app.xdotool('windowmove', petId, '1752', '888')
    await waitUntil(() => app.geometry('pet')?.y === 888, 'the pet back in its corner')
  })

  it('resizes the pet in logical pixels, and rejects bad arguments before touching a window', async () => {
    expect(await app.invoke('pet', 'resize_pet_window', { width: 200, height: 160 })).toEqual({ ok: true, value: null })
    await waitUntil(() => app.geometry('pet')?.width === 200 && app.geometry('pet')?.height === 160, 'the pet resized')
    const bad = await app.invoke('pet', 'resize_pet_window', { width: '140', height: 140 })
    expect(bad.ok).toBe(false)
    expect(!bad.ok && bad.error).toMatch(/resize_pet_window.*width/)
    expect(app.geometry('pet')).toMatchObject({ width: 200, height: 160 })
    await app.invoke('pet', 'resize_pet_window', { width: 140, height: 140 })
    await waitUntil(() => app.geometry('pet')?.width === 140, 'the pet back to 140')
  })

  it('stores hit regions without a click-through monitor: the whole pet still catches the mouse', async () => {
    expect(await app.invoke('pet', 'p0_set_hit_regions', { rects: [{ x: 10, y: 10, w: 50, h: 50 }] })).toEqual({ ok: true, value: null })
    await app.evaluate('pet', `window.__ruvoTest.clicks = 0; addEventListener('mousedown', () => window.__ruvoTest.clicks++); true`)
    const pet = app.geometry('pet')!
    app.xdotool('mousemove', String(pet.x + 120), String(pet.y + 120))
    await sleep(300)
    app.xdotool('click', '1')
    await waitUntil(async () => (await app.evaluate<number>('pet', 'window.__ruvoTest.clicks')) === 1, 'the pet to catch the click')
    app.xdotool('mousemove', '5', '5')
    await app.invoke('pet', 'p0_set_hit_regions', { rects: [] })
  })
})

describe('click-through with RUVO_CLICKTHROUGH=1', () => {
  let app: App
  let witness: ButtonWitness
  beforeAll(async () => {
    app = await App.start({ env: { RUVO_CLICKTHROUGH: '1' } })
    app.xdotool('mousemove', '5', '5')
    // A plain X window right under the pet (1752, 888, 140 x 140).
    witness = await ButtonWitness.start(app, { x: 1650, y: 800, width: 260, height: 260 })
    await app.evaluate('pet', `window.__ruvoTest.clicks = 0; addEventListener('mousedown', () => window.__ruvoTest.clicks++); true`)
  })
  afterAll(async () => {
    witness?.stop()
    await app?.stop()
  })

  const petClicks = () => app.evaluate<number>('pet', 'window.__ruvoTest.clicks')
  /** Clicks and waits until the pet or the window below has it. */
  const clickAt = async (x: number, y: number) => {
    const before = witness.presses + (await petClicks())
    app.xdotool('mousemove', String(x), String(y))
    await sleep(600) // many 33 ms polls, with room for a loaded machine
    app.xdotool('click', '1')
    await waitUntil(async () => witness.presses + (await petClicks()) > before, 'the click to land somewhere')
  }

  it('runs the click-through thread', () => {
    expect(threadNames(app.proc.pid!)).toContain('ruvo-clickthru')
  })

  it('lets a click outside the hit regions reach the window below, and catches one inside', async () => {
    const pet = app.geometry('pet')!
    expect(pet).toMatchObject({ x: 1752, y: 888, width: 140, height: 140 })
    expect(await app.invoke('pet', 'p0_set_hit_regions', { rects: [{ x: 10, y: 10, w: 50, h: 50 }] })).toEqual({ ok: true, value: null })

    // Logical (120, 120) of the pet: outside every region, so the click passes through.
    await clickAt(pet.x + 120, pet.y + 120)
    expect(witness.presses).toBe(1)
    expect(await petClicks()).toBe(0)

    // (7, 7) is inside the 4-pixel margin of the region: the pet catches it.
    await clickAt(pet.x + 7, pet.y + 7)
    expect(await petClicks()).toBe(1)
    expect(witness.presses).toBe(1)

    // (5, 5) is just outside the margin.
    await clickAt(pet.x + 5, pet.y + 5)
    expect(witness.presses).toBe(2)
    expect(await petClicks()).toBe(1)
  })

  it('turns click-through off with an empty list', async () => {
    const pet = app.geometry('pet')!
    await app.invoke('pet', 'p0_set_hit_regions', { rects: [] })
    const before = witness.presses
    await clickAt(pet.x + 120, pet.y + 120)
    expect(await petClicks()).toBe(2)
    expect(witness.presses).toBe(before)
    app.xdotool('mousemove', '5', '5')
  })
})
