import { describe, expect, it } from 'vitest'
import {
  MAX_PARTICLES,
  MOTE_COUNT,
  Parallax,
  ParticleField,
  SparkleGate,
  joinOpacity,
  layerSize,
  makeMotes,
  seededRandom,
  stepMotes,
  tilt,
} from '../../../src/control-center/awakening/effects'
import { BURSTS } from '../../../src/control-center/awakening/timeline'

const ding = BURSTS[0]

describe('burst particles', () => {
  it('spread round the burst point with the configured ranges and colours', () => {
    const field = new ParticleField()
    field.burst(ding, 1000, 500, seededRandom(7))
    expect(field.items).toHaveLength(42)
    field.items.forEach((p, i) => {
      expect([p.x, p.y]).toEqual([500, 140])
      const speed = Math.hypot(p.vx, p.vy + 40)
      expect(speed).toBeGreaterThanOrEqual(95)
      expect(speed).toBeLessThanOrEqual(405)
      // Direction 2πi/n within ±0.175 rad.
      const dir = Math.atan2(p.vy + 40, p.vx)
      const want = (2 * Math.PI * i) / 42
      const off = Math.atan2(Math.sin(dir - want), Math.cos(dir - want))
      expect(Math.abs(off)).toBeLessThanOrEqual(0.175 + 1e-9)
      expect(p.size).toBeGreaterThanOrEqual(6)
      expect(p.size).toBeLessThanOrEqual(16)
      expect(p.maxLife).toBeGreaterThanOrEqual(0.62)
      expect(p.maxLife).toBeLessThanOrEqual(1.14)
      expect(p.colour).toBe(i % 3 === 0 ? '#ffffff' : i % 2 === 0 ? '#facc15' : '#fef08a')
      expect(p.star).toBe(i % 2 === 0)
    })
  })

  it('step with drag 0.08^dt and gravity 150 px/s², and die at the end of their life', () => {
    const field = new ParticleField()
    field.add({ x: 0, y: 0, vx: 100, vy: -100, size: 10, life: 0.5, maxLife: 1, colour: '#ffffff', star: true })
    field.step(0.05)
    const p = field.items[0]
    const drag = 0.08 ** 0.05
    expect(p.vx).toBeCloseTo(100 * drag, 9)
    expect(p.vy).toBeCloseTo(-100 * drag + 7.5, 9)
    expect(p.x).toBeCloseTo(100 * drag * 0.05, 9)
    expect(p.life).toBeCloseTo(0.45, 9)
    for (let i = 0; i < 10; i++) field.step(0.05)
    expect(field.items).toHaveLength(0)
  })

  it('never hold more than 180, dropping the oldest', () => {
    const field = new ParticleField()
    const random = seededRandom(3)
    for (const b of BURSTS) field.burst(b, 800, 600, random)
    expect(field.items).toHaveLength(MAX_PARTICLES)
    // The newest are the last burst's.
    expect(field.items.at(-1)!.x).toBeCloseTo(0.7 * 800)
    field.sparkle(1, 2, random)
    expect(field.items).toHaveLength(MAX_PARTICLES)
    expect(field.items.at(-1)).toMatchObject({ x: 1, y: 2, star: true })
  })
})

describe('pointer sparkles', () => {
  it('come at most once per 48 ms and only below the cap', () => {
    const gate = new SparkleGate()
    const allowed: number[] = []
    for (let ms = 0; ms <= 200; ms += 5) if (gate.allow(ms, 0)) allowed.push(ms)
    expect(allowed).toEqual([0, 50, 100, 150, 200])
    expect(new SparkleGate().allow(0, MAX_PARTICLES)).toBe(false)
  })

  it('are gold or cyan stars of 8..15 px living 0.45..0.73 s', () => {
    const field = new ParticleField()
    const random = seededRandom(11)
    for (let i = 0; i < 50; i++) field.sparkle(0, 0, random)
    for (const p of field.items) {
      expect(['#facc15', '#38bdf8']).toContain(p.colour)
      expect(p.size).toBeGreaterThanOrEqual(8)
      expect(p.size).toBeLessThanOrEqual(15)
      expect(p.maxLife).toBeGreaterThanOrEqual(0.45)
      expect(p.maxLife).toBeLessThanOrEqual(0.73)
    }
  })
})

describe('motes', () => {
  it.each([
    [53.9, 0, 0.24],
    [54, 0, 0.11],
    [91.9, 0, 0.11],
    [92, 0, 0],
    [0, -91.9, 0.11],
    [70, 70, 0],
    [30, 40, 0.24],
  ])('joined %s, %s apart with opacity %s', (dx, dy, opacity) => {
    expect(joinOpacity(dx, dy)).toBe(opacity)
  })

  it('rise and wrap at 2 % beyond the edges, coloured in turn', () => {
    const motes = makeMotes(seededRandom(5))
    expect(motes).toHaveLength(MOTE_COUNT)
    expect(motes.slice(0, 6).map((m) => m.colour)).toEqual(['#facc15', '#38bdf8', '#22d3ee', '#c084fc', '#4ade80', '#facc15'])
    for (const m of motes) {
      expect(m.rise).toBeGreaterThanOrEqual(0.022)
      expect(m.rise).toBeLessThanOrEqual(0.066)
      expect(m.radius).toBeGreaterThanOrEqual(1.6)
      expect(m.radius).toBeLessThanOrEqual(4.1)
    }
    const m = motes[0]
    m.fy = -0.019
    stepMotes([m], 0.05)
    expect(m.fy).toBe(1.02)
  })
})

describe('parallax and tilt', () => {
  it('targets the pointer in -1..1 and follows it by min(1, 8·dt)', () => {
    const p = new Parallax()
    p.point(1000, 150, 1000, 600)
    expect([p.targetX, p.targetY]).toEqual([1, -0.5])
    p.follow(0.05)
    expect(p.x).toBeCloseTo(0.4, 9)
    expect(p.y).toBeCloseTo(-0.2, 9)
    p.follow(0.2) // factor capped at 1
    expect([p.x, p.y]).toEqual([1, -0.5])
    expect(p.shift()).toEqual({ x: 14, y: -5 })
  })

  it('tilts the panel with the pointer and a slow sway', () => {
    expect(tilt(0, { x: 0, y: 0 })).toEqual({ rx: 0, ry: 1.4 })
    const t = tilt(1, { x: 1, y: -1 })
    expect(t.rx).toBeCloseTo(4.2 + 1.1 * Math.sin(1.05), 9)
    expect(t.ry).toBeCloseTo(5 + 1.4 * Math.cos(0.85), 9)
  })
})

describe('layers', () => {
  it.each([
    [300, 200, 2, { width: 320, height: 240, ratio: 1.5, pixelWidth: 480, pixelHeight: 360, R: 116 }],
    [1080, 700, 1, { width: 1080, height: 700, ratio: 1, pixelWidth: 1080, pixelHeight: 700, R: 340 }],
    [0, 0, 0, { width: 320, height: 240, ratio: 1, pixelWidth: 320, pixelHeight: 240, R: 116 }],
    [1000, 100, 1.25, { width: 1000, height: 240, ratio: 1.25, pixelWidth: 1250, pixelHeight: 300, R: 116 }],
  ])('%s × %s at ratio %s', (w, h, dpr, want) => {
    expect(layerSize(w, h, dpr)).toEqual(want)
  })

  it('keeps the rune ring at least 80 px', () => {
    expect(layerSize(320, 240, 1).R).toBeGreaterThanOrEqual(80)
  })
})
