// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest'
import { CALM_FPS, PetRenderer, type RendererConfig } from '../../../src/pet/renderer/PetRenderer'
import { resolvePose, type CustomSkinPackage } from '../../../src/pet/skins'
import { FakeEnv, flush } from './fakeRendererEnv'

let renderers: PetRenderer[] = []
afterEach(() => {
  renderers.forEach((r) => r.dispose())
  renderers = []
})

function make(env: FakeEnv, opts: Omit<RendererConfig, 'width' | 'height' | 'deps'> = {}) {
  const stage = document.createElement('div')
  document.body.appendChild(stage)
  const r = PetRenderer.create(stage, { width: 140, height: 140, ...opts, deps: env.deps() })
  renderers.push(r)
  return { r, stage }
}

describe('PetRenderer', () => {
  it('draws on one pointer-transparent canvas, the backing store capped at twice the size', async () => {
    for (const [ratio, side] of [[1, 140], [2, 280], [3, 280]] as const) {
      const env = new FakeEnv()
      env.ratio = ratio
      const { r, stage } = make(env)
      const canvases = [...stage.querySelectorAll('canvas')]
      expect(canvases.map((c) => c.dataset.layer)).toEqual(['pet'])
      expect(canvases.every((c) => c.style.pointerEvents === 'none' && c.width === side && c.height === side)).toBe(true)
      expect(r.stats.backing).toEqual({ width: side, height: side })
    }
  })

  it('draws the current pose at 30 frames a second while typing, from sheets scaled to their drawn size', async () => {
    const env = new FakeEnv()
    const { r } = make(env)
    r.setSprite(resolvePose('shiba', 'working'))
    await flush()
    for (let k = 0; k < 7; k++) {
      r.pushTypingPulse(0.8)
      await env.run(1000 / 7)
    }
    const frames = r.stats.frames
    for (let k = 0; k < 7; k++) {
      r.pushTypingPulse(0.8)
      await env.run(1000 / 7)
    }
    expect(r.stats.frames - frames).toBeGreaterThanOrEqual(29)
    expect(r.stats.frames - frames).toBeLessThanOrEqual(31)
    expect(r.stats.fps).toBe(30)
    // 0.82 × 1.1 of the stage, per sheet cell: 126 px at ratio 1.
    const sheetLoad = env.loads.find((l) => l.url.endsWith('working_sheet.webp'))!
    expect([sheetLoad.width, sheetLoad.height]).toEqual([252, 252])
    expect(r.stats.lastMode).toBe('pieces')
    expect(env.body.count('drawImage')).toBeGreaterThan(0)
  })

  it('runs calm moments at the calm rate, sleeping between slots, and is lively again at once on a poke, a hover or a drag', async () => {
    const env = new FakeEnv()
    const { r } = make(env)
    r.setSprite(resolvePose('shiba', 'idle'))
    await env.run(2000)
    let frames = r.stats.frames
    env.requested = 0
    const t0 = env.time
    await env.run(5000)
    const drawn = r.stats.frames - frames
    // Breathing at 12 a second, and the page is not asked for a frame on every refresh meanwhile.
    expect(r.stats.fps).toBe(CALM_FPS)
    expect(drawn).toBeGreaterThanOrEqual(5 * CALM_FPS - 2)
    expect(drawn).toBeLessThanOrEqual(5 * CALM_FPS + 2)
    expect(env.requested).toBeLessThan(drawn * 2 + 2)
    // Motion keeps wall-clock time at the calm rate (its slots are longer than one motion step).
    expect(r.lastMotion).not.toBeNull()
    expect(env.time - t0).toBeGreaterThanOrEqual(5000)
    for (const act of [() => r.triggerPoke(env.time), () => r.setHovered(true), () => r.setDragging(true, 30)]) {
      await env.run(3000)
      r.setHovered(false)
      r.setDragging(false)
      await env.run(4000)
      expect(r.stats.fps).toBe(CALM_FPS)
      act()
      frames = r.stats.frames
      await env.run(1000 / 30 + 1)
      expect(r.stats.frames - frames).toBeGreaterThanOrEqual(1)
      await env.run(500)
      expect(r.stats.fps).toBe(30)
    }
  })

  it('draws nothing new when the pet has not visibly moved', async () => {
    const env = new FakeEnv()
    const { r } = make(env, { particlesEnabled: false })
    r.setSprite(resolvePose('shiba', 'restday'))
    r.setAllowInPlaceWalk(false)
    await env.run(8000)
    const { frames, skippedFrames } = r.stats
    const clears = env.body.count('clearRect')
    await env.run(10000)
    // The rest-day doze is slow: some slots show no change and leave the canvas alone.
    const skipped = r.stats.skippedFrames - skippedFrames
    expect(skipped).toBeGreaterThan(0)
    expect(env.body.count('clearRect') - clears).toBe(r.stats.frames - frames - skipped)
  })

  it('requests no frame while paused or hidden and starts a fresh time base after', async () => {
    const env = new FakeEnv()
    const { r } = make(env)
    r.setSprite(resolvePose('shiba', 'idle'))
    await env.run(500)
    r.setPaused(true)
    const frames = r.stats.frames
    env.requested = 0
    await env.run(2000)
    expect(env.requested).toBe(0)
    expect(r.stats.frames).toBe(frames)
    r.setPaused(false)
    await env.run(200)
    expect(r.stats.frames).toBeGreaterThan(frames)
    env.setHidden(true)
    const hiddenFrames = r.stats.frames
    env.requested = 0
    await env.run(1000)
    expect(env.requested).toBe(0)
    expect(r.stats.frames).toBe(hiddenFrames)
    env.setHidden(false)
    await env.run(200)
    expect(r.stats.frames).toBeGreaterThan(hiddenFrames)
  })

  it('resizes backing stores and reloads textures at the new size when the pixel ratio changes', async () => {
    const env = new FakeEnv()
    const { r, stage } = make(env)
    r.setSprite(resolvePose('shiba', 'idle'))
    await env.run(100)
    const first = [...env.textures]
    env.setRatio(2)
    await env.run(100)
    expect([...stage.querySelectorAll('canvas')].every((c) => c.width === 280)).toBe(true)
    expect(first.every((t) => t.closed)).toBe(true)
    expect(env.loads.some((l) => l.url.endsWith('idle.webp') && l.width === 253)).toBe(true)
  })

  it('never hands the canvas a non-finite number, whatever it is fed', async () => {
    const env = new FakeEnv()
    const { r } = make(env)
    r.setSprite(resolvePose('cat', 'working'))
    await env.run(200)
    r.setGaze(NaN, Infinity)
    r.pushTypingPulse(NaN)
    r.pushTypingPulse('loud')
    r.setDragging(true, NaN)
    r.triggerPoke(NaN)
    r.resize(NaN, -5)
    await env.run(500)
    r.setDragging(false)
    await env.run(500)
    expect(env.contexts.flatMap((c) => c.nonFinite)).toEqual([])
    expect(r.stats.frames).toBeGreaterThan(20)
  })

  it('with particles off draws no glyph, bursts included', async () => {
    const env = new FakeEnv()
    const { r } = make(env, { particlesEnabled: false })
    r.setSprite(resolvePose('shiba', 'overtime'))
    await env.run(100)
    for (let i = 0; i < 4; i++) r.triggerPoke(i * 100)
    r.setDragging(true, 20)
    r.setDragging(false)
    r.setSprite(resolvePose('shiba', 'off'))
    for (let i = 0; i < 20; i++) r.pushTypingPulse(1)
    await env.run(3000)
    expect(env.glyphs).toEqual([])
    r.setParticlesEnabled(true)
    r.triggerPoke(9000)
    await env.run(100)
    expect(env.glyphs.length).toBeGreaterThan(0)
  })

  it('moves down the picture chain through the skins loader when a custom picture never loads, and says so by the manifest name', async () => {
    const env = new FakeEnv()
    const pkg: CustomSkinPackage = { id: 'mine', manifest: { name: '我的', states: { idle: { file: 'art/Pose A.png' } } }, assets: { 'art/Pose A.png': '/custom/a.png' } }
    const problems: string[] = []
    const { r } = make(env, { onPictureProblem: (text) => problems.push(text), customSkins: () => [pkg] })
    env.broken.add('/custom/a.png')
    r.setSprite(resolvePose('mine', 'idle', [pkg]))
    await env.run(300)
    expect(env.loads.map((l) => l.url)).toEqual(['/custom/a.png', '/skins/shiba/idle.webp'])
    expect(env.body.count('drawImage')).toBeGreaterThan(0)
    expect(problems).toEqual(['皮肤「我的」的图片 art/Pose A.png 无法显示'])
    // The failed picture is not fetched again for every frame.
    await env.run(1000)
    expect(env.loads).toHaveLength(2)
  })

  it('keeps the textures in use while many others pass through the cache', async () => {
    const env = new FakeEnv()
    const { r } = make(env)
    const current = resolvePose('shiba', 'idle')
    r.setSprite(current)
    await env.run(100)
    const inUse = env.textures.filter((t) => [current.picture, current.sheet!.url, current.walkSheet!.url].includes(t.url))
    expect(inUse).toHaveLength(3)
    // Sixty other pictures come and go: each is the sprite briefly, then the first comes back.
    for (let i = 0; i < 60; i++) {
      r.setSprite({ ...current, key: `k${i}`, pictures: [{ file: `${i}`, url: `/other/${i}.png`, builtin: false }], sheet: null, walkSheet: null })
      await flush()
    }
    r.setSprite(current)
    const loadsBefore = env.loads.length
    await env.run(100)
    expect(env.loads.length).toBe(loadsBefore)
    expect(r.stats.textures).toBeLessThanOrEqual(48)
  })

  it('removes its canvases and frees its textures on dispose', async () => {
    const env = new FakeEnv()
    const { r, stage } = make(env)
    r.setSprite(resolvePose('shiba', 'idle'))
    await env.run(100)
    r.dispose()
    expect(stage.querySelectorAll('canvas')).toHaveLength(0)
    expect(env.textures.every((t) => t.closed)).toBe(true)
    env.requested = 0
    await env.run(200)
    expect(env.requested).toBe(0)
  })
})
