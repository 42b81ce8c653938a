// The pet's procedural motion: breathing, sway, gaze, fidgets, hops, the pendulum while it is
// dragged and springy bounces. Pure: time, inputs and a seeded generator in, one pose of the
// body out, so every frame can be replayed in a test.

export type PetPose = 'idle' | 'working' | 'lunch' | 'off' | 'overtime' | 'restday' | 'poke' | 'talk'

export const PET_POSES: readonly PetPose[] = ['idle', 'working', 'lunch', 'off', 'overtime', 'restday', 'poke', 'talk']

export type MicroAction = 'none' | 'tilt' | 'hop' | 'stretch' | 'glance'

export interface MotionInput {
  /** Seconds since the frame loop started. */
  t: number
  /** Seconds since the previous frame (the loop clamps it to 0.001…0.05). */
  dt: number
  pose: PetPose
  hovered: boolean
  dragging: boolean
  dragVelX: number
  /** A sprite sheet is loaded for what is drawn: procedural amplitudes shrink. */
  hasSheet: boolean
  gazeX: number
  gazeY: number
  allowInPlaceWalk: boolean
  forceInPlaceWalk: boolean
}

export interface MotionOutput {
  scaleX: number
  scaleY: number
  /** Fractions of the stage. */
  offsetX: number
  offsetY: number
  /** Radians. */
  tilt: number
  breath: number
  hairWavePhase: number
  hairWaveAmp: number
  headNod: number
  lookX: number
  lookY: number
  facing: number
  dragPendulum: number
  isComboRage: boolean
  inPlaceWalking: boolean
  shadowScale: number
  shadowAlpha: number
  frameFpsMultiplier: number
}

export interface PokeResult {
  combo: number
  isRage: boolean
}

export const POKE_COMBO_WINDOW_MS = 2400
export const POKE_COMBO_MAX = 8
export const FACING_MIN = 0.08

const MICRO_DURATION: Record<Exclude<MicroAction, 'none'>, number> = { hop: 0.9, stretch: 1.5, glance: 2, tilt: 1.6 }

export const clamp = (v: number, lo: number, hi: number): number => (v < lo ? lo : v > hi ? hi : v)
const smoothstep = (a: number, b: number, x: number): number => {
  const t = clamp((x - a) / (b - a), 0, 1)
  return t * t * (3 - 2 * t)
}
export { smoothstep }

/** A finite number or the fallback: payloads from the bus may carry anything. */
export const finiteOr = (v: unknown, fallback: number): number => (typeof v === 'number' && Number.isFinite(v) ? v : fallback)

/** Typing pulse strength from a bus payload: absent or not finite is a medium key press. */
export function pulseIntensity(v: unknown): number {
  return clamp(finiteOr(v, 0.65), 0, 1)
}

/** Gaze component from a bus payload. */
export function gazeComponent(v: unknown): number {
  return clamp(finiteOr(v, 0), -1, 1)
}

/** The linear congruential generator the motion draws from; seeded so that runs repeat. */
export class Lcg {
  private state: number
  constructor(seed = 1337) {
    this.state = seed >>> 0
  }
  next(): number {
    // A 32-bit state times 1664525 stays below 2^53, so the double arithmetic is exact.
    this.state = (this.state * 1664525 + 1013904223) % 4294967296
    return this.state / 4294967295
  }
}

export class PetMotion {
  lookX = 0
  lookY = 0
  facing = 1
  dragPendulum = 0
  dragPendulumVel = 0
  bounceImpulse = 0
  bounceTime = 99
  pokeAge = 99
  pokeCombo = 0
  lastPokeMs = Number.NEGATIVE_INFINITY
  inPlaceWalking = false
  walkPhaseTimer = 3.2
  walkFacing = 1
  microAction: MicroAction = 'none'
  microElapsed = 0
  microDuration = 0
  nextMicroActionIn = 3.6
  glanceDir = -1
  typingEnergy = 0
  private readonly rng: Lcg

  constructor(seed = 1337) {
    this.rng = new Lcg(seed)
  }

  rand(): number {
    return this.rng.next()
  }

  pushTypingPulse(intensity: number): void {
    const i = pulseIntensity(intensity)
    this.typingEnergy = clamp(Math.max(this.typingEnergy + 0.45 * i, 0.85 * i), 0, 1)
  }

  /** A poke within 2.4 s of the previous one raises the combo (at most 8); rage from 3. */
  triggerPoke(nowMs: number): PokeResult {
    const at = finiteOr(nowMs, 0)
    const since = at - this.lastPokeMs
    this.pokeCombo = since >= 0 && since <= POKE_COMBO_WINDOW_MS ? Math.min(POKE_COMBO_MAX, this.pokeCombo + 1) : 1
    this.lastPokeMs = at
    this.pokeAge = 0
    return { combo: this.pokeCombo, isRage: this.pokeCombo >= 3 }
  }

