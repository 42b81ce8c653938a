import { describe, expect, it } from 'vitest'
import { ParticleField, seededRandom } from '../../../src/control-center/awakening/effects'
import { AwakeningRun, type FrameHost } from '../../../src/control-center/awakening/run'

/** Animation frames handed out by hand: `flush(now)` runs every callback requested so far. */
class Frames implements FrameHost {
  private next = 1
  pending = new Map<number, (now: number) => void>()
  isHidden = false

  requestFrame(cb: (now: number) => void): number {
    const h = this.next++
    this.pending.set(h, cb)
    return h
  }
  cancelFrame(h: number): void {
    this.pending.delete(h)
  }
  hidden(): boolean {
    return this.isHidden
  }
  flush(now: number): void {
    const due = [...this.pending.values()]
    this.pending.clear()
    for (const cb of due) cb(now)
  }
}

function setup() {
  const frames = new Frames()
  const bursts: string[] = []
  let drawn = 0
  const run = new AwakeningRun(frames, {
    state: () => {},
    bursts: (due) => bursts.push(...due.map((b) => b.name)),
    frame: () => drawn++,
  })
  return { frames, run, bursts, drawn: () => drawn }
}

describe('the frame loop', () => {
  it('stays one loop after ten replays in 100 ms, the clock restarted and running at wall speed', () => {
    const { frames, run } = setup()
    run.start()
    let now = 0
    for (let i = 0; i < 30; i++) frames.flush((now += 16))
    expect(run.t).toBeGreaterThan(0.4)
    for (let i = 0; i < 10; i++) {
      run.start()
      now += 10
    }
    expect(frames.pending.size).toBe(1)
    expect(run.t).toBe(0)
    for (let i = 0; i < 61; i++) frames.flush((now += 16))
    // 0.001 for the first frame, then 960 ms of 16 ms steps drawn at most 30 times a second:
    // wall speed (up to the last skipped slot), not double.
    expect(run.t).toBeLessThanOrEqual(0.001 + 0.96 + 1e-9)
    expect(run.t).toBeGreaterThan(0.001 + 0.96 - 0.034)
    expect(frames.pending.size).toBe(1)
  })

  it('rests once the run has ended and its last bursts have faded, until a replay', () => {
    const { frames, run, drawn } = setup()
    run.start()
    let now = 0
    for (let i = 0; i < 20 * 30 && frames.pending.size > 0; i++) frames.flush((now += 34))
    expect(frames.pending.size).toBe(0)
    expect(run.t).toBeGreaterThan(17)
    expect(run.t).toBeLessThan(21)
    const settled = drawn()
    frames.flush((now += 1000))
    expect(drawn()).toBe(settled)
    run.start()
    expect(frames.pending.size).toBe(1)
  })

  it('requests nothing while hidden and does not count the hidden time', () => {
    const { frames, run, drawn } = setup()
    run.start()
    let now = 0
    for (let i = 0; i < 10; i++) frames.flush((now += 16))
    const t = run.t
    frames.isHidden = true
    run.visibility()
    expect(frames.pending.size).toBe(0)
    now += 10_000
    const before = drawn()
    frames.flush(now)
    expect(drawn()).toBe(before)
    frames.isHidden = false
    run.visibility()
    frames.flush((now += 16))
    expect(run.t - t).toBeCloseTo(0.001, 9)
  })

  it('fires each burst once per run and again after a replay', () => {
    const { frames, run, bursts } = setup()
    run.start()
    let now = 0
    while (run.t < 18) frames.flush((now += 40))
    const once = [...bursts]
    expect(new Set(once).size).toBe(once.length)
    expect(once).toHaveLength(10)
    run.start()
    while (run.t < 2) frames.flush((now += 40))
    expect(bursts.slice(once.length)).toEqual(['ding', 'title'])
  })

  it('stops for good: no frame after stop', () => {
    const { frames, run, drawn } = setup()
    run.start()
    frames.flush(16)
    run.stop()
    const n = drawn()
    frames.flush(32)
    run.visibility()
    expect(frames.pending.size).toBe(0)
    expect(drawn()).toBe(n)
  })

  it.each([
    ['during the run', 2],
    ['once the run has ended', 17.5],
  ])('draws at most 30 frames a second %s, on a 60 Hz and a 144 Hz display, the clock at wall speed', (_, from) => {
    for (const hz of [60, 144]) {
      const { frames, run, drawn } = setup()
      run.start()
      let now = 0
      while (run.t < from) frames.flush((now += 50))
      const n = drawn()
      const t = run.t
      for (let i = 0; i < hz; i++) frames.flush((now += 1000 / hz))
      expect(drawn() - n).toBeGreaterThanOrEqual(29)
      expect(drawn() - n).toBeLessThanOrEqual(31)
      expect(run.t - t).toBeGreaterThan(0.94)
      expect(run.t - t).toBeLessThanOrEqual(1.0001)
    }
  })

  it('lets a pointer moving every 5 ms add at most one sparkle per 48 ms, never over 180 particles', () => {
    const { run } = setup()
    run.start()
    const field = new ParticleField()
    const random = seededRandom(1)
    let added = 0
    for (let ms = 0; ms < 1000; ms += 5) if (run.pointerSparkle(ms, field, 10, 10, random)) added++
    expect(added).toBeLessThanOrEqual(Math.ceil(1000 / 48))
    expect(added).toBeGreaterThanOrEqual(19)
    for (let i = 0; i < 300; i++) field.sparkle(0, 0, random)
    expect(field.items.length).toBe(180)
    expect(run.pointerSparkle(5000, field, 0, 0, random)).toBe(false)
    expect(field.items.length).toBe(180)
  })
})
