import { describe, expect, it } from 'vitest'
import {
  BURSTS,
  CAPTIONS,
  RunClock,
  SHOCK_RINGS,
  TITLE,
  activeRings,
  dueBursts,
  ringLook,
  stateAt,
} from '../../../src/control-center/awakening/timeline'

const caption = (t: number) => CAPTIONS[stateAt(t).captionIndex].tag

describe('stateAt', () => {
  // [t, title characters, caret, caption tag, unlocked, presented, blessing]
  const table: [number, number, boolean, string, number, number, number][] = [
    [0, 0, true, '砚川契约缔结', 0, -1, 0],
    [0.08, 1, true, '砚川契约缔结', 0, -1, 0],
    [1.58, 10, true, '砚川契约缔结', 0, -1, 0],
    [1.78, 11, true, '砚川契约缔结', 0, -1, 0],
    [2.2999, 13, true, '砚川契约缔结', 0, -1, 0],
    [2.3, 14, false, '砚川契约缔结', 0, -1, 0],
    [3.0999, 14, false, '砚川契约缔结', 0, -1, 0],
    [3.1, 14, false, '因果律接管中', 0, -1, 0],
    [5.04, 14, false, '法则 01 · 秒薪算力', 1, 0, 0],
    [6.62, 14, false, '法则 01 · 秒薪算力', 1, 0, 0],
    [6.66, 14, false, '法则 01 · 秒薪算力', 1, -1, 0],
    [13.56, 14, false, '法则 05 · 维权护盾', 5, 4, 0],
    [13.679, 14, false, '法则 05 · 维权护盾', 5, -1, 0],
    [13.68, 14, false, '全方位护航开启', 5, -1, 1],
    [16.9, 14, false, '砚川觉醒完成', 5, -1, 2],
    [17.05, 14, false, '砚川觉醒完成', 5, -1, 2],
    [60, 14, false, '砚川觉醒完成', 5, -1, 2],
  ]
  it.each(table)('at %s s', (t, count, caret, tag, unlocked, presented, blessing) => {
    const s = stateAt(t)
    expect(s.titleCount).toBe(count)
    expect(s.caret).toBe(caret)
    expect(s.titleComplete).toBe(!caret)
    expect(caption(t)).toBe(tag)
    expect(s.unlocked).toBe(unlocked)
    expect(s.presented).toBe(presented)
    expect(s.blessing).toBe(blessing)
  })

  it('types the greeting and then the product name, its four characters on the first four beats', () => {
    expect(TITLE.map((c) => c.char).join('')).toBe('叮！检测到宿主，激活砚川工伴')
    expect(TITLE.slice(-4).map((c) => [c.at, c.accent])).toEqual([
      [1.78, 'supreme'],
      [1.94, 'supreme'],
      [2.12, 'supreme'],
      [2.3, 'supreme'],
    ])
  })

  it('keeps the last caption after the run', () => {
    expect(CAPTIONS[stateAt(1000).captionIndex].text).toBe('「 祝宿主：日进斗金，准点下班！ 」')
  })
})

describe('bursts', () => {
  it('fire once per run, each when its time has passed, and again after a replay', () => {
    const fired = new Set<string>()
    const seen: string[] = []
    for (let t = 0; t <= 20; t += 0.016) seen.push(...dueBursts(t, fired).map((b) => b.name))
    expect(seen).toEqual(BURSTS.map((b) => b.name))
    expect(dueBursts(25, fired)).toEqual([])
    // A replay clears the set; one long step fires everything that is due, once.
    fired.clear()
    expect(dueBursts(1.8, fired).map((b) => b.name)).toEqual(['ding', 'title'])
    expect(dueBursts(1.8, fired)).toEqual([])
  })

  it('puts the card bursts at the cards, 28 particles each', () => {
    expect(BURSTS.filter((b) => b.count === 28).map((b) => [b.name, b.at, b.x, b.y])).toEqual([
      ['salary', 5.04, 0.18, 0.62],
      ['attendance', 6.7, 0.34, 0.62],
      ['ai', 8.11, 0.5, 0.62],
      ['jobs', 9.75, 0.66, 0.62],
      ['law', 11.76, 0.82, 0.62],
    ])
  })
})

describe('shock rings', () => {
  const gold = SHOCK_RINGS[0]
  // On an 800 × 600 layer: radius 600 × (0.1 + (1 − (1 − r)³) × 0.49).
  it.each([
    [0, 60, 0.82, 3.2],
    [0.5, 600 * (0.1 + 0.875 * 0.49), 0.41, 3.2 * 0.775],
    [1, 600 * 0.59, 0, 3.2 * 0.55],
  ])('at progress %s', (r, radius, opacity, width) => {
    const look = ringLook(gold, r, 800, 600)
    expect(look.radius).toBeCloseTo(radius, 6)
    expect(look.opacity).toBeCloseTo(opacity, 6)
    expect(look.width).toBeCloseTo(width, 6)
  })

  it('shows each ring only during its own span', () => {
    expect(activeRings(0.05)).toEqual([])
    expect(activeRings(0.06).map((a) => a.ring.colour)).toEqual(['#facc15'])
    expect(activeRings(1.3)).toEqual([])
    expect(activeRings(1.5).map((a) => a.ring.colour)).toEqual(['#38bdf8'])
    expect(activeRings(16.9 + 1.45).map((a) => a.ring.colour)).toEqual(['#4ade80'])
    expect(activeRings(16.9 + 1.46)).toEqual([])
  })
})

describe('RunClock', () => {
  it('clamps each step to 0.001..0.05 s', () => {
    const c = new RunClock()
    expect(c.frame(1000)).toBe(0.001)
    expect(c.frame(1016)).toBeCloseTo(0.016, 9)
    expect(c.frame(1016)).toBe(0.001)
    expect(c.frame(1516)).toBe(0.05)
    expect(c.t).toBeCloseTo(0.001 + 0.016 + 0.001 + 0.05, 9)
  })

  it('does not count a 10 s hidden span', () => {
    const c = new RunClock()
    let now = 0
    for (let i = 0; i < 60; i++) c.frame((now += 16))
    const before = c.t
    c.pause()
    now += 10_000
    c.frame(now)
    expect(c.t - before).toBeCloseTo(0.001, 9)
    c.frame((now += 16))
    expect(c.t - before).toBeCloseTo(0.017, 9)
  })

  it('restarts from 0', () => {
    const c = new RunClock()
    c.frame(0)
    c.frame(40)
    c.reset()
    expect(c.t).toBe(0)
    expect(c.frame(5000)).toBe(0.001)
  })
})
