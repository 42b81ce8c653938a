// The parametric chibi rig: one function draws a character in any pose from a handful of
// numbers (where the hands go, how the legs stand, what the face does, what is around).
// Coordinates are the nominal 168 × 168 box; the feet stand on y = 159.6 (95 %), centred.
import { Defs, P, circle, darken, el, ellipse, g, lighten, mix, n, path, rect, rotate, translate } from './svg'
import type { HeldItem, Persona } from './personas'

export const BOX = 168
export const CX = 84
export const BASE_Y = 159.6

export type EyeState = 'open' | 'blink' | 'happy' | 'wide' | 'strain' | 'tired' | 'sleep' | 'star' | 'focus'
export type MouthState = 'smile' | 'grin' | 'open' | 'talk' | 'o' | 'chew' | 'bite' | 'grit' | 'flat' | 'pout' | 'sleep' | 'sip'
export type BrowState = 'none' | 'worried' | 'angry' | 'up'

export interface Hand {
  x: number
  y: number
  item?: HeldItem
  /** Rotation of the held item, degrees. */
  itemAngle?: number
  /** Bend the elbow towards the body instead of away from it. */
  bendIn?: boolean
  /** Where the item sits relative to the hand. */
  ox?: number
  oy?: number
  /** The item goes behind both arms (a hugged pillow). */
  behind?: boolean
}

export type Fx =
  | { kind: 'sweat'; x: number; y: number; s?: number }
  | { kind: 'gloom'; t: number }
  | { kind: 'zzz'; t: number }
  | { kind: 'bubble'; r: number }
  | { kind: 'confetti'; t: number }
  | { kind: 'exclaim'; t: number }
  | { kind: 'shock'; t: number }
  | { kind: 'speech'; t: number }
  | { kind: 'sparkle'; x: number; y: number; s: number }
  | { kind: 'steam'; x: number; y: number; t: number }
  | { kind: 'note'; x: number; y: number; s: number }
  | { kind: 'motion'; x: number; y: number; side: -1 | 1 }
  | { kind: 'tear'; t: number }

export interface Figure {
  /** Whole figure up (a hop). */
  lift: number
  /** Upper body down onto the legs (a squash). */
  bob: number
  /** Upper body rotation about the hips, degrees, clockwise. */
  lean: number
  headTilt: number
  headDy: number
  /** Face features towards the viewer's right: the character turns right. */
  faceDx: number
  eyes: EyeState
  mouth: MouthState
  brows: BrowState
  blush: number
  left: Hand
  right: Hand
  legs: 'stand' | 'sit'
  /** Foot lift of the viewer's left and right leg while stepping. */
  stepL: number
  stepR: number
  /** Feet point to the viewer's right (walking). */
  feetRight: boolean
  tail: number
  ear: number
  hairSwing: number
  scene: 'none' | 'desk' | 'night' | 'cushion'
  keyLit: number
  fx: Fx[]
}

export function baseFigure(): Figure {
  return {
    lift: 0,
    bob: 0,
    lean: 0,
    headTilt: 0,
    headDy: 0,
    faceDx: 0,
    eyes: 'open',
    mouth: 'smile',
    brows: 'none',
    blush: 0.7,
    left: { x: 63, y: 124 },
    right: { x: 105, y: 124 },
    legs: 'stand',
    stepL: 0,
    stepR: 0,
    feetRight: false,
    tail: 0,
    ear: 0,
    hairSwing: 0,
    scene: 'none',
    keyLit: -1,
    fx: [],
  }
}

const HIP_Y = 137
const NECK = { x: CX, y: 93 }
const HEAD = { x: CX, y: 61 }
const SHOULDER_L = { x: 70, y: 101 }
const SHOULDER_R = { x: 98, y: 101 }
const UPPER = 13.5
const FORE = 12.5
const LW = 1.6 // outline width

interface Ctx {
  p: Persona
  d: Defs
  f: Figure
}

// --- small shapes -------------------------------------------------------------------------

function outlined(d: string, fill: string, c: Ctx, w = LW): string {
  return path(d, { fill, stroke: c.p.palette.line, 'stroke-width': w, 'stroke-linejoin': 'round', 'stroke-linecap': 'round' })
}

function stroke(d: string, colour: string, w: number, extra: Record<string, string | number> = {}): string {
  return path(d, { fill: 'none', stroke: colour, 'stroke-width': w, 'stroke-linecap': 'round', 'stroke-linejoin': 'round', ...extra })
}

function star(cx: number, cy: number, r: number, inner = 0.45, points = 5, rot = -90): string {
  const p = new P()
  for (let i = 0; i < points * 2; i++) {
    const rr = i % 2 === 0 ? r : r * inner
    const a = ((rot + (i * 180) / points) * Math.PI) / 180
    const x = cx + Math.cos(a) * rr
    const y = cy + Math.sin(a) * rr
    if (i === 0) p.M(x, y)
    else p.L(x, y)
  }
  return p.Z().toString()
}

function sparkle(cx: number, cy: number, s: number, fill: string): string {
  const d = new P()
    .M(cx, cy - s)
    .Q(cx + s * 0.18, cy - s * 0.18, cx + s, cy)
    .Q(cx + s * 0.18, cy + s * 0.18, cx, cy + s)
    .Q(cx - s * 0.18, cy + s * 0.18, cx - s, cy)
    .Q(cx - s * 0.18, cy - s * 0.18, cx, cy - s)
    .Z()
  return path(d.toString(), { fill, stroke: '#ffffff', 'stroke-width': 0.8 })
}

function ik(sx: number, sy: number, hx: number, hy: number, side: -1 | 1, bendIn: boolean): { ex: number; ey: number; hx: number; hy: number } {
  let dx = hx - sx
  let dy = hy - sy
  let d = Math.hypot(dx, dy)
  const max = UPPER + FORE - 0.05
  const min = Math.abs(UPPER - FORE) + 0.5
  if (d < 1e-6) {
    dx = 0
    dy = 1
    d = 1
  }
  const ux = dx / d
  const uy = dy / d
  const dd = Math.min(max, Math.max(min, d))
  const tx = sx + ux * dd
  const ty = sy + uy * dd
  const a = Math.acos(Math.min(1, Math.max(-1, (UPPER * UPPER + dd * dd - FORE * FORE) / (2 * UPPER * dd))))
  const cand = [a, -a].map((t) => {
    const c = Math.cos(t)
    const s = Math.sin(t)
    return { ex: sx + (ux * c - uy * s) * UPPER, ey: sy + (ux * s + uy * c) * UPPER }
  })
  // Elbows point away from the body unless told otherwise.
  const outward = (e: { ex: number }) => (e.ex - CX) * side
  cand.sort((p, q) => outward(q) - outward(p))
  const e = bendIn ? cand[1] : cand[0]
  return { ex: e.ex, ey: e.ey, hx: tx, hy: ty }
}

// --- held things --------------------------------------------------------------------------

