// A stand-in for the browser under the renderer: frames on demand, a context that records
// every call and refuses non-finite numbers, pictures that load when the test says so.
import type { RendererDeps, Texture } from '../../../src/pet/renderer/PetRenderer'
import { FULL_MASK } from '../../../src/pet/renderer/warp'

export class RecordingContext {
  calls: { name: string; args: unknown[] }[] = []
  nonFinite: string[] = []
  fillStyle: unknown = ''
  globalAlpha = 1
  imageSmoothingEnabled = true
  imageSmoothingQuality = 'low'
  private record(name: string, args: unknown[]) {
    for (const a of args) if (typeof a === 'number' && !Number.isFinite(a)) this.nonFinite.push(`${name}(${args.join(', ')})`)
    this.calls.push({ name, args })
  }
  setTransform(...a: unknown[]) { this.record('setTransform', a) }
  drawImage(...a: unknown[]) { this.record('drawImage', a) }
  clearRect(...a: unknown[]) { this.record('clearRect', a) }
  beginPath() { this.record('beginPath', []) }
  arc(...a: unknown[]) { this.record('arc', a) }
  fill() { this.record('fill', []) }
  createRadialGradient(...a: unknown[]) {
    this.record('createRadialGradient', a)
    return { addColorStop: (...s: unknown[]) => this.record('addColorStop', s) }
  }
  count(name: string, image?: unknown) {
    return this.calls.filter((c) => c.name === name && (image === undefined || c.args[0] === image)).length
  }
}

export class FakeTexture implements Texture {
  closed = false
  masks = [FULL_MASK, FULL_MASK, FULL_MASK, FULL_MASK]
  image: CanvasImageSource
  constructor(readonly url: string, readonly width: number, readonly height: number) {
    this.image = { url } as unknown as CanvasImageSource
  }
  close() { this.closed = true }
}

export class FakeEnv {
  time = 0
  ratio = 1
  hidden = false
  frameCallbacks: (() => void)[] = []
  requested = 0
  ratioWatchers = new Set<() => void>()
  visibilityWatchers = new Set<() => void>()
  contexts: RecordingContext[] = []
  loads: { url: string; width: number; height: number; resolve: () => void; reject: () => void }[] = []
  textures: FakeTexture[] = []
  /** Urls that fail to load. */
  broken = new Set<string>()
  glyphs: string[] = []
  autoLoad = true

  deps(): Partial<RendererDeps> {
    return {
      requestFrame: (cb) => {
        this.requested++
        this.frameCallbacks.push(cb)
        return this.frameCallbacks.length
      },
      cancelFrame: () => { this.frameCallbacks = [] },
      now: () => this.time,
      random: () => 0.2,
      pixelRatio: () => this.ratio,
      watchPixelRatio: (cb) => { this.ratioWatchers.add(cb); return () => this.ratioWatchers.delete(cb) },
      documentHidden: () => this.hidden,
      watchVisibility: (cb) => { this.visibilityWatchers.add(cb); return () => this.visibilityWatchers.delete(cb) },
      createCanvas: () => document.createElement('canvas'),
      context: () => {
        const c = new RecordingContext()
        this.contexts.push(c)
        return c as unknown as CanvasRenderingContext2D
      },
      loadTexture: (url, width, height) => new Promise<Texture>((resolve, reject) => {
        const entry = {
          url, width, height,
          resolve: () => {
            const t = new FakeTexture(url, width, height)
            this.textures.push(t)
            resolve(t)
          },
          reject: () => reject(new Error('broken')),
        }
        this.loads.push(entry)
        if (this.autoLoad) (this.broken.has(url) ? entry.reject : entry.resolve)()
      }),
      glyph: (text) => {
        this.glyphs.push(text)
        return { width: 20, height: 20 } as unknown as CanvasImageSource
      },
    }
  }

  /** Runs the display for `ms` at 60 Hz. */
  async run(ms: number) {
    const end = this.time + ms
    while (this.time < end) {
      this.time += 1000 / 60
      const callbacks = this.frameCallbacks
      this.frameCallbacks = []
      callbacks.forEach((cb) => cb())
      await flush()
    }
  }

  setRatio(r: number) {
    this.ratio = r
    this.ratioWatchers.forEach((cb) => cb())
  }

  setHidden(h: boolean) {
    this.hidden = h
    this.visibilityWatchers.forEach((cb) => cb())
  }

  get body() { return this.contexts[1] }
  get effects() { return this.contexts[2] }
}

export async function flush() {
  for (let i = 0; i < 5; i++) await Promise.resolve()
}
