import { describe, expect, it } from 'vitest'
import { SheetClock, frameIndex, frameRect, normalizeSheet, sourceRect } from '../../../src/pet/skins'
import type { PlayableSheet } from '../../../src/pet/skins'

const grid = (cols: number, rows: number, frames = cols * rows, fps = 4): PlayableSheet => ({ sheet: 's.webp', cols, rows, frames, fps })

describe('normalizeSheet', () => {
  it.each<[string, unknown, Partial<PlayableSheet> | null]>([
    ['a good sheet', { sheet: 'a.webp', cols: 2, rows: 2, frames: 4, fps: 3.6 }, { cols: 2, rows: 2, frames: 4, fps: 3.6 }],
    ['16 × 16', { sheet: 'a', cols: 16, rows: 16, frames: 256, fps: 1 }, { frames: 256 }],
    ['17 columns', { sheet: 'a', cols: 17, rows: 1, frames: 4, fps: 1 }, null],
    ['0 rows', { sheet: 'a', cols: 2, rows: 0, frames: 1, fps: 1 }, null],
    ['fractional columns', { sheet: 'a', cols: 2.5, rows: 2, frames: 4, fps: 1 }, null],
    ['columns as text', { sheet: 'a', cols: '2', rows: 2, frames: 4, fps: 1 }, null],
    ['NaN rows', { sheet: 'a', cols: 2, rows: NaN, frames: 4, fps: 1 }, null],
    ['no sheet path', { cols: 2, rows: 2, frames: 4, fps: 1 }, null],
    ['an array', [1, 2], null],
    ['text', 'anim/x.webp', null],
    ['frames beyond the grid', { sheet: 'a', cols: 2, rows: 2, frames: 9, fps: 1 }, { frames: 4 }],
    ['frames 0', { sheet: 'a', cols: 2, rows: 2, frames: 0, fps: 1 }, { frames: 1 }],
    ['frames negative', { sheet: 'a', cols: 2, rows: 2, frames: -3, fps: 1 }, { frames: 1 }],
    ['frames infinite', { sheet: 'a', cols: 2, rows: 2, frames: Infinity, fps: 1 }, { frames: 1 }],
    ['frames fractional', { sheet: 'a', cols: 3, rows: 2, frames: 4.7, fps: 1 }, { frames: 4 }],
    ['fps 0 holds', { sheet: 'a', cols: 2, rows: 2, frames: 4, fps: 0 }, { fps: 0 }],
    ['fps negative holds', { sheet: 'a', cols: 2, rows: 2, frames: 4, fps: -2 }, { fps: 0 }],
    ['fps NaN holds', { sheet: 'a', cols: 2, rows: 2, frames: 4, fps: NaN }, { fps: 0 }],
    ['fps text holds', { sheet: 'a', cols: 2, rows: 2, frames: 4, fps: '4' }, { fps: 0 }],
  ])('%s', (_, raw, want) => {
    const got = normalizeSheet(raw)
    if (want === null) expect(got).toBeNull()
    else expect(got).toMatchObject(want)
  })
})

describe('frameRect', () => {
  const close = (got: object, want: Record<string, number>) => {
    for (const [k, v] of Object.entries(want)) expect((got as Record<string, number>)[k]).toBeCloseTo(v, 10)
  }

  it.each([
    [0, { x: 0.002, y: 0.002, w: 0.496, h: 0.496 }],
    [1, { x: 0.502, y: 0.002, w: 0.496, h: 0.496 }],
    [2, { x: 0.002, y: 0.502, w: 0.496, h: 0.496 }],
    [3, { x: 0.502, y: 0.502, w: 0.496, h: 0.496 }],
  ])('2 × 2 frame %i is inset 0.4 %% of a cell, rows from the top', (i, want) => {
    close(frameRect(grid(2, 2), i), want)
  })

  it('3 × 2 with 5 frames places frame 4 on the second row and never samples the empty cell', () => {
    const s = grid(3, 2, 5)
    const cw = 1 / 3
    close(frameRect(s, 4), { x: cw + cw * 0.004, y: 0.5 + 0.002, w: cw * 0.992, h: 0.496 })
    expect(frameRect(s, 5)).toEqual(frameRect(s, 4))
    expect(frameRect(s, 99)).toEqual(frameRect(s, 4))
  })

  it('keeps 673 × 451 pixels fractional, without a rounded cell per column', () => {
    const r = sourceRect(frameRect(grid(2, 2), 3), 673, 451)
    close(r, { x: 336.5 + 336.5 * 0.004, y: 225.5 + 225.5 * 0.004, w: 336.5 * 0.992, h: 225.5 * 0.992 })
    // The last column ends one inset short of the picture's right edge, not a pixel off.
    expect(r.x + r.w).toBeCloseTo(673 - 336.5 * 0.004, 10)
    expect(r.y + r.h).toBeCloseTo(451 - 225.5 * 0.004, 10)
  })

  it.each([[NaN], [Infinity], [-Infinity], [-1], [0.9]])('index %s gives frame 0', (i) => {
    expect(frameRect(grid(2, 2), i)).toEqual(frameRect(grid(2, 2), 0))
  })

  it('never answers a NaN rectangle for any sheet the checker lets through', () => {
    const raws = [{ sheet: 'a', cols: 1, rows: 1, frames: NaN, fps: NaN }, { sheet: 'a', cols: 16, rows: 3, frames: 1e9, fps: Infinity }]
    for (const raw of raws) {
      const s = normalizeSheet(raw)!
      for (const phase of [NaN, -5, 0, 1e12, Infinity]) {
        const r = frameRect(s, frameIndex(s, phase, 'working', false))
        expect(Object.values(r).every(Number.isFinite)).toBe(true)
      }
    }
  })
})