function item(kind: HeldItem, x: number, y: number, angle: number, c: Ctx): string {
  const L = c.p.palette.line
  const A = c.p.palette.accent
  const body = (() => {
    switch (kind) {
      case 'bowl':
        return [
          ellipse(0, -3, 11, 5.5, { fill: '#fffdf7', stroke: L, 'stroke-width': 1.2 }),
          circle(-4, -5, 2.2, { fill: '#f4b6c2' }),
          circle(3, -5.5, 2, { fill: '#9fd67a' }),
          outlined(new P().M(-12, -3).Q(-11, 9, 0, 9).Q(11, 9, 12, -3).Z().toString(), A, c, 1.3),
          path(new P().M(-9, 0).Q(0, 4, 9, 0).toString(), { fill: 'none', stroke: '#ffffff', 'stroke-width': 1.2, opacity: 0.8 }),
        ].join('')
      case 'chopsticks':
        return [
          stroke('M-2 6 L6 -14', '#8b5a2b', 2.2),
          stroke('M2 7 L9 -12', '#8b5a2b', 2.2),
          ellipse(7, -14, 3.2, 2.6, { fill: '#ffffff', stroke: L, 'stroke-width': 0.8 }),
        ].join('')
      case 'meat':
        return [
          stroke('M-3 8 L4 -6', '#fffaf0', 4.4),
          circle(-4.5, 9.5, 2.6, { fill: '#fffaf0', stroke: L, 'stroke-width': 1 }),
          circle(-2, 11, 2.6, { fill: '#fffaf0', stroke: L, 'stroke-width': 1 }),
          outlined(new P().M(0, -2).C(-8, -4, -6, -18, 4, -17).C(14, -16, 14, -4, 6, -1).Q(3, 0, 0, -2).Z().toString(), '#b5562a', c, 1.3),
          path(new P().M(2, -14).Q(8, -14, 9, -9).toString(), { fill: 'none', stroke: '#e98b55', 'stroke-width': 1.6, 'stroke-linecap': 'round' }),
        ].join('')
      case 'teacup':
        return [
          outlined(new P().M(-7, -8).L(7, -8).Q(7, 3, 0, 4).Q(-7, 3, -7, -8).Z().toString(), '#fffaf3', c, 1.2),
          ellipse(0, -8, 7, 2, { fill: '#c2691f', stroke: L, 'stroke-width': 1 }),
          path(new P().M(7, -6).Q(12, -5, 7, 0).toString(), { fill: 'none', stroke: L, 'stroke-width': 1.4 }),
          stroke('M-5 -3 L5 -3', A, 1.4),
        ].join('')
      case 'saucer':
        return [ellipse(0, 0, 11, 3.2, { fill: '#fffaf3', stroke: L, 'stroke-width': 1.2 }), ellipse(0, -0.5, 5, 1.2, { fill: lighten(A, 0.6) })].join('')
      case 'boba':
        return [
          stroke('M2 -13 L5 -22', '#f472b6', 2.2),
          outlined(new P().M(-7, -13).L(7, -13).L(5.5, 8).Q(0, 10, -5.5, 8).Z().toString(), 'rgba(255,255,255,0.85)', c, 1.2),
          path(new P().M(-6.3, -4).L(6.3, -4).L(5.5, 8).Q(0, 10, -5.5, 8).Z().toString(), { fill: '#c89566' }),
          ...[-3, 0, 3, -1.5, 1.5].map((x, i) => circle(x, i < 3 ? 6 : 3.5, 1.4, { fill: '#3b2418' })),
          ellipse(0, -13, 7.5, 2.2, { fill: lighten(A, 0.4), stroke: L, 'stroke-width': 1 }),
        ].join('')
      case 'bun':
        return [
          outlined(new P().M(-9, 4).Q(-10, -9, 0, -9).Q(10, -9, 9, 4).Q(0, 7, -9, 4).Z().toString(), '#fffdf8', c, 1.2),
          circle(0, -3, 1.8, { fill: '#e0525a' }),
          stroke('M-4 -6 Q0 -8 4 -6', '#e9dccb', 1),
        ].join('')
      case 'coffee':
        return [
          outlined(new P().M(-6, -12).L(6, -12).L(4.5, 8).L(-4.5, 8).Z().toString(), '#ffffff', c, 1.2),
          rect(-5.6, -5, 11.2, 6, 1, { fill: A }),
          outlined(new P().M(-7.5, -12).L(7.5, -12).L(6.5, -15).L(-6.5, -15).Z().toString(), '#374151', c, 1),
        ].join('')
      case 'sandwich':
        return [
          outlined(new P().M(-10, 6).L(10, 6).L(0, -10).Z().toString(), '#f6d7a2', c, 1.2),
          path('M-7.5 2 L7.5 2', { stroke: '#7cc46a', 'stroke-width': 2 }),
          path('M-5.5 -1 L5.5 -1', { stroke: '#f8d34a', 'stroke-width': 1.6 }),
        ].join('')
      case 'juice':
        return [
          stroke('M1 -12 L4 -21', '#22c55e', 2),
          outlined(new P().M(-6.5, -12).L(6.5, -12).L(5, 8).L(-5, 8).Z().toString(), 'rgba(255,255,255,0.9)', c, 1.2),
          path(new P().M(-6, -7).L(6, -7).L(5, 8).L(-5, 8).Z().toString(), { fill: '#fb923c' }),
          circle(-2, -1, 1.4, { fill: '#fed7aa' }),
          rect(-6.5, -2, 13, 3, 1, { fill: A, opacity: 0.85 }),
        ].join('')
      case 'onigiri':
        return [
          outlined(new P().M(-9, 6).Q(-10, -4, 0, -10).Q(10, -4, 9, 6).Q(0, 8, -9, 6).Z().toString(), '#ffffff', c, 1.2),
          rect(-4.5, 0, 9, 7, 1, { fill: '#1f3b2c' }),
        ].join('')
      case 'book':
        return [
          outlined(new P().M(0, -8).Q(-8, -11, -15, -8).L(-15, 8).Q(-8, 5, 0, 8).Q(8, 5, 15, 8).L(15, -8).Q(8, -11, 0, -8).Z().toString(), '#fffaf0', c, 1.2),
          stroke('M0 -8 L0 8', L, 1),
          stroke('M-12 -4 L-3 -4 M-12 -1 L-3 -1 M3 -4 L12 -4 M3 -1 L10 -1', mix(A, '#ffffff', 0.35), 1),
          outlined(new P().M(-15, 8).Q(-8, 5, 0, 8).Q(8, 5, 15, 8).L(15, 10).Q(8, 7, 0, 10).Q(-8, 7, -15, 10).Z().toString(), A, c, 1),
        ].join('')
      case 'star':
        return [
          stroke('M0 10 L0 -2', '#fde68a', 2.4),
          path(star(0, -8, 10), { fill: '#facc15', stroke: L, 'stroke-width': 1.2, 'stroke-linejoin': 'round' }),
          path(star(0, -8, 4.5), { fill: '#fff7c2' }),
        ].join('')
      case 'pillow':
        return [
          outlined(new P().M(-21, -11).Q(0, -16, 21, -11).Q(25, 0, 21, 11).Q(0, 16, -21, 11).Q(-25, 0, -21, -11).Z().toString(), c.d.linear([[0, '#ffffff'], [1, lighten(A, 0.55)]]), c, 1.4),
          path(star(-8, -2, 4.2), { fill: lighten(A, 0.25), opacity: 0.8 }),
          circle(9, 3, 2.4, { fill: lighten(A, 0.25), opacity: 0.8 }),
        ].join('')
    }
  })()
  return g({ transform: `${translate(x, y)} rotate(${n(angle)})` }, body)
}

// --- body parts --------------------------------------------------------------------------

function limb(ax: number, ay: number, bx: number, by: number, cx: number, cy: number, c1: string, c2: string, w: number, c: Ctx): string {
  const L = c.p.palette.line
  return [
    stroke(`M${n(ax)} ${n(ay)} L${n(bx)} ${n(by)} L${n(cx)} ${n(cy)}`, L, w + LW * 2),
    stroke(`M${n(ax)} ${n(ay)} L${n(bx)} ${n(by)}`, c1, w),
    stroke(`M${n(bx)} ${n(by)} L${n(cx)} ${n(cy)}`, c2, w),
  ].join('')
}

function handJoints(side: -1 | 1, h: Hand) {
  const s = side < 0 ? SHOULDER_L : SHOULDER_R
  return { s, ...ik(s.x, s.y, h.x, h.y, side, !!h.bendIn) }
}

function heldItem(side: -1 | 1, h: Hand, c: Ctx): string {
  if (!h.item) return ''
  const j = handJoints(side, h)
  return item(h.item, j.hx + (h.ox ?? 0), j.hy + (h.oy ?? 0), h.itemAngle ?? 0, c)
}

