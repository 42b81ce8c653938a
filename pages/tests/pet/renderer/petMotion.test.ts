import { describe, expect, it } from 'vitest'
import { Lcg, PET_POSES, PetMotion, type MotionInput, type PetPose } from '../../../src/pet/renderer/petMotion'

const base = (over: Partial<MotionInput> = {}): MotionInput => ({
  t: 0, dt: 1 / 30, pose: 'idle', hovered: false, dragging: false, dragVelX: 0, hasSheet: true,
  gazeX: 0, gazeY: 0, allowInPlaceWalk: false, forceInPlaceWalk: false, ...over,
})

describe('PetMotion pose terms', () => {
  // Each row stands the pose at an instant where its main wave peaks, so the expected values
  // are the table's amplitudes (s = 0.28 with a sheet, 0.78 without).
  const rows: { pose: PetPose; t: number; sheet: Record<string, number>; none: Record<string, number> }[] = [
    { pose: 'idle', t: Math.PI / 4.6, sheet: { scaleX: 1 + 0.02 * 0.28, scaleY: 1 - 0.022 * 0.28, breath: 1, hairWaveAmp: 0.01 }, none: { scaleX: 1 + 0.02 * 0.78, scaleY: 1 - 0.022 * 0.78, hairWaveAmp: 0.02 } },
    { pose: 'lunch', t: Math.PI / 8.4, sheet: { scaleX: 1 + 0.028 * 0.28, headNod: 0.045 * 0.28 }, none: { scaleY: 1 - 0.028 * 0.78, headNod: 0.045 * 0.78 } },
    { pose: 'off', t: 0.17 / 1.15, sheet: { offsetY: -0.058, breath: 0.55, hairWaveAmp: 0.014 }, none: { offsetY: -0.095, hairWaveAmp: 0.032 } },
    { pose: 'restday', t: Math.PI / 2.8, sheet: { breath: 1, scaleX: 1 + 0.036 * 0.28, offsetY: 0.01 * 0.28 }, none: { scaleY: 1 - 0.038 * 0.78, hairWaveAmp: 0.012 } },
    { pose: 'talk', t: Math.PI / 12, sheet: { offsetY: -0.014, scaleY: 1 + 0.024 * 0.28 }, none: { offsetY: -0.032, scaleX: 1 - 0.018 * 0.78 } },
    { pose: 'working', t: 1, sheet: { frameFpsMultiplier: 0.78, hairWaveAmp: 0.008 }, none: { hairWaveAmp: 0.018 } },
    { pose: 'overtime', t: 1, sheet: { frameFpsMultiplier: 1.1, hairWaveAmp: 0.014 }, none: { hairWaveAmp: 0.032 } },
  ]
  it.each(rows)('$pose with and without a sheet', ({ pose, t, sheet, none }) => {
    for (const [hasSheet, want] of [[true, sheet], [false, none]] as const) {
      // dt 0 would be clamped up; a tiny step leaves the state as at rest.
      const out = new PetMotion().step(base({ pose, t, dt: 0.001, hasSheet }))
      for (const [field, value] of Object.entries(want)) {
        expect(out[field as keyof typeof out], `${pose} ${hasSheet ? 'sheet' : 'no sheet'} ${field}`).toBeCloseTo(value, 6)
      }
    }
  })

  it('types harder: working gets faster frames and more hair with typing energy', () => {
    const m = new PetMotion()
    m.pushTypingPulse(1)
    expect(m.typingEnergy).toBeCloseTo(0.85)
    m.pushTypingPulse(1)
    expect(m.typingEnergy).toBe(1)
    const out = m.step(base({ pose: 'working', dt: 0.05 }))
    expect(m.typingEnergy).toBeCloseTo(1 - 0.36 * 0.05)
    expect(out.frameFpsMultiplier).toBeCloseTo(0.78 + 1.45 * m.typingEnergy)
  })

  it('pokes 2 s apart count 1, 2, 3 (rage); 2.5 s later starts again; the combo stops at 8', () => {
    const m = new PetMotion()
    expect([0, 2000, 4000, 6500].map((ms) => m.triggerPoke(ms))).toEqual([
      { combo: 1, isRage: false }, { combo: 2, isRage: false }, { combo: 3, isRage: true }, { combo: 1, isRage: false },
    ])
    for (let i = 1; i <= 12; i++) m.triggerPoke(6500 + i * 100)
    expect(m.pokeCombo).toBe(8)
    const rage = m.step(base({ pose: 'poke', dt: 0.01 }))
    expect(rage.isComboRage).toBe(true)
    expect(rage.frameFpsMultiplier).toBe(1.5)
  })
})