  /** Hover greeting 0.45, state transition 0.55 (both at least), landing 0.95. */
  bounce(kind: 'hover' | 'transition' | 'land'): void {
    if (kind === 'land') this.bounceImpulse = 0.95
    else this.bounceImpulse = Math.max(this.bounceImpulse, kind === 'hover' ? 0.45 : 0.55)
    this.bounceTime = 0
  }

  step(input: MotionInput): MotionOutput {
    const t = finiteOr(input.t, 0)
    const dt = clamp(finiteOr(input.dt, 0.001), 0, 0.05)
    const { pose, hovered, dragging, hasSheet } = input
    const dragVelX = finiteOr(input.dragVelX, 0)
    const sh = (withSheet: number, without: number) => (hasSheet ? withSheet : without)
    const s = sh(0.28, 0.78)

    // 1. Typing energy fades.
    this.typingEnergy = Math.max(0, this.typingEnergy - 0.36 * dt)
    const r = this.typingEnergy

    // 2. Gaze.
    const gain = pose === 'restday' ? 0.12 : hovered ? 0.9 : 0.55
    const follow = Math.min(1, dt * 7.5)
    this.lookX += (gazeComponent(input.gazeX) * gain - this.lookX) * follow
    this.lookY += (gazeComponent(input.gazeY) * gain - this.lookY) * follow

    // 3. Walking in place.
    if (input.forceInPlaceWalk) {
      this.inPlaceWalking = true
      this.walkFacing = 1
    } else if (input.allowInPlaceWalk && !dragging && !hovered && pose === 'idle') {
      this.walkPhaseTimer -= dt
      if (this.walkPhaseTimer <= 0) {
        this.inPlaceWalking = !this.inPlaceWalking
        if (this.inPlaceWalking) {
          this.walkPhaseTimer = 4.5 + 2.7 * this.rand()
          this.walkFacing = this.rand() > 0.42 ? 1 : -1
        } else {
          this.walkPhaseTimer = 4 + 2.5 * this.rand()
          this.walkFacing = 1
        }
      }
    } else {
      this.inPlaceWalking = false
    }
    const walking = this.inPlaceWalking

    // 4. Fidgets, only when the pet is otherwise calm.
    const calm = !dragging && !walking && (pose === 'idle' || pose === 'working') && r < 0.2
    if (!calm) {
      this.microAction = 'none'
    } else if (this.microAction !== 'none') {
      this.microElapsed += dt
      if (this.microElapsed >= this.microDuration) {
        this.microAction = 'none'
        this.nextMicroActionIn = 3.8 + 4.2 * this.rand()
      }
    } else {
      this.nextMicroActionIn -= dt
      if (this.nextMicroActionIn <= 0) {
        const choices: Exclude<MicroAction, 'none'>[] = pose === 'idle' ? ['tilt', 'hop', 'stretch', 'glance'] : ['tilt', 'stretch']
        const kind = choices[Math.min(choices.length - 1, Math.floor(this.rand() * choices.length))]
        this.glanceDir = this.rand() < 0.5 ? -1 : 1
        this.microAction = kind
        this.microElapsed = 0
        this.microDuration = MICRO_DURATION[kind]
      }
    }
    const microP = this.microAction === 'none' ? 0 : clamp(this.microElapsed / this.microDuration, 0, 1)

    // 5. Facing: turning around flips across zero instead of passing through a zero-width frame.
    let facingTarget = 1
    if (walking) facingTarget = this.walkFacing
    else if (this.microAction === 'glance' && microP > 0.18 && microP < 0.82) facingTarget = this.glanceDir
    this.facing += (facingTarget - this.facing) * Math.min(1, dt * 10.5)
    if (Math.abs(this.facing) < FACING_MIN) this.facing = facingTarget < 0 ? -FACING_MIN : FACING_MIN

    // 6. Pendulum.
    if (dragging) {
      const target = clamp(-dragVelX * 0.018, -0.52, 0.52) + 0.08 * Math.sin(7.5 * t)
      this.dragPendulum += (target - this.dragPendulum) * Math.min(1, dt * 12)
      this.dragPendulumVel = 0
    } else {
      const acc = -64 * this.dragPendulum - 8.5 * this.dragPendulumVel
      this.dragPendulumVel += acc * dt
      this.dragPendulum += this.dragPendulumVel * dt
      if (Math.abs(this.dragPendulum) < 0.001 && Math.abs(this.dragPendulumVel) < 0.001) {
        this.dragPendulum = 0
        this.dragPendulumVel = 0
      }
    }

    // 7. Pose terms.
    let scaleX = 1
    let scaleY = 1
    let offsetX = 0
    let offsetY = 0
    let tilt = 0
    let breath = 0
    let hairPhase = 2.5 * t
    let hairAmp = sh(0.009, 0.016)
    let nod = 0
    let fpsMul = 1
    const rage = pose === 'poke' && this.pokeCombo >= 3
    switch (pose) {
      case 'idle': {
        const l = Math.sin(2.3 * t)
        breath = 0.5 + 0.5 * l
        scaleX = 1 + 0.02 * s * l
        scaleY = 1 - 0.022 * s * l
        tilt = 0.032 * s * Math.sin(1.25 * t)
        offsetY = 0.008 * s * Math.sin(2.3 * t - 0.6)
        hairPhase = 2.6 * t
        hairAmp = sh(0.01, 0.02)
        break
      }
      case 'working': {
        fpsMul = 0.78 + 1.45 * r
        const freq = 5.5 + 9.5 * r
        const amp = 0.4 + 0.6 * r
        const gate = r > 0.25 ? 1 : 0.55 + 0.45 * Math.max(0, Math.sin(0.9 * t))
        const b = Math.abs(Math.sin(freq * t)) * amp * gate
        const c = Math.sin((freq * t) / 2) * amp * gate
        breath = 0.4 + 0.4 * Math.sin(3 * t)
        scaleX = 1 + 0.024 * s * b
        scaleY = 1 - 0.026 * s * b
        offsetY = -0.016 * s * b
        tilt = 0.04 * s * c
        nod = 0.028 * s * b
        hairPhase = t * (3.2 + 4.5 * r)
        hairAmp = sh(0.008, 0.018) + r * sh(0.006, 0.016)
        break
      }
      case 'lunch': {
        const l = Math.sin(4.2 * t)
        const h = Math.sin(2.1 * t)
        breath = 0.5 + 0.5 * Math.sin(2.2 * t)
        scaleX = 1 + 0.028 * s * Math.max(0, l)
        scaleY = 1 - 0.028 * s * Math.max(0, l)
        nod = 0.045 * s * Math.max(0, l)
        tilt = 0.045 * s * h
        offsetY = -0.012 * s * Math.abs(h)
        hairPhase = 3 * t
        hairAmp = sh(0.01, 0.02)
        break
      }
      case 'off': {
        const q = (((1.15 * t) % 1) + 1) % 1
        let j = 0
        let u = 0
        if (q < 0.34) j = Math.sin((Math.PI * q) / 0.34)
        else if (q < 0.48) u = 0.6 * Math.sin((Math.PI * (q - 0.34)) / 0.14)
        else if (q < 0.8) j = 1.1 * Math.sin((Math.PI * (q - 0.48)) / 0.32)
        else u = Math.sin((Math.PI * (q - 0.8)) / 0.2)
        offsetY = -j * sh(0.058, 0.095)
        scaleX = 1 - 0.03 * s * j + 0.055 * s * u
        scaleY = 1 + 0.04 * s * j - 0.05 * s * u
        tilt = Math.sin(4 * t) * (0.04 + 0.04 * j) * s
        breath = 0.55
        hairPhase = 5.6 * t
        hairAmp = sh(0.014, 0.032)
        break
      }
      case 'overtime': {
        fpsMul = 1.1 + 1.15 * r
        const h = Math.sin((13 + 7 * r) * t)
        const u = 0.5 + 0.5 * Math.sin(3.2 * t)
        offsetX = h * sh(0.005, 0.011)
        offsetY = -Math.abs(Math.sin(7.2 * t)) * sh(0.01, 0.02)
        scaleX = 1 + 0.028 * s * u
        scaleY = 1 - 0.03 * s * u
        tilt = (0.03 + 0.04 * Math.sin(6 * t)) * s
        nod = (0.024 + 0.018 * Math.abs(h)) * s
        breath = u
        hairPhase = 7.5 * t
        hairAmp = sh(0.014, 0.032)
        break
      }
      case 'restday': {
        const h = Math.pow(0.5 + 0.5 * Math.sin(1.4 * t), 1.4)
        breath = h
        scaleX = 1 + 0.036 * s * h
        scaleY = 1 - 0.038 * s * h
        tilt = 0.018 * s * Math.sin(0.7 * t)
        offsetY = 0.01 * s * h
        hairPhase = 1.3 * t
        hairAmp = sh(0.006, 0.012)
        break
      }
      case 'poke': {
        const a = this.pokeAge
        fpsMul = rage ? 1.5 : 1.1
        const e = Math.exp(-a * (rage ? 2.4 : 3.4))
        const w = Math.sin(a * (rage ? 24 : 17)) * e
        const k = sh(0.55, 1)
        scaleX = 1 + w * (rage ? 0.14 : 0.095) * k
        scaleY = 1 - w * (rage ? 0.13 : 0.09) * k
        offsetY = -Math.abs(Math.sin(9 * a)) * e * (rage ? 0.065 : 0.038)
        tilt = Math.sin(a * (rage ? 26 : 18)) * e * (rage ? 0.11 : 0.075) * k
        hairPhase = 9 * t
        hairAmp = sh(0.016, 0.036) * e + 0.01
        break
      }
      case 'talk': {
        const l = Math.abs(Math.sin(6 * t))
        offsetY = -l * sh(0.014, 0.032)
        scaleX = 1 - 0.018 * s * l
        scaleY = 1 + 0.024 * s * l
        tilt = 0.05 * s * Math.sin(3 * t)
        nod = 0.03 * s * l
        breath = 0.5 + 0.5 * Math.sin(3.8 * t)
        hairPhase = 4.6 * t
        hairAmp = sh(0.012, 0.026)
        break
      }
    }

    // 8. Fidget overlay.
    if (this.microAction !== 'none') {
      const p = microP
      const h = Math.sin(Math.PI * p)
      if (this.microAction === 'tilt') {
        tilt += h * sh(0.055, 0.11) * this.glanceDir
        nod += 0.016 * h
      } else if (this.microAction === 'hop') {
        const u = Math.abs(Math.sin(2 * Math.PI * p))
        offsetY -= u * sh(0.048, 0.072)
        scaleY += u * sh(0.026, 0.055)
        scaleX -= u * sh(0.02, 0.042)
      } else if (this.microAction === 'stretch') {
        const u = Math.sin(Math.PI * p)
        scaleY += u * sh(0.042, 0.095)
        scaleX -= u * sh(0.026, 0.055)
        offsetY -= 0.016 * u
        breath = Math.max(breath, u)
      }
    }

    // 9. Stepping in place replaces the pose terms.
    if (walking && !dragging) {
      const w = sh(8.6, 9)
      const sw = Math.sin(w * t)
      const aw = Math.abs(sw)
      offsetY = -aw * sh(0.024, 0.048)
      offsetX = sw * sh(0.012, 0.022)
      scaleY = 1 + aw * sh(0.015, 0.036) - sh(0.006, 0.016)
      scaleX = 1 - aw * sh(0.012, 0.028) + sh(0.005, 0.012)
      tilt = sw * sh(0.026, 0.068)
      hairPhase = 6.8 * t
      hairAmp = sh(0.015, 0.034)
      nod = 0
      breath = 0
      fpsMul = 1
    }

    // 10. Springy bounce.
    if (this.bounceTime < 0.72 && this.bounceImpulse > 0.01) {
      this.bounceTime += dt
      const e = Math.exp(-6.8 * this.bounceTime) * this.bounceImpulse
      const h = Math.cos(19 * this.bounceTime) * e
      const k = sh(0.55, 0.9)
      scaleX += 0.1 * h * k
      scaleY -= 0.095 * h * k
      offsetY -= 0.032 * Math.max(0, -h)
    }

    // 11. Held in the air.
    if (dragging) {
      scaleX *= 0.95
      scaleY *= 1.06
      offsetY -= 0.04
      hairAmp = Math.max(hairAmp, 0.032)
    }
    this.pokeAge += dt

    // 12. Clamped output.
    scaleX = clamp(scaleX, 0.82, 1.2)
    scaleY = clamp(scaleY, 0.82, 1.2)
    offsetX = clamp(offsetX, -0.12, 0.12)
    offsetY = clamp(offsetY, -0.18, 0.1)
    const lift = clamp(-offsetY, 0, 0.16)
    return {
      scaleX,
      scaleY,
      offsetX,
      offsetY,
      tilt: clamp(tilt + this.lookX * sh(0.022, 0.045), -0.26, 0.26),
      breath: clamp(breath, 0, 1),
      hairWavePhase: hairPhase,
      hairWaveAmp: hairAmp,
      headNod: clamp(nod + this.lookY * sh(0.01, 0.02), -0.1, 0.14),
      lookX: this.lookX,
      lookY: this.lookY,
      facing: this.facing,
      dragPendulum: clamp(this.dragPendulum, -0.55, 0.55),
      isComboRage: rage,
      inPlaceWalking: walking,
      shadowScale: clamp((1 - 2.4 * lift) * (0.65 + 0.35 * scaleX), 0.62, 1.18),
      shadowAlpha: dragging ? 0.08 : clamp(0.28 - 1.15 * lift, 0.11, 0.32),
      frameFpsMultiplier: fpsMul,
    }
  }
}