function arm(side: -1 | 1, h: Hand, c: Ctx): string {
  const { p } = c
  const { s, ...j } = handJoints(side, h)
  const sleeve = p.species === 'dog' ? p.palette.skin : p.longSleeves ? p.palette.outfit : p.palette.shirt
  const upper = sleeve
  const fore = p.longSleeves ? upper : p.palette.skin
  const handFill = p.gloves ?? (p.species === 'dog' ? p.palette.shirt : p.palette.skin)
  const parts = [limb(s.x, s.y, j.ex, j.ey, j.hx, j.hy, upper, fore, 8, c)]
  if (p.longSleeves && p.species !== 'dog') {
    // A cuff where the sleeve ends.
    const t = 0.78
    parts.push(circle(j.ex + (j.hx - j.ex) * t, j.ey + (j.hy - j.ey) * t, 4.6, { fill: p.palette.outfitDark, stroke: p.palette.line, 'stroke-width': 1 }))
  }
  if (!p.longSleeves && p.species !== 'dog') {
    // The short sleeve ends in a hem just above the elbow.
    const hx = s.x + (j.ex - s.x) * 0.82
    const hy = s.y + (j.ey - s.y) * 0.82
    const ang = (Math.atan2(j.ey - s.y, j.ex - s.x) * 180) / Math.PI
    parts.push(ellipse(hx, hy, 1.6, 5.4, { fill: p.palette.shirt, stroke: p.palette.line, 'stroke-width': 1.1, transform: rotate(ang, hx, hy) }))
  }
  if (!h.behind) parts.push(heldItem(side, h, c))
  const handR = p.species === 'dog' ? 5.4 : 4.8
  parts.push(circle(j.hx, j.hy, handR, { fill: handFill, stroke: p.palette.line, 'stroke-width': LW }))
  if (p.species === 'dog') {
    parts.push(stroke(`M${n(j.hx - 1.8)} ${n(j.hy + 1.5)} L${n(j.hx - 1.8)} ${n(j.hy + 4)} M${n(j.hx + 1.8)} ${n(j.hy + 1.5)} L${n(j.hx + 1.8)} ${n(j.hy + 4)}`, darken(p.palette.shirt, 0.35), 0.9))
  }
  return parts.join('')
}

function legs(c: Ctx): string {
  const { p, f } = c
  const hipY = HIP_Y + f.bob
  const out: string[] = []
  const footY = BASE_Y - 4.2
  const legColour = p.species === 'dog' ? p.palette.skin : p.palette.legs
  for (const side of [-1, 1] as const) {
    const hx = CX + side * 8
    if (f.legs === 'sit') {
      const fx = CX + side * 15
      const fy = BASE_Y - 6.5
      out.push(limb(hx, hipY, CX + side * 12, fy - 3, fx, fy - 1, legColour, legColour, 10, c))
      out.push(ellipse(fx, fy, 6.4, 6.4, { fill: p.palette.shoe, stroke: p.palette.line, 'stroke-width': LW }))
      out.push(ellipse(fx, fy + 0.8, 3.4, 3.2, { fill: p.species === 'dog' ? '#f4a6a6' : lighten(p.palette.shoe, 0.35), opacity: 0.9 }))
      continue
    }
    const lift = side < 0 ? f.stepL : f.stepR
    const fx = CX + side * 9 + (f.feetRight ? 1.5 : 0)
    const fy = footY - lift
    const knee = hipY + (fy - hipY) * 0.55
    out.push(limb(hx, hipY, fx + (f.feetRight ? 1 : 0) - side * 0.5, knee, fx, fy - 1, legColour, legColour, 9.5, c))
    const shoeDx = f.feetRight ? 3 : side * 1.5
    out.push(ellipse(fx + shoeDx, fy, 7.2, 4.2, { fill: p.palette.shoe, stroke: p.palette.line, 'stroke-width': LW }))
    out.push(ellipse(fx + shoeDx - 1.5, fy - 1.5, 3, 1.2, { fill: '#ffffff', opacity: 0.55 }))
  }
  return out.join('')
}

function tail(c: Ctx): string {
  const { p, f } = c
  const hipY = HIP_Y + f.bob - 10
  if (p.species === 'dog') {
    const base = { x: CX + 16, y: hipY }
    const d = new P().M(base.x, base.y).C(base.x + 14, base.y - 2, base.x + 22, base.y - 16, base.x + 14, base.y - 24).C(base.x + 8, base.y - 30, base.x + 2, base.y - 22, base.x + 8, base.y - 17).toString()
    return g(
      { transform: rotate(f.tail, base.x, base.y) },
      stroke(d, p.palette.line, 11 + LW * 2),
      stroke(d, p.palette.skin, 11),
      stroke(new P().M(base.x + 13.5, base.y - 23).C(base.x + 8, base.y - 27, base.x + 4, base.y - 22, base.x + 8, base.y - 18).toString(), p.palette.shirt, 5),
    )
  }
  if (p.id === 'cat') {
    // A little whale fin peeking out behind.
    const base = { x: CX + 14, y: hipY + 2 }
    const fin = new P()
      .M(base.x, base.y)
      .C(base.x + 12, base.y + 2, base.x + 20, base.y - 6, base.x + 22, base.y - 14)
      .C(base.x + 26, base.y - 22, base.x + 38, base.y - 22, base.x + 40, base.y - 17)
      .C(base.x + 34, base.y - 16, base.x + 30, base.y - 12, base.x + 28, base.y - 9)
      .C(base.x + 34, base.y - 6, base.x + 36, base.y + 2, base.x + 32, base.y + 6)
      .C(base.x + 28, base.y + 1, base.x + 24, base.y - 2, base.x + 21, base.y - 3)
      .C(base.x + 16, base.y + 6, base.x + 8, base.y + 10, base.x, base.y + 6)
      .Z()
      .toString()
    return g({ transform: rotate(f.tail, base.x, base.y) }, outlined(fin, c.d.linear([[0, p.palette.hairLight], [1, p.palette.outfitDark]]), c))
  }
  return ''
}

