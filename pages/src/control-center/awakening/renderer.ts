// Draws the awakening effects on two canvas layers: behind the panel the rune ring, dial, wedge
// and shock rings; in front the motes, comets and particles. Glows and stars are drawn once off
// screen and stamped each frame: a software rasteriser cannot afford gradients per particle.
// The two rings are prepared once as paths and stroked each frame instead: stamping a ring
// image turned by an angle costs the software rasteriser about 35 ms a frame, the same ring
// stroked from its paths a third of a millisecond.
import {
  COMETS,
  ParticleField,
  TRAIL_POINTS,
  cometAt,
  drawnSize,
  joinOpacity,
  layerSize,
  makeMotes,
  opacityOf,
  stepMotes,
  twinkle,
  type Comet,
  type LayerSize,
  type Mote,
  type Random,
} from './effects'
import { activeRings, ringLook } from './timeline'

const GLOW_PX = 36
const STAR_PX = 40
const DIAL_SPEED = 0.25
const INNER_SPEED = -0.42
const WEDGE_SPEED = 1.15
const WEDGE_ANGLE = 0.42
/** Ring paths are rebuilt only when the radius moved by this much. */
const RING_REBUILD_PX = 4
const CYAN = '#38bdf8'
const GOLD = '#facc15'

type Canvas = HTMLCanvasElement | OffscreenCanvas
type Ctx = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D

function makeCanvas(w: number, h: number): Canvas {
  if (typeof OffscreenCanvas !== 'undefined') return new OffscreenCanvas(w, h)
  const c = document.createElement('canvas')
  c.width = w
  c.height = h
  return c
}

function ctxOf(c: Canvas): Ctx | null {
  return c.getContext('2d') as Ctx | null
}

