import { describe, expect, it } from 'vitest'
import { Lcg } from '../../../src/pet/renderer/petMotion'
import { ParticleSystem, ambientInterval, particleOpacity, particleScale, type ParticleGlyphs } from '../../../src/pet/renderer/particles'

const glyphs: ParticleGlyphs = {
  sets: { working: ['+¥', '🪙', '✦'], idle: ['✨', '✦'], poke: ['💗', '❗', '✨'], combo: ['💢', '💥', '❗'] },
  accent: '#f97316',
}
const rng = () => { const g = new Lcg(11); return () => g.next() }

describe('particles', () => {
  it.each([
    ['overtime', 0, false, 0.48], ['off', 0, false, 0.65], ['working', 0.3, false, 0.65], ['working', 0.2, false, 1.9],
    ['lunch', 0, false, 1.1], ['restday', 0, false, 1.3], ['talk', 0, false, 0.78], ['idle', 0, false, 4.2], ['idle', 0, true, 4.2 * 1.15],
  ] as const)('ambient interval of %s (energy %s, compact %s) is %s s', (pose, energy, compact, want) => {
    expect(ambientInterval(pose, energy, compact)).toBeCloseTo(want)
  })

  it('bursts the right count and glyph order', () => {
    const ps = new ParticleSystem(rng())
    ps.burst('combo', glyphs, 140, 140)
    expect(ps.particles.map((p) => p.glyph)).toEqual(['💢', '💥', '❗', '💢', '💥', '❗', '💢'])
    ps.clear()
    ps.burst('land', glyphs, 140, 140)
    expect(ps.particles.map((p) => p.glyph)).toEqual(['✨', '✦', '✨'])
    expect(ps.particles.every((p) => p.y === 0.84 * 140)).toBe(true)
  })

  it('caps live ambient particles at 10 (5 compact) and never spawns while poked', () => {
    for (const [compact, cap] of [[false, 10], [true, 5]] as const) {
      const ps = new ParticleSystem(rng(), compact)
      let most = 0
      for (let f = 0; f < 30 * 20; f++) {
        ps.update(1 / 30, 'overtime', 0, glyphs, 140, 140)
        for (let k = 0; k < 3; k++) ps.spawn('working', glyphs, 140, 140)
        most = Math.max(most, ps.particles.length)
      }
      expect(most).toBe(cap)
    }
    const poked = new ParticleSystem(rng())
    for (let f = 0; f < 300; f++) poked.update(1 / 30, 'poke', 0, glyphs, 140, 140)
    expect(poked.particles).toHaveLength(0)
  })

  it('falls back to the idle set, ages particles out and fades them', () => {
    const ps = new ParticleSystem(rng())
    ps.spawn('lunch', glyphs, 140, 140)
    const p = ps.particles[0]
    expect(glyphs.sets.idle).toContain(p.glyph)
    expect(particleOpacity({ ...p, age: 0 })).toBe(0)
    expect(particleOpacity({ ...p, age: p.life * 0.2 })).toBeCloseTo(0.92)
    expect(particleScale({ ...p, age: 0 })).toBeCloseTo(0.65)
    expect(particleScale({ ...p, age: p.life })).toBeCloseTo(0.85)
    for (let f = 0; f < 60; f++) ps.update(1 / 30, 'poke', 0, glyphs, 140, 140)
    expect(ps.particles).toHaveLength(0)
  })
})
