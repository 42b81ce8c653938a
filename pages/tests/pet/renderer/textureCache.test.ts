import { describe, expect, it } from 'vitest'
import { TextureCache } from '../../../src/pet/renderer/textureCache'

class Tex {
  closed = false
  constructor(readonly name: string) {}
  close() { this.closed = true }
}

describe('TextureCache', () => {
  it('evicts the least recently used entry and closes it', () => {
    const cache = new TextureCache<Tex>(3)
    const a = new Tex('a')
    cache.set('a', a)
    cache.set('b', new Tex('b'))
    cache.set('c', new Tex('c'))
    cache.get('a')
    cache.set('d', new Tex('d'))
    expect(cache.keys()).toEqual(['c', 'a', 'd'])
    expect(a.closed).toBe(false)
  })

  it('never evicts the three textures in use, however old', () => {
    const cache = new TextureCache<Tex>(48)
    const current = ['still', 'pose-sheet', 'walk-sheet'].map((k) => new Tex(k))
    current.forEach((t) => cache.set(t.name, t))
    cache.protect(['still', 'pose-sheet', 'walk-sheet'])
    const others: Tex[] = []
    for (let i = 0; i < 100; i++) {
      const t = new Tex(`other-${i}`)
      others.push(t)
      cache.set(t.name, t)
    }
    expect(cache.size).toBe(48)
    for (const t of current) {
      expect(cache.has(t.name)).toBe(true)
      expect(t.closed).toBe(false)
    }
    expect(others.filter((t) => t.closed)).toHaveLength(55)
    expect(cache.has('other-99')).toBe(true)
  })

  it('closes a replaced entry and everything on clear', () => {
    const cache = new TextureCache<Tex>(4)
    const first = new Tex('x')
    cache.set('x', first)
    cache.set('x', new Tex('x2'))
    expect(first.closed).toBe(true)
    const kept = cache.get('x')!
    cache.clear()
    expect(kept.closed).toBe(true)
    expect(cache.size).toBe(0)
  })
})