function torso(c: Ctx): string {
  const { p, d } = c
  const pal = p.palette
  const shape = new P().M(71, 93).Q(63, 95, 62, 104).L(59, 132).Q(58, 141, 67, 141).L(101, 141).Q(110, 141, 109, 132).L(106, 104).Q(105, 95, 97, 93).Z().toString()
  const parts: string[] = []
  if (p.species === 'dog') {
    parts.push(outlined(shape, d.linear([[0, pal.skin], [1, pal.skinShade]]), c))
    parts.push(ellipse(CX, 121, 14, 16, { fill: pal.shirt }))
    parts.push(outlined(new P().M(68, 95).Q(84, 103, 100, 95).L(101, 100).Q(84, 108, 67, 100).Z().toString(), pal.trim, c, 1.2))
    parts.push(circle(CX, 105, 3.6, { fill: '#facc15', stroke: pal.line, 'stroke-width': 1 }))
    parts.push(circle(CX - 1, 104, 1, { fill: '#fff7c2' }))
    return parts.join('')
  }
  const girl = p.hair !== 'neat'
  parts.push(outlined(shape, d.linear([[0, pal.outfit], [1, pal.outfitDark]]), c))
  switch (p.id) {
    case 'cat': {
      // Hoodie: hood behind the neck, drawstrings, pocket, a whale-tail mark.
      parts.push(outlined(new P().M(66, 96).Q(84, 108, 102, 96).Q(100, 104, 84, 106).Q(68, 104, 66, 96).Z().toString(), pal.outfitDark, c, 1.2))
      parts.push(stroke('M79 104 L78 116 M89 104 L90 116', '#ffffff', 1.4))
      parts.push(circle(78, 117, 1.6, { fill: '#ffffff' }), circle(90, 117, 1.6, { fill: '#ffffff' }))
      parts.push(outlined(new P().M(70, 124).L(98, 124).Q(101, 136, 96, 139).L(72, 139).Q(67, 136, 70, 124).Z().toString(), '#dbeafe', c, 1.1))
      parts.push(path(new P().M(79, 131).Q(84, 127, 89, 131).Q(86, 130, 84, 134).Q(82, 130, 79, 131).Z().toString(), { fill: pal.outfit }))
      break
    }
    case 'maid': {
      parts.push(path(new P().M(71, 93).Q(84, 99, 97, 93).L(93, 118).L(75, 118).Z().toString(), { fill: pal.shirt, stroke: pal.line, 'stroke-width': 1.2 }))
      parts.push(outlined(new P().M(74, 106).L(94, 106).L(96, 124).L(72, 124).Z().toString(), pal.outfitDark, c, 1.2))
      for (const y of [110, 115, 120]) parts.push(stroke(`M${80} ${y} L${88} ${y}`, lighten(pal.outfit, 0.5), 0.9))
      parts.push(outlined(new P().M(84, 99).L(76, 95).L(76, 103).Z().toString(), pal.trim, c, 1))
      parts.push(outlined(new P().M(84, 99).L(92, 95).L(92, 103).Z().toString(), pal.trim, c, 1))
      parts.push(circle(84, 99, 2.2, { fill: pal.trim, stroke: pal.line, 'stroke-width': 1 }))
      break
    }
    case 'catgirl': {
      parts.push(path(new P().M(71, 93).Q(84, 98, 97, 93).L(99, 104).L(69, 104).Z().toString(), { fill: pal.shirt }))
      parts.push(outlined(new P().M(72, 103).L(96, 103).L(98, 124).L(70, 124).Z().toString(), pal.outfit, c, 1.2))
      parts.push(stroke('M72 103 L68 96 M96 103 L100 96', pal.outfitDark, 2.4))
      parts.push(circle(74, 106, 1.8, { fill: pal.trim, stroke: pal.line, 'stroke-width': 0.8 }), circle(94, 106, 1.8, { fill: pal.trim, stroke: pal.line, 'stroke-width': 0.8 }))
      parts.push(path(star(84, 114, 4), { fill: pal.trim, stroke: pal.line, 'stroke-width': 0.8 }))
      break
    }
    case 'butler': {
      parts.push(path(new P().M(74, 93).L(84, 118).L(94, 93).Z().toString(), { fill: pal.shirt, stroke: pal.line, 'stroke-width': 1.2 }))
      parts.push(outlined(new P().M(84, 99).L(81.5, 101).L(83, 114).L(84, 116).L(85, 114).L(86.5, 101).Z().toString(), pal.trim, c, 1))
      parts.push(outlined(new P().M(81, 96).L(87, 96).L(86.5, 100).L(81.5, 100).Z().toString(), darken(pal.trim, 0.2), c, 0.8))
      parts.push(stroke('M74 93 L82 112 M94 93 L86 112', mix(pal.outfit, '#ffffff', 0.25), 1.4))
      parts.push(path(star(99, 112, 3.4, 0.86, 6, 0), { fill: pal.trim, stroke: '#d1fae5', 'stroke-width': 0.8 }))
      parts.push(circle(84, 124, 1.3, { fill: '#9ca3af' }), circle(84, 131, 1.3, { fill: '#9ca3af' }))
      break
    }
    case 'anime_girl': {
      parts.push(path(shape, { fill: pal.shirt, stroke: pal.line, 'stroke-width': LW }))
      parts.push(outlined(new P().M(69, 94).L(99, 94).L(108, 106).L(95, 108).L(84, 118).L(73, 108).L(60, 106).Z().toString(), pal.outfit, c, 1.2))
      parts.push(stroke('M63 104 L73 106 M105 104 L95 106', '#ffffff', 1))
      parts.push(path(star(84, 112, 5.5), { fill: pal.trim, stroke: pal.line, 'stroke-width': 1, 'stroke-linejoin': 'round' }))
      break
    }
  }
  if (girl) {
    // A flared skirt below the waist.
    const skirtFill = p.id === 'catgirl' ? pal.outfit : p.id === 'maid' ? pal.outfit : p.id === 'cat' ? pal.outfitDark : pal.outfit
    if (p.id !== 'cat') {
      parts.push(outlined(new P().M(64, 122).L(104, 122).L(112, 142).Q(84, 148, 56, 142).Z().toString(), d.linear([[0, skirtFill], [1, darken(skirtFill, 0.2)]]), c))
      for (const x of [70, 78, 90, 98]) parts.push(stroke(`M${x} ${125} L${x + (x - 84) * 0.35} ${144}`, darken(skirtFill, 0.3), 0.9))
      if (p.id === 'maid') parts.push(stroke('M57 141 Q84 147 111 141', '#ffffff', 1.6))
    }
  }
  return parts.join('')
}

// --- the head -----------------------------------------------------------------------------

/**
 * Front hair: over the crown, then soft clumps between the given points, each bulging down
 * by `bulge`, so the tips are round and the partings between them pointed.
 */
function fringe(points: [number, number][], bulge: number, top: number): string {
  const [first] = points
  const last = points[points.length - 1]
  const p = new P().M(last[0], last[1]).C(last[0] - 2, top, first[0] + 2, top, first[0], first[1])
  for (let i = 1; i < points.length; i++) {
    const [x0, y0] = points[i - 1]
    const [x1, y1] = points[i]
    p.Q((x0 + x1) / 2, Math.max(y0, y1) + bulge, x1, y1)
  }
  return p.Z().toString()
}

/** The front hair of each style, drawn over the forehead. */
function fringeOf(p: Persona): string | null {
  switch (p.hair) {
    case 'whale':
      return fringe([[115, 68], [102, 49], [90, 47], [78, 48], [66, 50], [53, 68]], 11, 18)
    case 'longBow':
      return fringe([[115, 70], [100, 48], [84, 44], [68, 48], [53, 70]], 13, 17)
    case 'buns':
      return fringe([[115, 66], [106, 52], [95, 51], [84, 50], [73, 51], [62, 52], [53, 66]], 8, 17)
    case 'twintails':
      return fringe([[115, 68], [103, 48], [91, 46], [79, 47], [66, 49], [53, 68]], 12, 17)
    default:
      return null
  }
}

function hairBack(c: Ctx): string {
  const { p, d, f } = c
  const pal = p.palette
  const fill = d.linear([[0, pal.hairLight], [0.45, pal.hair], [1, pal.hairDark]])
  const parts: string[] = []
  const sw = f.hairSwing
  switch (p.hair) {
    case 'dog': {
      for (const side of [-1, 1] as const) {
        const bx = CX + side * 22
        const ear = new P().M(bx - side * 12, 46).Q(bx + side * 4, 10, bx + side * 10, 16).Q(bx + side * 16, 30, bx + side * 12, 50).Z().toString()
        const inner = new P().M(bx - side * 5, 42).Q(bx + side * 5, 20, bx + side * 8, 22).Q(bx + side * 11, 32, bx + side * 8, 44).Z().toString()
        const twitch = side > 0 ? f.ear : -f.ear * 0.3
        parts.push(g({ transform: rotate(side * twitch, bx, 46) }, outlined(ear, pal.skin, c), path(inner, { fill: pal.shirt })))
      }
      break
    }
    case 'whale': {
      parts.push(outlined(new P().M(52, 50).C(46, 76, 48, 96, 56, 104).Q(64, 100, 66, 92).L(102, 92).Q(104, 100, 112, 104).C(120, 96, 122, 76, 116, 50).Z().toString(), fill, c))
      break
    }
    case 'longBow': {
      parts.push(g({ transform: rotate(sw * 0.4, CX, 40) }, outlined(new P().M(52, 48).C(40, 80, 42, 120, 46, 136).Q(62, 142, 70, 132).L(98, 132).Q(106, 142, 122, 136).C(126, 120, 128, 80, 116, 48).Z().toString(), fill, c)))
      // The big bow behind the crown.
      const bow = pal.trim
      parts.push(outlined(new P().M(84, 26).C(70, 10, 54, 14, 58, 28).C(60, 36, 74, 34, 84, 28).Z().toString(), bow, c))
      parts.push(outlined(new P().M(84, 26).C(98, 10, 114, 14, 110, 28).C(108, 36, 94, 34, 84, 28).Z().toString(), bow, c))
      break
    }
    case 'buns': {
      for (const side of [-1, 1] as const) {
        const bx = CX + side * 23
        parts.push(circle(bx, 27, 11.5, { fill, stroke: pal.line, 'stroke-width': LW }))
        parts.push(stroke(`M${bx - 6} ${24} Q${bx} ${19} ${bx + 6} ${24}`, pal.hairLight, 1.4))
        parts.push(outlined(new P().M(bx - 8, 35).Q(bx, 39, bx + 8, 35).L(bx + 7, 38.5).Q(bx, 42, bx - 7, 38.5).Z().toString(), pal.accent, c, 1))
      }
      parts.push(outlined(new P().M(54, 50).C(48, 74, 50, 90, 58, 96).L(110, 96).C(118, 90, 120, 74, 114, 50).Z().toString(), fill, c))
      break
    }
    case 'neat': {
      parts.push(outlined(new P().M(54, 52).C(50, 70, 54, 84, 60, 88).L(108, 88).C(114, 84, 118, 70, 114, 52).Z().toString(), fill, c))
      break
    }
    case 'twintails': {
      for (const side of [-1, 1] as const) {
        const rx = CX + side * 30
        const swing = sw * side
        const tail = new P()
          .M(rx, 38)
          .C(rx + side * 22, 40, rx + side * 26, 70, rx + side * 20, 96)
          .C(rx + side * 16, 116, rx + side * 22, 132, rx + side * 14, 146)
          .C(rx + side * 10, 132, rx + side * 2, 120, rx + side * 4, 96)
          .C(rx + side * 6, 74, rx - side * 2, 56, rx - side * 4, 46)
          .Z()
          .toString()
        parts.push(g({ transform: rotate(swing, rx, 38) }, outlined(tail, fill, c), stroke(`M${rx + side * 12} ${60} C${rx + side * 16} ${80} ${rx + side * 12} ${100} ${rx + side * 12} ${118}`, pal.hairLight, 1.6, { opacity: 0.8 })))
      }
      parts.push(outlined(new P().M(54, 50).C(50, 72, 52, 86, 58, 92).L(110, 92).C(116, 86, 118, 72, 114, 50).Z().toString(), fill, c))
      break
    }
  }
  if (p.species === 'human') parts.push(ellipse(CX, 56, 34.5, 32.5, { fill, stroke: pal.line, 'stroke-width': LW }))
  return parts.join('')
}