describe('frameIndex', () => {
  const idle = grid(2, 2, 4, 3.6)

  // Boundaries of the running sums 1.75, 2.09, 3.44, 4.29 in units of phase × 0.65.
  it.each([
    [0, 0], [1.74, 0], [1.75, 1], [2.08, 1], [2.09, 2], [3.43, 2], [3.44, 3], [4.28, 3], [4.29, 0], [4.29 + 1.75, 1],
  ])('idle at f = %f shows frame %i', (f, want) => {
    expect(frameIndex(idle, f / 0.65 + 1e-9, 'idle', false)).toBe(want)
  })

  it.each([
    ['idle while walking', 2.5, 'idle', true, grid(2, 2, 4), 2],
    ['idle with 3 frames', 4.2, 'idle', false, grid(2, 2, 3), 1],
    ['working', 5.9, 'working', false, grid(2, 2, 4), 1],
    ['negative phase', -0.5, 'working', false, grid(2, 2, 4), 3],
    ['NaN phase', NaN, 'idle', false, grid(2, 2, 4), 0],
    ['held sheet', 3.5, 'working', false, grid(2, 2, 4, 0), 0],
  ] as const)('%s', (_, phase, pose, walking, sheet, want) => {
    expect(frameIndex(sheet, phase, pose, walking)).toBe(want)
  })

  it('blinks for about 0.15 s in every 1.83 s over a simulated minute at 30 frames a second', () => {
    const clock = new SheetClock()
    clock.select('/skins/shiba/anim/idle_sheet.webp', 'idle', false)
    const dt = 1 / 30
    let blink = 0
    let blinks = 0
    let last = 0
    for (let t = 0; t < 60; t += dt) {
      clock.advance(dt, idle.fps)
      const f = frameIndex(idle, clock.phase, 'idle', false)
      if (f === 1) blink += dt
      if (f === 1 && last !== 1) blinks++
      last = f
    }
    const cycle = 4.29 / (3.6 * 0.65)
    expect(cycle).toBeCloseTo(1.833, 3)
    expect(blinks).toBe(Math.round(60 / cycle))
    expect(blink / blinks).toBeGreaterThan(0.12)
    expect(blink / blinks).toBeLessThan(0.18)
  })
})

describe('SheetClock', () => {
  it('restarts on a new sheet key, a pose change or a poke, and not otherwise', () => {
    const c = new SheetClock()
    expect(c.select('/a', 'idle', false)).toBe(true)
    c.advance(1, 4)
    expect(c.select('/a', 'idle', false)).toBe(false)
    expect(c.phase).toBe(4)
    expect(c.select('/w', 'idle', true)).toBe(true)
    c.advance(0.5, 4)
    // Walking keeps the walk key while the pose changes underneath: the pose change still restarts.
    expect(c.select('/w', 'working', true)).toBe(true)
    c.advance(0.5, 4, 1.5)
    expect(c.phase).toBe(3)
    c.poke()
    expect(c.phase).toBe(0)
    expect(c.select(null, 'working', false)).toBe(true)
  })

  it.each([[NaN, 4], [1, NaN], [1, -4], [Infinity, 4], [-1, 4]])('ignores a step of %s s at %s fps', (dt, fps) => {
    const c = new SheetClock()
    c.advance(1, 2)
    c.advance(dt, fps)
    expect(c.phase).toBe(2)
  })
})
