// The moving parts of the awakening effects, without drawing: burst and sparkle particles,
// drifting motes and their joins, comets, pointer parallax and tilt, and the layer sizes. The
// random source is passed in so the tests can seed it.
import type { Burst } from './timeline'

export type Random = () => number

const between = (random: Random, lo: number, hi: number) => lo + (hi - lo) * random()

export const MAX_PARTICLES = 180
export const SPARKLE_GAP_MS = 48
export const STAR_LIGHT = '#fef08a'
export const WHITE = '#ffffff'
export const SPARKLE_COLOURS = ['#facc15', '#38bdf8'] as const

export interface Particle {
  x: number
  y: number
  vx: number
  vy: number
  size: number
  life: number
  maxLife: number
  colour: string
  star: boolean
}

/** Burst and sparkle particles: at most 180, the oldest dropped to make room. */
export class ParticleField {
  readonly items: Particle[] = []

  add(p: Particle): void {
    if (this.items.length >= MAX_PARTICLES) this.items.splice(0, this.items.length - MAX_PARTICLES + 1)
    this.items.push(p)
  }

  burst(b: Burst, width: number, height: number, random: Random): void {
    for (let i = 0; i < b.count; i++) {
      const dir = (2 * Math.PI * i) / b.count + between(random, -0.175, 0.175)
      const speed = between(random, 95, 405)
      const life = between(random, 0.62, 1.14)
      this.add({
        x: b.x * width,
        y: b.y * height,
        vx: Math.cos(dir) * speed,
        vy: Math.sin(dir) * speed - 40,
        size: between(random, 6, 16),
        life,
        maxLife: life,
        colour: i % 3 === 0 ? WHITE : i % 2 === 0 ? b.colour : STAR_LIGHT,
        star: i % 2 === 0,
      })
    }
  }

  sparkle(x: number, y: number, random: Random): void {
    const life = between(random, 0.45, 0.73)
    this.add({
      x,
      y,
      vx: between(random, -30, 30),
      vy: between(random, -60, -20),
      size: between(random, 8, 15),
      life,
      maxLife: life,
      colour: SPARKLE_COLOURS[random() < 0.5 ? 0 : 1],
      star: true,
    })
  }

  step(dt: number): void {
    const drag = 0.08 ** dt
    let keep = 0
    for (const p of this.items) {
      p.life -= dt
      if (p.life <= 0) continue
      p.vx *= drag
      p.vy = p.vy * drag + 150 * dt
      p.x += p.vx * dt
      p.y += p.vy * dt
      this.items[keep++] = p
    }
    this.items.length = keep
  }

  clear(): void {
    this.items.length = 0
  }
}

export function opacityOf(p: Particle): number {
  return Math.max(0, p.life / p.maxLife)
}

export function drawnSize(p: Particle): number {
  return p.size * (0.55 + 0.95 * opacityOf(p))
}

/** Lets a pointer move spawn a sparkle at most every 48 ms, and only below the cap. */
export class SparkleGate {
  private last = -Infinity

  allow(nowMs: number, particles: number): boolean {
    if (particles >= MAX_PARTICLES || nowMs - this.last < SPARKLE_GAP_MS) return false
    this.last = nowMs
    return true
  }

  reset(): void {
    this.last = -Infinity
  }
}

export const MOTE_COUNT = 64
export const MOTE_COLOURS = ['#facc15', '#38bdf8', '#22d3ee', '#c084fc', '#4ade80'] as const
export const JOIN_NEAR = 54
export const JOIN_FAR = 92

export interface Mote {
  /** Position as fractions of the layer, so a resize keeps the field spread. */
  fx: number
  fy: number
  /** Upward speed in layer heights per second, sideways drift in layer widths per second. */
  rise: number
  drift: number
  radius: number
  phase: number
  colour: string
}

export function makeMotes(random: Random): Mote[] {
  return Array.from({ length: MOTE_COUNT }, (_, i) => ({
    fx: random(),
    fy: random(),
    rise: between(random, 0.022, 0.066),
    drift: between(random, -0.006, 0.006),
    radius: between(random, 1.6, 4.1),
    phase: between(random, 0, Math.PI * 2),
    colour: MOTE_COLOURS[i % MOTE_COLOURS.length],
  }))
}

/** Wraps at 2 % beyond the edges. */
function wrap(f: number): number {
  if (f < -0.02) return 1.02
  if (f > 1.02) return -0.02
  return f
}