function eye(x: number, y: number, side: -1 | 1, c: Ctx): string {
  const { p, f } = c
  const pal = p.palette
  const dog = p.species === 'dog'
  const rx = dog ? 4.4 : 6.3
  const ry = dog ? 5.2 : 7.7
  const L = pal.line
  const dark = dog ? '#2b1a10' : darken(pal.eye, 0.55)
  switch (f.eyes) {
    case 'blink':
    case 'sleep': {
      const d = new P().M(x - rx - 0.5, y).Q(x, y + 3.4, x + rx + 0.5, y).toString()
      const lash = f.eyes === 'sleep' && !dog ? stroke(`M${n(x + side * (rx + 0.3))} ${n(y)} L${n(x + side * (rx + 2.4))} ${n(y - 1.6)}`, dark, 1.4) : ''
      return stroke(d, dark, 2.2) + lash
    }
    case 'happy':
      return stroke(new P().M(x - rx, y + 2).Q(x, y - 6, x + rx, y + 2).toString(), dark, 2.4)
    case 'strain': {
      const d = side < 0 ? new P().M(x - 4, y - 4.5).L(x + 4, y).L(x - 4, y + 4.5) : new P().M(x + 4, y - 4.5).L(x - 4, y).L(x + 4, y + 4.5)
      return stroke(d.toString(), dark, 2.4)
    }
    case 'wide': {
      const r = dog ? 5.6 : 6.6
      return [
        ellipse(x, y, r, r + 0.8, { fill: '#ffffff', stroke: dark, 'stroke-width': 1.6 }),
        circle(x, y + 0.5, dog ? 1.8 : 2, { fill: dark }),
      ].join('')
    }
    default: {
      // Turned right: the far eye narrows and both look the way the character faces.
      const turn = Math.min(1, Math.max(0, f.faceDx / 6))
      const squeeze = side < 0 ? 1 - 0.16 * turn : 1
      const look = turn * (dog ? 1.2 : 1.6)
      if (turn > 0) return g({ transform: `${translate(x + look, y)} scale(${n(squeeze)} 1) ${translate(-x - look, -y)}` }, eye(x + look, y, side, { ...c, f: { ...f, faceDx: 0 } }))
      const tired = f.eyes === 'tired'
      const focus = f.eyes === 'focus'
      const iris = c.d.linear([[0, darken(pal.eye, 0.35)], [0.55, pal.eye], [1, lighten(pal.eye, 0.45)]])
      const parts = dog
        ? [ellipse(x, y, rx, ry, { fill: dark }), circle(x - 1.3, y - 1.9, 1.7, { fill: '#ffffff' }), circle(x + 1.4, y + 1.8, 0.8, { fill: '#ffffff', opacity: 0.8 })]
        : [
            ellipse(x, y, rx, ry, { fill: '#ffffff' }),
            ellipse(x, y + 0.4, rx - 0.5, ry - 0.4, { fill: iris }),
            ellipse(x, y + 1, rx - 2.6, ry - 3.2, { fill: darken(pal.eye, 0.6) }),
            path(new P().M(x - rx + 0.6, y + 2).Q(x, y + ry + 0.6, x + rx - 0.6, y + 2).Q(x, y + ry - 2.2, x - rx + 0.6, y + 2).Z().toString(), { fill: lighten(pal.eye, 0.55), opacity: 0.75 }),
            f.eyes === 'star'
              ? path(star(x - 1.2, y - 2, 3.2), { fill: '#fff7c2' })
              : ellipse(x - 1.9, y - 2.6, 2.1, 2.5, { fill: '#ffffff' }),
            circle(x + 2, y + 2.4, 1, { fill: '#ffffff', opacity: 0.95 }),
            // Upper lash: a thick line along the top of the eye, flicking out at the outer corner.
            stroke(new P().M(x - rx - 0.4, y - 1).A(rx + 0.4, ry + 0.6, 0, 0, 1, x + rx + 0.4, y - 1).toString(), L, 2.6),
            stroke(`M${n(x + side * (rx + 0.2))} ${n(y - 2.2)} L${n(x + side * (rx + 2.6))} ${n(y - 4.4)}`, L, 1.8),
            
          ]
      if (tired || focus) {
        // A heavy upper lid over the top of the eye.
        const lidY = y - ry + (tired ? 5.6 : 2.2)
        parts.push(path(new P().M(x - rx - 1.5, y - ry - 2).L(x + rx + 1.5, y - ry - 2).L(x + rx + 1.5, lidY).Q(x, lidY + 1.2, x - rx - 1.5, lidY).Z().toString(), { fill: dog ? pal.skin : pal.skin }))
        parts.push(stroke(new P().M(x - rx - 0.5, lidY).Q(x, lidY + 1.2, x + rx + 0.5, lidY).toString(), dark, 1.8))
        if (tired) parts.push(stroke(new P().M(x - rx + 0.5, y + ry + 1.2).Q(x, y + ry + 3, x + rx - 0.5, y + ry + 1.2).toString(), '#8b7bb0', 1.1, { opacity: 0.8 }))
      }
      return parts.join('')
    }
  }
}

function mouth(x: number, y: number, c: Ctx): string {
  const { p, f } = c
  const L = p.palette.line
  const inside = '#9b2c3a'
  const tongue = '#f58a9a'
  const dog = p.species === 'dog'
  switch (f.mouth) {
    case 'smile':
      return dog
        ? stroke(new P().M(x - 5.5, y - 1).Q(x - 2.8, y + 2.6, x, y - 0.6).Q(x + 2.8, y + 2.6, x + 5.5, y - 1).toString(), L, 1.6)
        : stroke(new P().M(x - 3.6, y - 0.6).Q(x, y + 2.8, x + 3.6, y - 0.6).toString(), L, 1.6)
    case 'grin':
    case 'open':
    case 'talk':
    case 'bite': {
      const w = f.mouth === 'grin' ? 6 : f.mouth === 'talk' ? 4.2 : 4.4
      const h = f.mouth === 'grin' ? 7 : f.mouth === 'talk' ? 4.2 : f.mouth === 'bite' ? 4.8 : 5.6
      const top = dog ? y + 0.4 : y - 1
      const d = new P().M(x - w, top).Q(x, top - 1, x + w, top).Q(x + w * 0.9, top + h, x, top + h).Q(x - w * 0.9, top + h, x - w, top).Z().toString()
      const parts = [path(d, { fill: inside, stroke: L, 'stroke-width': 1.4, 'stroke-linejoin': 'round' }), ellipse(x, top + h - 1.6, w * 0.55, 1.8, { fill: tongue })]
      if (dog) parts.unshift(stroke(new P().M(x - 5, y - 1.4).Q(x - 2.5, y + 1.4, x, y - 0.8).Q(x + 2.5, y + 1.4, x + 5, y - 1.4).toString(), L, 1.4))
      return parts.join('')
    }
    case 'o':
      return ellipse(x, y + 1.2, 2.4, 3, { fill: inside, stroke: L, 'stroke-width': 1.3 })
    case 'sip':
      return ellipse(x, y + 0.8, 1.6, 1.6, { fill: inside, stroke: L, 'stroke-width': 1.2 })
    case 'chew':
      return stroke(new P().M(x - 4, y).Q(x - 2, y + 2.2, x, y + 0.4).Q(x + 2, y + 2.2, x + 4, y).toString(), L, 1.5)
    case 'grit':
      return [
        rect(x - 5.5, y - 1.5, 11, 5, 1.6, { fill: '#ffffff', stroke: L, 'stroke-width': 1.3 }),
        stroke(`M${n(x - 5)} ${n(y + 1)} L${n(x + 5)} ${n(y + 1)} M${n(x - 2)} ${n(y - 1.2)} L${n(x - 2)} ${n(y + 3.2)} M${n(x + 2)} ${n(y - 1.2)} L${n(x + 2)} ${n(y + 3.2)}`, L, 0.8),
      ].join('')
    case 'flat':
      return stroke(`M${n(x - 3)} ${n(y + 0.5)} L${n(x + 3)} ${n(y + 0.5)}`, L, 1.6)
    case 'pout':
      return stroke(new P().M(x - 3, y + 1.5).Q(x, y - 1.2, x + 3, y + 1.5).toString(), L, 1.6)
    case 'sleep':
      return ellipse(x, y + 0.8, 1.8, 1.3, { fill: inside, stroke: L, 'stroke-width': 1 })
  }
}