describe('PetMotion over time', () => {
  it('takes at most 0.05 s from a stalled frame', () => {
    const m = new PetMotion()
    m.triggerPoke(0)
    m.step(base({ pose: 'poke', dt: 3 }))
    expect(m.pokeAge).toBeCloseTo(0.05)
  })

  it('turns around without a zero-width frame', () => {
    const m = new PetMotion()
    let sawLeft = false
    for (let f = 0; f < 30 * 120; f++) {
      const out = m.step(base({ t: f / 30, allowInPlaceWalk: true }))
      expect(Math.abs(out.facing)).toBeGreaterThanOrEqual(0.08)
      if (out.facing < 0) sawLeft = true
    }
    expect(sawLeft).toBe(true)
  })

  it('keeps every output finite and inside its range, whatever the inputs', () => {
    const rng = new Lcg(7)
    const weird = [NaN, Infinity, -Infinity, 1e9, -1e9, 0]
    const bad: string[] = []
    for (const pose of PET_POSES) {
      for (const hasSheet of [true, false]) {
        const m = new PetMotion()
        for (let f = 0; f < 900; f++) {
          const r = rng.next()
          if (r < 0.05) m.triggerPoke(f * 100)
          if (r > 0.9) m.pushTypingPulse(rng.next() * 2)
          if (r > 0.97) m.bounce('land')
          const out = m.step(base({
            pose, hasSheet, t: f / 30,
            dt: f % 97 === 0 ? weird[f % weird.length] : 1 / 30,
            dragging: f % 300 > 200, dragVelX: (rng.next() - 0.5) * 400,
            hovered: f % 500 > 400,
            gazeX: f % 50 === 0 ? weird[f % weird.length] : rng.next() * 4 - 2, gazeY: rng.next() * 4 - 2,
            allowInPlaceWalk: true,
          }))
          for (const [k, v] of Object.entries(out)) if (typeof v === 'number' && !Number.isFinite(v)) bad.push(`${pose} ${f} ${k}=${v}`)
          const ranges: [keyof typeof out, number, number][] = [
            ['scaleX', 0.82, 1.2], ['scaleY', 0.82, 1.2], ['offsetX', -0.12, 0.12], ['offsetY', -0.18, 0.1], ['tilt', -0.26, 0.26],
            ['headNod', -0.1, 0.14], ['dragPendulum', -0.55, 0.55], ['lookX', -1, 1], ['breath', 0, 1], ['shadowScale', 0.62, 1.18],
          ]
          for (const [k, lo, hi] of ranges) {
            const v = out[k] as number
            if (!(v >= lo && v <= hi)) bad.push(`${pose} ${f} ${k}=${v}`)
          }
        }
      }
    }
    expect(bad).toEqual([])
  })

  it('swings while dragged, settles after, and lands with a squash', () => {
    const m = new PetMotion()
    let out = m.step(base())
    for (let f = 0; f < 60; f++) out = m.step(base({ t: f / 30, dragging: true, dragVelX: -40 }))
    expect(out.dragPendulum).toBeGreaterThan(0.4)
    expect(out.shadowAlpha).toBe(0.08)
    m.bounce('land')
    const landed = m.step(base({ t: 2.01 }))
    expect(landed.scaleX).toBeGreaterThan(1)
    for (let f = 0; f < 150; f++) out = m.step(base({ t: 2 + f / 30 }))
    expect(out.dragPendulum).toBe(0)
  })

  it('draws from the seeded generator: the first number of seed 1337', () => {
    // (1337 × 1664525 + 1013904223) mod 2^32 = 3239374148
    expect(new Lcg(1337).next()).toBeCloseTo(3239374148 / 4294967295, 12)
  })

  it('fidgets only when calm: typing energy cancels a running fidget', () => {
    const m = new PetMotion()
    let f = 0
    while (m.microAction === 'none' && f < 300) m.step(base({ t: f++ / 30 }))
    expect(m.microAction).not.toBe('none')
    expect(f / 30).toBeCloseTo(3.6, 0)
    m.pushTypingPulse(1)
    m.step(base({ t: f / 30 }))
    expect(m.microAction).toBe('none')
  })
})