export function stepMotes(motes: Mote[], dt: number): void {
  for (const m of motes) {
    m.fy = wrap(m.fy - m.rise * dt)
    m.fx = wrap(m.fx + m.drift * dt)
  }
}

export function twinkle(t: number, phase: number): number {
  return 0.58 + 0.42 * Math.sin(4 * t + phase)
}

/** Opacity of the line joining two motes `dx`, `dy` apart; 0 for none. */
export function joinOpacity(dx: number, dy: number): number {
  // The box test rules out most pairs without a square root.
  if (Math.abs(dx) >= JOIN_FAR || Math.abs(dy) >= JOIN_FAR) return 0
  const d = Math.hypot(dx, dy)
  if (d < JOIN_NEAR) return 0.24
  if (d < JOIN_FAR) return 0.11
  return 0
}

export interface Comet {
  rx: number
  ry: number
  tilt: number
  speed: number
  colour: string
  phase: number
}

export const COMETS: readonly Omit<Comet, 'phase'>[] = [
  { rx: 0.44, ry: 0.22, tilt: -0.22, speed: 1.35, colour: '#facc15' },
  { rx: 0.41, ry: 0.26, tilt: 0.28, speed: -1.15, colour: '#38bdf8' },
  { rx: 0.36, ry: 0.31, tilt: -0.45, speed: 0.95, colour: '#c084fc' },
]
export const TRAIL_POINTS = 16

/** Where a comet is at t on a layer of the given size. */
export function cometAt(c: Comet, t: number, width: number, height: number): { x: number; y: number } {
  const a = c.phase + c.speed * t
  const ex = Math.cos(a) * c.rx * width
  const ey = Math.sin(a) * c.ry * height
  return {
    x: width / 2 + ex * Math.cos(c.tilt) - ey * Math.sin(c.tilt),
    y: height / 2 + ex * Math.sin(c.tilt) + ey * Math.cos(c.tilt),
  }
}

/** Pointer parallax: the target in -1..1 on both axes, the current value following it. */
export class Parallax {
  x = 0
  y = 0
  targetX = 0
  targetY = 0

  point(px: number, py: number, width: number, height: number): void {
    if (width <= 0 || height <= 0) return
    this.targetX = (px / width - 0.5) * 2
    this.targetY = (py / height - 0.5) * 2
  }

  follow(dt: number): void {
    const k = Math.min(1, 8 * dt)
    this.x += (this.targetX - this.x) * k
    this.y += (this.targetY - this.y) * k
  }

  /** How far the background shifts, in layer pixels. */
  shift(): { x: number; y: number } {
    return { x: 14 * this.x, y: 10 * this.y }
  }

  reset(): void {
    this.x = this.y = this.targetX = this.targetY = 0
  }
}

/** The panel's tilt in degrees. */
export function tilt(t: number, parallax: { x: number; y: number }): { rx: number; ry: number } {
  return {
    rx: -4.2 * parallax.y + 1.1 * Math.sin(1.05 * t),
    ry: 5 * parallax.x + 1.4 * Math.cos(0.85 * t),
  }
}

export const MIN_LAYER_W = 320
export const MIN_LAYER_H = 240
export const MAX_PIXEL_RATIO = 1.5

export interface LayerSize {
  /** CSS pixels. */
  width: number
  height: number
  ratio: number
  /** Backing store pixels. */
  pixelWidth: number
  pixelHeight: number
  /** Radius of the rune ring. */
  R: number
}

export function layerSize(elementWidth: number, elementHeight: number, devicePixelRatio: number): LayerSize {
  const width = Math.max(MIN_LAYER_W, Math.round(elementWidth) || 0)
  const height = Math.max(MIN_LAYER_H, Math.round(elementHeight) || 0)
  const ratio = Math.min(MAX_PIXEL_RATIO, devicePixelRatio > 0 ? devicePixelRatio : 1)
  return {
    width,
    height,
    ratio,
    pixelWidth: Math.round(width * ratio),
    pixelHeight: Math.round(height * ratio),
    R: runeRadius(width, height),
  }
}

export function runeRadius(width: number, height: number): number {
  return Math.max(80, Math.round(0.485 * Math.min(width, height)))
}

/** A small seeded generator (mulberry32) for tests and benchmarks. */
export function seededRandom(seed: number): Random {
  let a = seed >>> 0
  return () => {
    a = (a + 0x6d2b79f5) >>> 0
    let t = a
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}