function brows(x0: number, c: Ctx): string {
  const { f, p } = c
  const col = p.species === 'dog' ? p.palette.shirt : darken(p.palette.hair, 0.2)
  const y = p.species === 'dog' ? 55 : 55.5
  const w = p.species === 'dog' ? 3.2 : 2
  switch (f.brows) {
    case 'worried':
      return stroke(`M${n(x0 - 18)} ${n(y + 1)} L${n(x0 - 8)} ${n(y - 2.5)} M${n(x0 + 18)} ${n(y + 1)} L${n(x0 + 8)} ${n(y - 2.5)}`, col, w)
    case 'angry':
      return stroke(`M${n(x0 - 18)} ${n(y - 2.5)} L${n(x0 - 8)} ${n(y + 1)} M${n(x0 + 18)} ${n(y - 2.5)} L${n(x0 + 8)} ${n(y + 1)}`, col, w)
    case 'up':
      return stroke(`M${n(x0 - 17)} ${n(y - 3)} Q${n(x0 - 12.5)} ${n(y - 6)} ${n(x0 - 8)} ${n(y - 3)} M${n(x0 + 17)} ${n(y - 3)} Q${n(x0 + 12.5)} ${n(y - 6)} ${n(x0 + 8)} ${n(y - 3)}`, col, w)
    default:
      return p.species === 'dog' ? ellipse(x0 - 12.5, y, 3.2, 2.2, { fill: col }) + ellipse(x0 + 12.5, y, 3.2, 2.2, { fill: col }) : ''
  }
}

function headFront(c: Ctx): string {
  const { p, d, f } = c
  const pal = p.palette
  const fx = CX + f.faceDx
  const parts: string[] = []
  if (p.species === 'dog') {
    parts.push(outlined(new P().M(48, 66).C(46, 38, 68, 32, 84, 32).C(100, 32, 122, 38, 120, 66).C(122, 84, 106, 95, 84, 95).C(62, 95, 46, 84, 48, 66).Z().toString(), d.linear([[0, lighten(pal.skin, 0.12)], [1, pal.skinShade]]), c))
    // Cream mask over cheeks and muzzle, with the shiba's eyebrow dots.
    parts.push(path(new P().M(50, 72).Q(54, 93, 84, 94).Q(114, 93, 118, 72).Q(106, 80, 97 + f.faceDx, 73).Q(90 + f.faceDx, 66, 84 + f.faceDx, 67).Q(78 + f.faceDx, 66, 71 + f.faceDx, 73).Q(62, 80, 50, 72).Z().toString(), { fill: pal.shirt }))
    parts.push(brows(fx, c))
    parts.push(eye(fx - 13, 66, -1, c), eye(fx + 13, 66, 1, c))
    parts.push(path(new P().M(fx - 3.6, 73).Q(fx, 71.2, fx + 3.6, 73).Q(fx + 3, 76.4, fx, 77).Q(fx - 3, 76.4, fx - 3.6, 73).Z().toString(), { fill: '#2b1a10' }))
    parts.push(ellipse(fx - 1, 73.2, 1.2, 0.6, { fill: '#ffffff', opacity: 0.7 }))
    parts.push(mouth(fx, 80, c))
    if (f.blush > 0) parts.push(ellipse(fx - 23, 79, 5.5, 3, { fill: pal.blush, opacity: 0.55 * f.blush }), ellipse(fx + 23, 79, 5.5, 3, { fill: pal.blush, opacity: 0.55 * f.blush }))
    return parts.join('')
  }
  const face = new P().M(55, 58).C(54, 76, 62, 90, 84, 91).C(106, 90, 114, 76, 113, 58).C(113, 40, 98, 33, 84, 33).C(70, 33, 55, 40, 55, 58).Z().toString()
  parts.push(outlined(face, d.linear([[0, pal.skin], [1, mix(pal.skin, pal.skinShade, 0.5)]]), c))
  // The fringe's soft shadow on the forehead, kept inside the face.
  const bangs = fringeOf(p)
  if (bangs) parts.push(g({ 'clip-path': d.clip(`face`, path(face, {})) }, path(bangs, { fill: pal.skinShade, opacity: 0.75, transform: translate(0.6, 3.2) })))
  parts.push(eye(fx - 12, 69, -1, c), eye(fx + 12, 69, 1, c))
  parts.push(mouth(fx, 81, c))
  if (f.blush > 0) parts.push(ellipse(fx - 19, 77, 5, 2.6, { fill: pal.blush, opacity: 0.5 * f.blush }), ellipse(fx + 19, 77, 5, 2.6, { fill: pal.blush, opacity: 0.5 * f.blush }))
  const hairFill = d.linear([[0, pal.hairLight], [0.5, pal.hair], [1, pal.hairDark]])
  const sw = f.hairSwing
  switch (p.hair) {
    case 'whale': {
      parts.push(outlined(fringeOf(p)!, hairFill, c))
      for (const side of [-1, 1] as const) parts.push(g({ transform: rotate(sw * side * 0.5, CX + side * 28, 56) }, outlined(new P().M(CX + side * 26, 52).C(CX + side * 34, 66, CX + side * 32, 86, CX + side * 27, 96).C(CX + side * 24, 86, CX + side * 24, 70, CX + side * 22, 58).Z().toString(), hairFill, c)))
      // Whale hair clip with a spout.
      const wx = 106
      const wy = 30
      parts.push(outlined(new P().M(wx - 10, wy).C(wx - 10, wy - 8, wx + 6, wy - 9, wx + 9, wy - 2).L(wx + 14, wy - 6).L(wx + 13, wy + 2).L(wx + 15, wy + 6).L(wx + 9, wy + 3).C(wx + 4, wy + 8, wx - 10, wy + 7, wx - 10, wy).Z().toString(), pal.accent, c, 1.2))
      parts.push(path(new P().M(wx - 9, wy + 2).C(wx - 4, wy + 7, wx + 4, wy + 6, wx + 8, wy + 3).C(wx + 2, wy + 3, wx - 4, wy + 3, wx - 9, wy + 2).Z().toString(), { fill: '#ffffff' }))
      parts.push(circle(wx - 5, wy - 1, 1.1, { fill: pal.line }))
      parts.push(stroke(`M${wx - 4} ${wy - 8} Q${wx - 6} ${wy - 13} ${wx - 9} ${wy - 14} M${wx - 4} ${wy - 8} Q${wx - 2} ${wy - 13} ${wx + 1} ${wy - 14}`, '#7dd3fc', 1.6))
      break
    }
    case 'longBow': {
      parts.push(outlined(fringeOf(p)!, hairFill, c))
      // Ringlet curls at both sides.
      for (const side of [-1, 1] as const) {
        const x = CX + side * 30
        const curls: string[] = []
        for (let i = 0; i < 3; i++) {
          const cy = 75 + i * 13
          const r = 8.6 - i * 1.1
          const cx = x + side * (i === 1 ? 1.2 : 0)
          curls.push(ellipse(cx, cy, r, 7.4, { fill: hairFill, stroke: pal.line, 'stroke-width': 1.3 }))
          curls.push(stroke(`M${n(cx - r * 0.75)} ${n(cy - 1)} Q${n(cx)} ${n(cy + 4.5)} ${n(cx + r * 0.75)} ${n(cy - 2.5)}`, pal.hairDark, 1.1, { opacity: 0.7 }))
          curls.push(stroke(`M${n(cx - r * 0.45)} ${n(cy - 4)} Q${n(cx)} ${n(cy - 5.5)} ${n(cx + r * 0.4)} ${n(cy - 4.5)}`, pal.hairLight, 1.3))
        }
        parts.push(g({ transform: rotate(sw * side * 0.6, x, 60) }, outlined(new P().M(x - 5, 52).L(x + 5, 52).L(x + 6, 68).L(x - 6, 68).Z().toString(), hairFill, c, 1.2), ...curls))
      }
      // Glasses.
      const gc = darken(pal.trim, 0.1)
      parts.push(circle(fx - 12, 69, 8.4, { fill: '#ffffff', 'fill-opacity': 0.12, stroke: gc, 'stroke-width': 1.6 }))
      parts.push(circle(fx + 12, 69, 8.4, { fill: '#ffffff', 'fill-opacity': 0.12, stroke: gc, 'stroke-width': 1.6 }))
      parts.push(stroke(`M${n(fx - 3.6)} 68 Q${n(fx)} 66 ${n(fx + 3.6)} 68`, gc, 1.4))
      parts.push(stroke(`M${n(fx - 16)} 64 L${n(fx - 13)} 62`, '#ffffff', 1.2, { opacity: 0.8 }))
      break
    }
    case 'buns': {
      parts.push(outlined(fringeOf(p)!, hairFill, c))
      for (const side of [-1, 1] as const) parts.push(outlined(new P().M(CX + side * 27, 54).C(CX + side * 32, 66, CX + side * 31, 80, CX + side * 28, 88).C(CX + side * 25, 80, CX + side * 24, 66, CX + side * 23, 58).Z().toString(), hairFill, c))
      parts.push(path(star(68, 45, 4.2), { fill: pal.trim, stroke: pal.line, 'stroke-width': 0.9, 'stroke-linejoin': 'round' }))
      break
    }
    case 'neat': {
      // Side-swept fringe and a single upright strand.
      parts.push(outlined(new P().M(53, 64).C(50, 30, 110, 22, 116, 60).Q(108, 50, 100, 46).Q(98, 54, 92, 57).Q(90, 50, 84, 46).Q(78, 54, 66, 58).Q(70, 52, 68, 48).Q(60, 54, 53, 64).Z().toString(), hairFill, c))
      parts.push(stroke('M84 26 Q90 16 98 18', pal.hair, 3), stroke('M84 26 Q90 16 98 18', pal.hairLight, 1.2))
      parts.push(stroke('M62 40 Q76 30 94 32', pal.hairLight, 1.6, { opacity: 0.8 }))
      break
    }
    case 'twintails': {
      parts.push(outlined(fringeOf(p)!, hairFill, c))
      for (const side of [-1, 1] as const) parts.push(outlined(new P().M(CX + side * 26, 54).C(CX + side * 32, 66, CX + side * 31, 82, CX + side * 27, 90).C(CX + side * 25, 80, CX + side * 24, 66, CX + side * 22, 58).Z().toString(), hairFill, c))
      for (const side of [-1, 1] as const) parts.push(path(star(CX + side * 30, 38, 6.2), { fill: pal.trim, stroke: pal.line, 'stroke-width': 1.1, 'stroke-linejoin': 'round' }))
      break
    }
  }
  if (p.hair !== 'neat') parts.push(stroke(new P().M(66, 38).Q(84, 30, 102, 38).toString(), '#ffffff', 1.8, { opacity: 0.35 }))
  if (p.headset) {
    parts.push(stroke('M52 60 C50 20 118 20 116 60', pal.line, 4.4), stroke('M52 60 C50 20 118 20 116 60', '#374151', 2.6))
    for (const side of [-1, 1] as const) {
      parts.push(ellipse(CX + side * 32, 64, 5, 7, { fill: '#1f2937', stroke: pal.line, 'stroke-width': 1.2 }))
      parts.push(ellipse(CX + side * 32, 64, 2.6, 4.2, { fill: pal.trim }))
    }
    parts.push(stroke('M116 68 Q114 84 98 84', '#374151', 1.8), circle(97, 84, 2.2, { fill: pal.trim, stroke: pal.line, 'stroke-width': 0.8 }))
  }
  parts.push(brows(fx, c))
  return parts.join('')
}

