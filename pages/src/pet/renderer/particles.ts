// Emoji particles around the pet: a slow ambient trickle per pose, a spark per key press
// while typing, and short bursts for pokes, combos, landings and pose changes. Pure: the
// random source is passed in and drawing goes through a small sink.
import type { PetPose } from './petMotion'

export interface ParticleGlyphs {
  /** Glyphs per pose and "combo"; a pose without its own set uses "idle". */
  sets: Partial<Record<PetPose | 'combo', readonly string[]>>
  /** Fill colour of the glyphs ("#rrggbb"). */
  accent: string
}

export type BurstKind = 'combo' | 'poke' | 'land' | 'transition'

export interface Particle {
  glyph: string
  x: number
  y: number
  vx: number
  vy: number
  age: number
  life: number
  size: number
  rot: number
  spin: number
}

export const AMBIENT_INTERVALS: Record<PetPose, number> = {
  overtime: 0.48, off: 0.65, working: 1.9, lunch: 1.1, restday: 1.3, talk: 0.78, idle: 4.2, poke: 4.2,
}

export function ambientInterval(pose: PetPose, typingEnergy: number, compact: boolean): number {
  const base = pose === 'working' && typingEnergy > 0.25 ? 0.65 : AMBIENT_INTERVALS[pose] ?? 4.2
  return compact ? base * 1.15 : base
}

const FALLBACK_IDLE = ['✨', '✦']

export class ParticleSystem {
  readonly particles: Particle[] = []
  private cooldown = 0.6

  constructor(
    private readonly random: () => number,
    public compact = false,
  ) {}

  get maxAlive(): number {
    return this.compact ? 5 : 10
  }

  clear(): void {
    this.particles.length = 0
  }

  private glyphsFor(glyphs: ParticleGlyphs, key: PetPose | 'combo'): readonly string[] {
    const set = glyphs.sets[key]
    if (set && set.length > 0) return set
    const idle = glyphs.sets.idle
    return idle && idle.length > 0 ? idle : FALLBACK_IDLE
  }

  /** One particle of the pose's set, placed by pose; none when the screen is already busy. */
  spawn(pose: PetPose, glyphs: ParticleGlyphs, width: number, height: number): boolean {
    if (this.particles.length >= this.maxAlive) return false
    const r = this.random
    const set = this.glyphsFor(glyphs, pose)
    const glyph = set[Math.min(set.length - 1, Math.floor(r() * set.length))]
    const p: Particle = {
      glyph,
      x: width * (0.26 + 0.48 * r()),
      y: height * (0.28 + 0.24 * r()),
      vx: (r() - 0.5) * 18,
      vy: -20 - 14 * r(),
      age: 0,
      life: 1.05 + 0.35 * r(),
      size: (this.compact ? 9 : 11) + 2.5 * r(),
      rot: (r() - 0.5) * 0.3,
      spin: (r() - 0.5) * 0.9,
    }
    if (pose === 'restday') {
      p.x = width * (0.58 + 0.16 * r())
      p.vx = 9 + 6 * r()
      p.vy = -15 - 8 * r()
      p.life = 1.6
    } else if (pose === 'overtime') {
      p.y = height * (0.56 + 0.2 * r())
      p.vy = -34 - 18 * r()
    } else if (pose === 'lunch') {
      p.y = height * (0.44 + 0.18 * r())
    }
    this.particles.push(p)
    return true
  }

  burst(kind: BurstKind, glyphs: ParticleGlyphs, width: number, height: number): void {
    const r = this.random
    const set =
      kind === 'combo' ? this.glyphsFor(glyphs, 'combo')
        : kind === 'poke' ? this.glyphsFor(glyphs, 'poke')
          : kind === 'land' ? ['✨', '✦'] : ['✦', '✨']
    const count = kind === 'combo' ? 7 : kind === 'poke' ? 4 : 3
    for (let i = 0; i < count; i++) {
      const angle = -0.18 * Math.PI - 0.64 * Math.PI * r()
      const speed = (kind === 'combo' ? 58 : 38) + 26 * r()
      this.particles.push({
        glyph: set[i % set.length],
        x: width * (0.36 + 0.28 * r()),
        y: kind === 'land' ? 0.84 * height : height * (0.32 + 0.22 * r()),
        vx: Math.cos(angle) * speed,
        vy: Math.sin(angle) * speed + (kind === 'land' ? -10 : -14),
        age: 0,
        life: 0.68 + 0.38 * r(),
        size: (this.compact ? 9 : 11.5) + 2.5 * r(),
        rot: (r() - 0.5) * 0.45,
        spin: (r() - 0.5) * 2,
      })
    }
  }

  /** Ambient emission and motion for one frame. */
  update(dt: number, pose: PetPose, typingEnergy: number, glyphs: ParticleGlyphs, width: number, height: number): void {
    this.cooldown -= dt
    if (this.cooldown <= 0) {
      this.cooldown = ambientInterval(pose, typingEnergy, this.compact)
      if (pose !== 'poke') this.spawn(pose, glyphs, width, height)
    }
    let kept = 0
    for (const p of this.particles) {
      p.age += dt
      if (p.age >= p.life) continue
      p.x += p.vx * dt
      p.y += p.vy * dt
      p.vx *= 0.96
      p.rot += p.spin * dt
      this.particles[kept++] = p
    }
    this.particles.length = kept
  }
}

/** Fade in over the first fifth, then out; never fully opaque. */
export function particleOpacity(p: Particle): number {
  const q = p.age / p.life
  const o = q < 0.2 ? q / 0.2 : 1 - (q - 0.2) / 0.8
  return Math.max(0, Math.min(0.92, o))
}

/** Pops up over the first quarter, then shrinks slowly. */
export function particleScale(p: Particle): number {
  const q = p.age / p.life
  return q < 0.25 ? 0.65 + (0.45 * q) / 0.25 : 1.1 - 0.25 * q
}
