// One rig pose per state and sheet frame. Frame 0 of every sheet is the still.
import { CX, baseFigure } from './rig'
import type { Figure } from './rig'
import type { HeldItem, Persona } from './personas'

export type ArtPose = 'idle' | 'working' | 'lunch' | 'off' | 'overtime' | 'restday' | 'poke' | 'talk' | 'walk'

function idle(p: Persona, k: number): Figure {
  const f = baseFigure()
  f.left = { x: 63, y: 124 }
  f.right = { x: 105, y: 124 }
  f.hairSwing = 0
  if (p.id === 'maid') {
    // Arms folded: composed, a little haughty.
    f.left = { x: 94, y: 113, bendIn: false }
    f.right = { x: 74, y: 115, bendIn: false }
    f.mouth = 'pout'
    f.headTilt = -4
  }
  if (p.id === 'butler') {
    f.left = { x: 74, y: 118 }
    f.right = { x: 94, y: 118 }
  }
  if (k === 1) f.eyes = 'blink'
  if (k === 2) {
    f.bob = 0.8
    f.headTilt += 2
    f.tail = 8
    f.hairSwing = 2
  }
  if (k === 3) {
    f.ear = 14
    f.tail = -10
    f.hairSwing = -3
    f.headTilt -= 1.5
    f.fx.push({ kind: 'sparkle', x: 128, y: 40, s: 4 })
  }
  return f
}

function working(p: Persona, k: number): Figure {
  const f = baseFigure()
  f.scene = 'desk'
  f.eyes = k === 1 ? 'blink' : 'open'
  f.mouth = k % 2 ? 'o' : 'smile'
  f.blush = 0.5
  f.bob = 1
  f.headTilt = [0, -2, 0, 2][k]
  const up = [0, 3, 1, 2][k]
  const upR = [3, 0, 2, 1][k]
  f.left = { x: 72, y: 118 - up, bendIn: false }
  f.right = { x: 96, y: 118 - upR, bendIn: false }
  f.keyLit = k
  f.tail = [4, -4, 6, -2][k]
  f.fx.push({ kind: 'motion', x: 58, y: 112 - up, side: -1 }, { kind: 'motion', x: 110, y: 112 - upR, side: 1 })
  return f
}

// Where each mouth-hand item touches the mouth (its bite or straw), at its own angle, and
// where the hand grips it, both in the item's own coordinates.
const MOUTH_ITEMS: Partial<Record<HeldItem, { tip: [number, number]; angle: number; grip: [number, number]; drink: boolean }>> = {
  meat: { tip: [2, -14], angle: -35, grip: [-3, 9], drink: false },
  chopsticks: { tip: [7, -14], angle: -12, grip: [0, 6], drink: false },
  teacup: { tip: [-6, -8], angle: -18, grip: [10, -3], drink: true },
  boba: { tip: [4, -21], angle: -8, grip: [6, 1], drink: true },
  coffee: { tip: [-4, -15], angle: -22, grip: [5, 0], drink: true },
  juice: { tip: [4, -20], angle: -8, grip: [6, 1], drink: true },
}

function rot([x, y]: [number, number], deg: number): [number, number] {
  const a = (deg * Math.PI) / 180
  return [x * Math.cos(a) - y * Math.sin(a), x * Math.sin(a) + y * Math.cos(a)]
}

function lunch(p: Persona, k: number): Figure {
  const f = baseFigure()
  const held = MOUTH_ITEMS[p.lunch.mouthHand]!
  const atMouth = k === 0 || k === 2
  f.mouth = atMouth ? (held.drink ? 'sip' : 'bite') : 'chew'
  f.eyes = atMouth ? (held.drink ? 'blink' : 'open') : 'happy'
  f.blush = 1
  f.bob = [0, 1, 0, 1][k]
  f.headTilt = [2, -2, 3, -1][k]
  const mouth: [number, number] = [CX + 3, 83 + [0, 0, 0, 0][k]]
  const [tx, ty] = rot(held.tip, held.angle)
  const [gx, gy] = rot(held.grip, held.angle)
  const away: [number, number] = atMouth ? [0, 0] : [3, 9]
  const anchor: [number, number] = [mouth[0] - tx + away[0], mouth[1] - ty + away[1]]
  f.right = { x: anchor[0] + gx, y: anchor[1] + gy, item: p.lunch.mouthHand, itemAngle: held.angle, ox: -gx, oy: -gy, bendIn: true }
  f.left = { x: 72, y: 116, item: p.lunch.otherHand, itemAngle: 0, ox: 4, oy: -4 }
  f.tail = [6, -6, 8, -4][k]
  if (held.drink) f.fx.push({ kind: 'steam', x: 66, y: 100, t: k })
  else f.fx.push({ kind: 'sparkle', x: 118, y: 64, s: 3.5 })
  return f
}

function off(p: Persona, k: number): Figure {
  const f = baseFigure()
  f.eyes = 'happy'
  f.mouth = 'grin'
  f.blush = 1
  f.lift = [0, 5, 9, 4][k]
  f.bob = [1.5, -0.5, -1, 0][k]
  const wave = [0, -3, -5, -2][k]
  f.left = { x: 50, y: 80 + wave }
  f.right = { x: 118, y: 80 + wave, item: p.offProp, itemAngle: 10, oy: -8 }
  f.stepL = [0, 2, 3, 1][k]
  f.stepR = [0, 2, 3, 1][k]
  f.tail = [10, -12, 14, -8][k]
  f.hairSwing = [0, 4, 6, 2][k]
  f.ear = [0, 8, 12, 4][k]
  f.fx.push({ kind: 'confetti', t: k })
  return f
}