// --- scenery --------------------------------------------------------------------------------

function sceneBack(c: Ctx): string {
  const { f, p, d } = c
  if (f.scene === 'cushion') {
    return outlined(new P().M(44, 150).Q(84, 138, 124, 150).Q(130, 157, 124, 159.6).Q(84, 162, 44, 159.6).Q(38, 157, 44, 150).Z().toString(), d.linear([[0, lighten(p.palette.accent, 0.55)], [1, lighten(p.palette.accent, 0.2)]]), c, 1.4)
  }
  if (f.scene === 'desk' || f.scene === 'night') {
    const glow = f.scene === 'night' ? '#c7d2fe' : lighten(p.palette.accent, 0.7)
    return g(
      {},
      outlined('M36 118 L40 118 L41 128 L35 128 Z', '#6b7280', c, 1),
      outlined('M16 92 L58 90 L58 120 L16 118 Z', '#374151', c, 1.4),
      path('M19 94.5 L55 93 L55 117 L19 115.5 Z', { fill: d.linear([[0, glow], [1, lighten(glow, 0.5)]]) }),
      ...[0, 1, 2, 3].map((i) => path(`M22 ${n(98 + i * 4.4)} L${n(36 + ((i * 7) % 13))} ${n(97.6 + i * 4.4)}`, { stroke: i % 2 ? p.palette.accent : '#64748b', 'stroke-width': 1.6, 'stroke-linecap': 'round' })),
    )
  }
  return ''
}

function sceneFront(c: Ctx): string {
  const { f, p, d } = c
  if (f.scene !== 'desk' && f.scene !== 'night') return ''
  const wood = f.scene === 'night' ? '#a98467' : '#d4a373'
  const keys: string[] = []
  for (let r = 0; r < 3; r++) {
    for (let k = 0; k < 8; k++) {
      const x = 58 + k * 6.6 + r * 1.2
      const y = 119.5 + r * 2.6
      const lit = f.keyLit >= 0 && (k * 3 + r * 5 + f.keyLit * 7) % 11 === 0
      keys.push(rect(x, y, 5.2, 2, 0.6, { fill: lit ? p.palette.accent : '#f3f4f6' }))
    }
  }
  const parts = [
    outlined('M31 133 L37 133 L37 159.6 L31 159.6 Z', darken(wood, 0.25), c, 1.2),
    outlined('M131 133 L137 133 L137 159.6 L131 159.6 Z', darken(wood, 0.25), c, 1.2),
    outlined('M22 126 L146 126 L146 134 L22 134 Z', d.linear([[0, lighten(wood, 0.15)], [1, darken(wood, 0.1)]]), c, 1.4),
    outlined('M55 127 L113 127 L110 117 L58 117 Z', '#4b5563', c, 1.2),
    ...keys,
  ]
  if (f.scene === 'desk') {
    parts.push(outlined('M118 114 L130 114 L129 126 L119 126 Z', '#ffffff', c, 1.2))
    parts.push(path('M130 116 Q136 118 130 123', { fill: 'none', stroke: p.palette.line, 'stroke-width': 1.4 }))
    parts.push(rect(119.4, 117, 9.2, 3, 1, { fill: p.palette.accent }))
  } else {
    for (let i = 0; i < 4; i++) parts.push(outlined(`M${116 + (i % 2)} ${n(124 - i * 3.2)} L${140 - (i % 2)} ${n(123 - i * 3.2)} L${141} ${n(126 - i * 3.2)} L${115} ${n(127 - i * 3.2)} Z`, '#ffffff', c, 1))
    parts.push(outlined('M22 114 L32 114 L31 126 L23 126 Z', '#ffffff', c, 1.2), rect(23, 117, 8, 3, 1, { fill: '#6b4f3a' }))
  }
  return parts.join('')
}