function rgba(hex: string, a: number): string {
  const n = parseInt(hex.slice(1), 16)
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${a})`
}

export interface RingStroke {
  /** Centred on the origin. */
  path: Path2D
  colour: string
  width: number
  cap: CanvasLineCap
  /** Part of the inner ring (turns the other way). */
  inner: boolean
}

/**
 * The rune ring as six strokes. The dial: a thin cyan circle and a fainter one inside it, 96
 * ticks, every 8th a long gold one. The inner ring: six cyan arcs at 0.89 R and two gold
 * hexagons at 0.81 R.
 */
export function ringStrokes(R: number): RingStroke[] {
  if (typeof Path2D === 'undefined') return []
  const circle = (r: number) => {
    const p = new Path2D()
    p.arc(0, 0, r, 0, Math.PI * 2)
    return p
  }
  const short = new Path2D()
  const long = new Path2D()
  for (let i = 0; i < 96; i++) {
    const a = (i / 96) * Math.PI * 2
    const isLong = i % 8 === 0
    const r0 = isLong ? R - 16 : R - 7
    const r1 = isLong ? R + 6 : R
    const p = isLong ? long : short
    p.moveTo(Math.cos(a) * r0, Math.sin(a) * r0)
    p.lineTo(Math.cos(a) * r1, Math.sin(a) * r1)
  }
  const arcs = new Path2D()
  for (let i = 0; i < 6; i++) {
    const a = (i / 6) * Math.PI * 2
    const from = a + 0.12
    arcs.moveTo(Math.cos(from) * 0.89 * R, Math.sin(from) * 0.89 * R)
    arcs.arc(0, 0, 0.89 * R, from, a + Math.PI / 3 - 0.12)
  }
  const hexagons = new Path2D()
  for (const offset of [0, Math.PI / 6]) {
    for (let i = 0; i <= 6; i++) {
      const a = offset + (i / 6) * Math.PI * 2
      const x = Math.cos(a) * 0.81 * R
      const y = Math.sin(a) * 0.81 * R
      if (i === 0) hexagons.moveTo(x, y)
      else hexagons.lineTo(x, y)
    }
  }
  return [
    { path: circle(R), colour: rgba(CYAN, 0.55), width: 1.2, cap: 'butt', inner: false },
    { path: circle(R - 14), colour: rgba(CYAN, 0.22), width: 1.2, cap: 'butt', inner: false },
    { path: short, colour: rgba(CYAN, 0.5), width: 1, cap: 'butt', inner: false },
    { path: long, colour: rgba(GOLD, 0.9), width: 2, cap: 'butt', inner: false },
    { path: arcs, colour: rgba(CYAN, 0.6), width: 2.4, cap: 'round', inner: true },
    { path: hexagons, colour: rgba(GOLD, 0.55), width: 1.4, cap: 'butt', inner: true },
  ]
}

export class AwakeningRenderer {
  readonly particles = new ParticleField()
  private motes: Mote[]
  private comets: Comet[]
  private trails: { x: number; y: number }[][]
  private size: LayerSize
  private sprites = new Map<string, Canvas>()
  private rings: RingStroke[] = []
  private ringR = -Infinity
  private bg: Ctx | null
  private fg: Ctx | null

  constructor(
    private readonly back: HTMLCanvasElement,
    private readonly front: HTMLCanvasElement,
    private readonly random: Random,
  ) {
    this.motes = makeMotes(random)
    this.comets = COMETS.map((c) => ({ ...c, phase: random() * Math.PI * 2 }))
    this.trails = this.comets.map(() => [])
    this.size = layerSize(0, 0, 1)
    this.bg = back.getContext('2d')
    this.fg = front.getContext('2d')
  }

  get layer(): LayerSize {
    return this.size
  }

  /** Follows the element's size; the backing stores change only when the size did. */
  resize(elementWidth: number, elementHeight: number, devicePixelRatio: number): LayerSize {
    const next = layerSize(elementWidth, elementHeight, devicePixelRatio)
    const s = this.size
    if (next.pixelWidth !== s.pixelWidth || next.pixelHeight !== s.pixelHeight || next.ratio !== s.ratio) {
      for (const c of [this.back, this.front]) {
        c.width = next.pixelWidth
        c.height = next.pixelHeight
        c.style.width = `${next.width}px`
        c.style.height = `${next.height}px`
      }
      this.trails.forEach((tr) => (tr.length = 0))
    }
    this.size = next
    if (Math.abs(next.R - this.ringR) >= RING_REBUILD_PX) this.buildRings(next.R)
    return next
  }

  /** Forgets the comet trails (a replay starts them afresh). */
  resetTrails(): void {
    this.trails.forEach((tr) => (tr.length = 0))
  }

  step(t: number, dt: number): void {
    this.particles.step(dt)
    stepMotes(this.motes, dt)
    const { width, height } = this.size
    this.comets.forEach((c, i) => {
      const trail = this.trails[i]
      trail.unshift(cometAt(c, t, width, height))
      if (trail.length > TRAIL_POINTS) trail.length = TRAIL_POINTS
    })
  }

  draw(t: number, shift: { x: number; y: number }): void {
    this.drawBack(t, shift)
    this.drawFront(t)
  }

  // --- sprites -----------------------------------------------------------------------------

  private glow(colour: string): Canvas {
    const key = `g${colour}`
    let s = this.sprites.get(key)
    if (!s) {
      s = makeCanvas(GLOW_PX, GLOW_PX)
      const c = ctxOf(s)
      if (c) {
        const h = GLOW_PX / 2
        const g = c.createRadialGradient(h, h, 0, h, h, h)
        g.addColorStop(0, rgba('#ffffff', 1))
        g.addColorStop(0.22, rgba(colour, 0.95))
        g.addColorStop(0.55, rgba(colour, 0.28))
        g.addColorStop(1, rgba(colour, 0))
        c.fillStyle = g
        c.fillRect(0, 0, GLOW_PX, GLOW_PX)
      }
      this.sprites.set(key, s)
    }
    return s
  }

  private star(colour: string): Canvas {
    const key = `s${colour}`
    let s = this.sprites.get(key)
    if (!s) {
      s = makeCanvas(STAR_PX, STAR_PX)
      const c = ctxOf(s)
      if (c) {
        const h = STAR_PX / 2
        const g = c.createRadialGradient(h, h, 0, h, h, h)
        g.addColorStop(0, rgba(colour, 0.55))
        g.addColorStop(1, rgba(colour, 0))
        c.fillStyle = g
        c.fillRect(0, 0, STAR_PX, STAR_PX)
        // A four-pointed star with a white core.
        c.beginPath()
        for (let i = 0; i < 8; i++) {
          const r = i % 2 === 0 ? h * 0.95 : h * 0.16
          const a = (i * Math.PI) / 4 - Math.PI / 2
          c.lineTo(h + Math.cos(a) * r, h + Math.sin(a) * r)
        }
        c.closePath()
        c.fillStyle = colour
        c.fill()
        c.beginPath()
        c.arc(h, h, h * 0.14, 0, Math.PI * 2)
        c.fillStyle = '#ffffff'
        c.fill()
      }
      this.sprites.set(key, s)
    }
    return s
  }

  private buildRings(R: number): void {
    this.ringR = R
    this.rings = ringStrokes(R)
  }

  // --- layers ------------------------------------------------------------------------------

  private begin(c: Ctx): void {
    const { ratio, pixelWidth, pixelHeight } = this.size
    c.setTransform(1, 0, 0, 1, 0, 0)
    c.clearRect(0, 0, pixelWidth, pixelHeight)
    c.setTransform(ratio, 0, 0, ratio, 0, 0)
  }

  private drawBack(t: number, shift: { x: number; y: number }): void {
    const c = this.bg
    if (!c) return
    this.begin(c)
    const { width, height, R } = this.size
    const cx = width / 2 + shift.x
    const cy = height / 2 + shift.y
    for (const ring of this.rings) {
      c.save()
      c.translate(cx, cy)
      c.rotate((ring.inner ? INNER_SPEED : DIAL_SPEED) * t)
      c.lineWidth = ring.width
      c.lineCap = ring.cap
      c.strokeStyle = ring.colour
      c.stroke(ring.path)
      c.restore()
    }
    // The sweeping wedge: a fan of light trailing its leading edge.
    const a = WEDGE_SPEED * t
    c.save()
    c.globalCompositeOperation = 'lighter'
    c.beginPath()
    c.moveTo(cx, cy)
    c.arc(cx, cy, R, a - WEDGE_ANGLE, a)
    c.closePath()
    c.fillStyle = rgba(CYAN, 0.12)
    c.fill()
    c.strokeStyle = rgba(CYAN, 0.45)
    c.lineWidth = 1.5
    c.beginPath()
    c.moveTo(cx, cy)
    c.lineTo(cx + Math.cos(a) * R, cy + Math.sin(a) * R)
    c.stroke()
    c.restore()
    for (const { ring, r } of activeRings(t)) {
      const look = ringLook(ring, r, width, height)
      c.strokeStyle = rgba(ring.colour, look.opacity)
      c.lineWidth = look.width
      c.beginPath()
      c.arc(cx, cy, look.radius, 0, Math.PI * 2)
      c.stroke()
    }
  }

  private drawFront(t: number): void {
    const c = this.fg
    if (!c) return
    this.begin(c)
    const { width, height } = this.size
    c.globalCompositeOperation = 'lighter'
    // Joins first, under the motes.
    const pts = this.motes.map((m) => ({ x: m.fx * width, y: m.fy * height }))
    c.lineWidth = 1
    for (let i = 0; i < pts.length; i++) {
      for (let j = i + 1; j < pts.length; j++) {
        const o = joinOpacity(pts[j].x - pts[i].x, pts[j].y - pts[i].y)
        if (o === 0) continue
        c.strokeStyle = rgba(this.motes[i].colour, o)
        c.beginPath()
        c.moveTo(pts[i].x, pts[i].y)
        c.lineTo(pts[j].x, pts[j].y)
        c.stroke()
      }
    }
    this.motes.forEach((m, i) => {
      const r = m.radius * 3
      c.globalAlpha = twinkle(t, m.phase)
      c.drawImage(this.glow(m.colour), pts[i].x - r, pts[i].y - r, r * 2, r * 2)
    })
    // Comets: a tapering trail and a bright head.
    this.comets.forEach((comet, i) => {
      const trail = this.trails[i]
      for (let k = 1; k < trail.length; k++) {
        const f = 1 - k / TRAIL_POINTS
        c.globalAlpha = f * 0.8
        c.strokeStyle = comet.colour
        c.lineWidth = 0.5 + f * 3.5
        c.beginPath()
        c.moveTo(trail[k - 1].x, trail[k - 1].y)
        c.lineTo(trail[k].x, trail[k].y)
        c.stroke()
      }
      if (trail.length > 0) {
        c.globalAlpha = 1
        c.drawImage(this.glow(comet.colour), trail[0].x - 14, trail[0].y - 14, 28, 28)
      }
    })
    for (const p of this.particles.items) {
      const s = drawnSize(p)
      c.globalAlpha = opacityOf(p)
      c.drawImage(p.star ? this.star(p.colour) : this.glow(p.colour), p.x - s / 2, p.y - s / 2, s, s)
    }
    c.globalAlpha = 1
    c.globalCompositeOperation = 'source-over'
  }
}