function overtime(p: Persona, k: number): Figure {
  const f = baseFigure()
  f.scene = 'night'
  f.eyes = k === 2 ? 'tired' : 'strain'
  f.mouth = k === 2 ? 'flat' : 'grit'
  f.brows = 'worried'
  f.blush = 0.2
  f.bob = [2.5, 3.5, 4.5, 3][k]
  f.lean = [0, 1.5, -1, 0.5][k]
  f.headTilt = [-5, -3, -8, -6][k]
  f.headDy = [1, 2, 3, 1.5][k]
  const up = [0, 1.5, 0, 2][k]
  f.left = { x: 73, y: 119 - up }
  f.right = { x: 95, y: 119 - (1.5 - up) }
  f.keyLit = k + 4
  f.fx.push({ kind: 'gloom', t: k }, { kind: 'sweat', x: 118, y: 52 + k * 2.5, s: 1.1 }, { kind: 'sweat', x: 50, y: 58 + ((k + 2) % 4) * 2, s: 0.8 })
  if (p.species === 'human' && k === 2) f.fx.push({ kind: 'tear', t: k })
  return f
}

function restday(p: Persona, k: number): Figure {
  const f = baseFigure()
  f.scene = 'cushion'
  f.legs = 'sit'
  f.eyes = 'sleep'
  f.mouth = 'sleep'
  f.brows = 'none'
  f.blush = 0.9
  f.bob = 10 + [0, 0.8, 1.4, 0.6][k]
  f.headTilt = [8, 9, 10, 9][k]
  f.headDy = 1
  const hug = p.restHug
  if (hug === 'book') {
    f.left = { x: 74, y: 120, item: 'book', ox: 10, oy: 0, behind: true }
    f.right = { x: 96, y: 120 }
  } else {
    f.left = { x: 70, y: 118, item: 'pillow', ox: 14, oy: 0, behind: true }
    f.right = { x: 98, y: 118 }
  }
  f.tail = [0, 2, 3, 1][k]
  f.fx.push({ kind: 'zzz', t: k })
  if (p.species === 'dog' || p.id === 'cat') f.fx.push({ kind: 'bubble', r: [4, 5.5, 7, 5][k] })
  return f
}

function poke(p: Persona, k: number): Figure {
  const f = baseFigure()
  f.eyes = p.id === 'anime_girl' ? 'star' : 'wide'
  f.mouth = 'o'
  f.brows = p.id === 'maid' ? 'angry' : 'up'
  f.blush = 1
  f.lift = [4, 7, 2, 5][k]
  f.lean = [-5, 4, -3, 2][k]
  f.headTilt = [-4, 5, -3, 3][k]
  f.left = { x: 48, y: 104 + [0, -4, 2, -2][k] }
  f.right = { x: 120, y: 104 + [0, -2, 2, -4][k] }
  f.stepL = [2, 4, 0, 3][k]
  f.stepR = [0, 3, 1, 2][k]
  f.ear = [18, 10, 16, 12][k]
  f.tail = [20, -14, 16, -10][k]
  f.hairSwing = [5, -5, 4, -3][k]
  f.fx.push({ kind: 'exclaim', t: k % 2 ? 2 : 0 }, { kind: 'shock', t: k })
  if (p.id === 'maid') f.mouth = 'grit'
  return f
}

function talk(p: Persona, k: number): Figure {
  const f = baseFigure()
  f.mouth = k % 2 === 0 ? 'talk' : 'smile'
  f.eyes = k === 3 ? 'happy' : 'open'
  f.blush = 0.9
  f.bob = [0, 1, 0, 0.5][k]
  f.headTilt = [-3, -1, -4, -2][k]
  f.left = { x: 64, y: 122 }
  f.right = { x: 112, y: 80 + [0, -3, -1, -4][k] }
  if (p.id === 'maid') f.left = { x: 76, y: 116 }
  f.tail = [6, -6, 4, -4][k]
  f.hairSwing = [1, -1, 2, -1][k]
  f.fx.push({ kind: 'speech', t: k })
  if (k % 2 === 1) f.fx.push({ kind: 'note', x: 42, y: 40 - k, s: 1 })
  return f
}

function walk(p: Persona, k: number): Figure {
  const f = baseFigure()
  f.faceDx = 6
  f.feetRight = true
  f.lean = 3
  f.eyes = 'open'
  f.mouth = k % 2 ? 'smile' : 'grin'
  f.blush = 0.8
  const stepL = [0, 6, 0, 1][k]
  const stepR = [0, 1, 0, 6][k]
  f.stepL = k === 0 ? 0 : stepL
  f.stepR = k === 0 ? 0 : stepR
  f.bob = [0, -1.5, 0.8, -1.5][k]
  f.lift = [0, 1, 0, 1][k]
  const swing = [0, 5, 0, -5][k]
  f.left = { x: 64 - swing * 0.4, y: 122 - Math.abs(swing) * 0.2 + swing * 0.3 }
  f.right = { x: 104 + swing * 0.4, y: 122 - Math.abs(swing) * 0.2 - swing * 0.3 }
  f.tail = [8, -10, 8, -10][k]
  f.hairSwing = [0, -3, 0, -3][k]
  f.ear = [0, 6, 0, 6][k]
  void p
  return f
}

export function figureFor(p: Persona, pose: ArtPose, frame: number): Figure {
  switch (pose) {
    case 'idle':
      return idle(p, frame)
    case 'working':
      return working(p, frame)
    case 'lunch':
      return lunch(p, frame)
    case 'off':
      return off(p, frame)
    case 'overtime':
      return overtime(p, frame)
    case 'restday':
      return restday(p, frame)
    case 'poke':
      return poke(p, frame)
    case 'talk':
      return talk(p, frame)
    case 'walk':
      return walk(p, frame)
  }
}