function fxLayer(c: Ctx): string {
  const { f, p } = c
  const out: string[] = []
  for (const e of f.fx) {
    switch (e.kind) {
      case 'sweat': {
        const s = e.s ?? 1
        out.push(g({ transform: `${translate(e.x, e.y)} scale(${n(s)})` }, path('M0 -6 Q5 1 3 4 Q0 7 -3 4 Q-5 1 0 -6 Z', { fill: '#8fd3ff', stroke: '#3b82c4', 'stroke-width': 1 }), circle(-1, 2, 1, { fill: '#ffffff' })))
        break
      }
      case 'gloom': {
        const y = 14 + e.t * 1.5
        out.push(path(`M58 ${n(y + 6)} Q54 ${n(y)} 62 ${n(y - 3)} Q66 ${n(y - 10)} 76 ${n(y - 7)} Q84 ${n(y - 13)} 94 ${n(y - 7)} Q104 ${n(y - 9)} 106 ${n(y - 1)} Q114 ${n(y + 2)} 108 ${n(y + 7)} Z`, { fill: '#64748b', stroke: '#334155', 'stroke-width': 1.4, 'stroke-linejoin': 'round' }))
        out.push(path(`M86 ${n(y + 6)} L80 ${n(y + 15)} L85 ${n(y + 15)} L81 ${n(y + 23)} L91 ${n(y + 12)} L86 ${n(y + 12)} L89 ${n(y + 6)} Z`, { fill: '#facc15', stroke: '#a16207', 'stroke-width': 0.9 }))
        for (const [x, dy] of [[66, 10], [100, 12]]) out.push(stroke(`M${x} ${n(y + dy + e.t * 2)} l-1.5 4`, '#93c5fd', 1.6))
        break
      }
      case 'zzz': {
        const zs = [
          [112, 40, 5],
          [124, 28, 6.5],
          [138, 14, 8],
        ]
        zs.forEach(([x, y, s], i) => {
          const dy = -((e.t + i) % 4) * 0.8
          const zx = x + ((e.t + i) % 2) * 1.2
          const d = `M${n(zx - s)} ${n(y + dy - s)} L${n(zx + s)} ${n(y + dy - s)} L${n(zx - s)} ${n(y + dy + s)} L${n(zx + s)} ${n(y + dy + s)}`
          out.push(stroke(d, '#ffffff', 4.2), stroke(d, p.palette.accent, 2.2))
        })
        break
      }
      case 'bubble': {
        const x = CX + 6 + e.r
        const y = p.species === 'dog' ? 79 : 84
        out.push(circle(x, y, e.r, { fill: '#bfe6ff', 'fill-opacity': 0.55, stroke: '#60a5fa', 'stroke-width': 1 }), circle(x - e.r * 0.35, y - e.r * 0.35, e.r * 0.22, { fill: '#ffffff' }))
        break
      }
      case 'confetti': {
        for (let i = 0; i < 14; i++) {
          const seed = (i * 73 + 17) % 101
          const ang = (i / 14) * Math.PI * 2 + e.t * 0.45
          const rr = 50 + (seed % 13) + e.t * 2.4
          const x = CX + Math.cos(ang) * rr * 1.05
          const y = 62 + Math.sin(ang) * rr * 0.62 - 6 + e.t * 2
          if (y > 118) continue
          const colour = p.palette.confetti[i % p.palette.confetti.length]
          const rot = (seed * 7 + e.t * 40) % 180
          out.push(
            i % 3 === 0
              ? circle(x, y, 2, { fill: colour })
              : rect(x - 1.6, y - 3, 3.2, 6, 0.6, { fill: colour, transform: rotate(rot, x, y) }),
          )
        }
        break
      }
      case 'exclaim': {
        const x = 134
        const y = 26 - e.t
        out.push(
          path(`M${x - 4} ${y - 12} L${x + 4} ${y - 12} L${x + 1.6} ${y + 5} L${x - 1.6} ${y + 5} Z`, { fill: p.palette.accent, stroke: '#ffffff', 'stroke-width': 1.6, 'stroke-linejoin': 'round' }),
          circle(x, y + 10, 2.8, { fill: p.palette.accent, stroke: '#ffffff', 'stroke-width': 1.4 }),
        )
        break
      }
      case 'shock': {
        const k = e.t % 2 ? 2 : 0
        out.push(stroke(`M${44 - k} 30 L${36 - k} 24 M${40 - k} 44 L${30 - k} 42 M${50 - k} 20 L${46 - k} 12 M${124 + k} 30 L${132 + k} 22 M${118 + k} 20 L${122 + k} 12`, p.palette.line, 2.2))
        break
      }
      case 'speech': {
        const x = 112
        const y = 14
        out.push(path(`M${x} ${y + 6} Q${x} ${y} ${x + 6} ${y} L${x + 38} ${y} Q${x + 44} ${y} ${x + 44} ${y + 6} L${x + 44} ${y + 18} Q${x + 44} ${y + 24} ${x + 38} ${y + 24} L${x + 12} ${y + 24} L${x + 2} ${y + 32} L${x + 5} ${y + 24} Q${x} ${y + 24} ${x} ${y + 18} Z`, { fill: '#ffffff', stroke: p.palette.accent, 'stroke-width': 2, 'stroke-linejoin': 'round' }))
        for (let i = 0; i < 3; i++) out.push(circle(x + 12 + i * 10, y + 12 - (i === e.t % 4 ? 2 : 0), 3, { fill: i <= e.t % 4 ? p.palette.accent : lighten(p.palette.accent, 0.55) }))
        break
      }
      case 'sparkle':
        out.push(sparkle(e.x, e.y, e.s, lighten(p.palette.accent, 0.2)))
        break
      case 'steam': {
        for (let i = 0; i < 2; i++) {
          const x = e.x + i * 5 - 2.5
          const y = e.y - (e.t % 2) * 1.5
          out.push(stroke(`M${n(x)} ${n(y)} q-3 -4 0 -7 q3 -3 0 -7`, '#ffffff', 2.6, { opacity: 0.9 }), stroke(`M${n(x)} ${n(y)} q-3 -4 0 -7 q3 -3 0 -7`, '#cbd5e1', 1, { opacity: 0.9 }))
        }
        break
      }
      case 'note': {
        const s = e.s
        out.push(g({ transform: `${translate(e.x, e.y)} scale(${n(s)})` }, ellipse(-2, 5, 3.4, 2.6, { fill: p.palette.accent, transform: 'rotate(-20 -2 5)' }), stroke('M1 4.5 L1 -8 Q5 -6 7 -3', p.palette.accent, 1.8)))
        break
      }
      case 'motion':
        out.push(stroke(`M${n(e.x)} ${n(e.y)} l${n(e.side * 5)} -2 M${n(e.x)} ${n(e.y + 4)} l${n(e.side * 6)} 0 M${n(e.x)} ${n(e.y + 8)} l${n(e.side * 5)} 2`, p.palette.line, 1.3, { opacity: 0.7 }))
        break
      case 'tear': {
        const y = 76 + (e.t % 3) * 2
        out.push(path(`M${CX - 20} ${y} q-2 4 0 6 q2 -2 0 -6 Z`, { fill: '#8fd3ff', stroke: '#3b82c4', 'stroke-width': 0.8 }))
        break
      }
    }
  }
  return out.join('')
}

/** Draws one figure; returns SVG elements in the 168 × 168 box. */
export function drawFigure(p: Persona, f: Figure, d: Defs): string {
  const c: Ctx = { p, d, f }
  const upper = `${translate(0, f.bob)} ${rotate(f.lean, CX, HIP_Y)}`
  const head = `${translate(0, f.headDy)} ${rotate(f.headTilt, NECK.x, NECK.y)}`
  const typing = f.scene === 'desk' || f.scene === 'night'
  const behind = [f.left.behind ? heldItem(-1, f.left, c) : '', f.right.behind ? heldItem(1, f.right, c) : '']
  const armsLayer = g({ transform: upper }, ...behind, arm(-1, f.left, c), arm(1, f.right, c))
  return g(
    { transform: translate(0, -f.lift) },
    sceneBack(c),
    tail(c),
    g({ transform: upper }, g({ transform: head }, hairBack(c))),
    legs(c),
    g({ transform: upper }, torso(c), g({ transform: head }, headFront(c))),
    typing ? sceneFront(c) : '',
    armsLayer,
    fxLayer(c),
  )
}

export { HEAD }
export const _internal = { el }
