import { describe, expect, it } from 'vitest'
import { FrameClock } from '../../../src/pet/renderer/frameClock'
import { Lcg } from '../../../src/pet/renderer/petMotion'

/** Drives the clock with display refreshes at `hz`, each off by up to ±`jitterMs`. */
function run(hz: number, seconds: number, jitterMs = 0) {
  const clock = new FrameClock()
  const rng = new Lcg(3)
  const draws: number[] = []
  let phase = 0
  const frames = Math.round(seconds * hz)
  for (let k = 0; k < frames; k++) {
    const at = 1000 + (k * 1000) / hz + (rng.next() * 2 - 1) * jitterMs
    const tick = clock.tick(at)
    if (tick) {
      draws.push(at)
      phase += tick.elapsed * 3.6
    }
  }
  return { draws, phase }
}

describe('FrameClock', () => {
  it.each([
    { hz: 60, jitter: 1 },
    { hz: 60, jitter: 0 },
    { hz: 144, jitter: 1 },
    { hz: 120, jitter: 0.5 },
  ])('draws 30 ± 1 frames a second at $hz Hz (jitter ±$jitter ms)', ({ hz, jitter }) => {
    const { draws } = run(hz, 20, jitter)
    const perSecond = draws.length / 20
    expect(perSecond).toBeGreaterThanOrEqual(29)
    expect(perSecond).toBeLessThanOrEqual(31)
  })

  it('never draws slower than 20 a second at 60 Hz, even with 3 ms of jitter', () => {
    const { draws } = run(60, 10, 3)
    const gaps = draws.slice(1).map((d, i) => d - draws[i])
    expect(Math.max(...gaps)).toBeLessThan(50)
  })

  it('keeps sheet time within 1 % of the wall clock over ten minutes', () => {
    const { phase } = run(60, 600, 1)
    expect(Math.abs(phase - 600 * 3.6) / (600 * 3.6)).toBeLessThan(0.01)
  })

  it('clamps a stall to 0.05 s and starts a fresh time base after a reset', () => {
    const clock = new FrameClock()
    clock.tick(0)
    clock.tick(40)
    const after = clock.tick(3040)!
    expect(after.dt).toBe(0.05)
    expect(after.elapsed).toBeCloseTo(3)
    // The next slot counts from the stall, not from where the schedule was.
    expect(clock.tick(3050)).toBeNull()
    clock.reset()
    const first = clock.tick(9000)!
    expect(first.t).toBe(0)
    expect(clock.tick(9040)!.t).toBeCloseTo(0.04)
  })

  it('changes rate from the next slot on, keeping its time base, with dt up to one and a half slots below 20 a second', () => {
    const clock = new FrameClock()
    clock.tick(0)
    clock.tick(33.4)
    clock.setFps(12)
    expect(clock.msUntilDue(33.4)).toBeCloseTo(1000 / 12 - 4)
    expect(clock.tick(60)).toBeNull()
    const calm = clock.tick(33.4 + 1000 / 12)!
    expect(calm.t).toBeCloseTo((33.4 + 1000 / 12) / 1000)
    expect(calm.dt).toBeCloseTo(1 / 12)
    expect(clock.tick(5000)!.dt).toBeCloseTo(0.125)
    clock.setFps(30)
    expect(clock.tick(5040)!.dt).toBeCloseTo(0.04)
    expect(clock.tick(9000)!.dt).toBe(0.05)
  })

  it('ignores a non-finite time', () => {
    const clock = new FrameClock()
    expect(clock.tick(NaN)).toBeNull()
    expect(clock.tick(5)!.t).toBe(0)
  })
})
