// A stand-in for the browser under the renderer: frames on demand, a context that records
// every call and refuses non-finite numbers, pictures that load when the test says so.
import type { RendererDeps, Texture } from '../../../src/pet/renderer/PetRenderer'
import { FULL_MASK } from '../../../src/pet/renderer/warp'

export class RecordingContext {
  constructor(readonly canvas: { width: number; height: number }) {}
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

interface FakeLoad {
  url: string
  width: number
  height: number
  resolve: () => void
  reject: () => void
}

/** A PNG header of side × side followed by the url, which the fake decoder reads back. */
function fakePicture(url: string, side: number): Uint8Array {
  const head = new Uint8Array(24)
  head.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52])
  new DataView(head.buffer).setUint32(16, side)
  new DataView(head.buffer).setUint32(20, side)
  const tail = new TextEncoder().encode(url)
  const out = new Uint8Array(24 + tail.length)
  out.set(head)
  out.set(tail, 24)
  return out
}

export class FakeEnv {
  time = 0
  ratio = 1
  hidden = false
  frameCallbacks: (() => void)[] = []
  timers: { at: number; cb: () => void }[] = []
  requested = 0
  ratioWatchers = new Set<() => void>()
  visibilityWatchers = new Set<() => void>()
  contexts: RecordingContext[] = []
  /** Each fetch; width and height are the size it was decoded at. */
  loads: FakeLoad[] = []
  /** The side of every fake picture. */
  pictureSide = 1024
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
      setTimer: (cb, ms) => {
        const timer = { at: this.time + ms, cb }
        this.timers.push(timer)
        return timer
      },
      clearTimer: (h) => { this.timers = this.timers.filter((t) => t !== h) },
      now: () => this.time,
      random: () => 0.2,
      pixelRatio: () => this.ratio,
      watchPixelRatio: (cb) => { this.ratioWatchers.add(cb); return () => this.ratioWatchers.delete(cb) },
      documentHidden: () => this.hidden,
      watchVisibility: (cb) => { this.visibilityWatchers.add(cb); return () => this.visibilityWatchers.delete(cb) },
      createCanvas: () => document.createElement('canvas'),
      context: (canvas) => {
        const c = new RecordingContext(canvas)
        this.contexts.push(c)
        return c as unknown as CanvasRenderingContext2D
      },
      decoder: {
        fetchBytes: (url) => new Promise<Uint8Array>((resolve, reject) => {
          const entry: FakeLoad = {
            url, width: 0, height: 0,
            resolve: () => resolve(fakePicture(url, this.pictureSide)),
            reject: () => reject(new Error('broken')),
          }
          this.loads.push(entry)
          if (this.autoLoad) (this.broken.has(url) ? entry.reject : entry.resolve)()
        }),
        decode: async (bytes, fit) => {
          const url = new TextDecoder().decode(bytes.subarray(24))
          const width = fit?.width ?? this.pictureSide
          const height = fit?.height ?? this.pictureSide
          const load = [...this.loads].reverse().find((l) => l.url === url)
          if (load) Object.assign(load, { width, height })
          const t = new FakeTexture(url, width, height)
          this.textures.push(t)
          return t
        },
      },
      cellMasks: () => [FULL_MASK, FULL_MASK, FULL_MASK, FULL_MASK],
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
      const refresh = this.time + 1000 / 60
      // Timers that fall before the refresh run first, at their own time.
      for (;;) {
        const due = this.timers.filter((t) => t.at <= refresh).sort((x, y) => x.at - y.at)[0]
        if (!due) break
        this.timers = this.timers.filter((t) => t !== due)
        this.time = Math.max(this.time, due.at)
        due.cb()
      }
      this.time = refresh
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

  /** Shadow, body and particles share the one canvas. */
  get body() { return this.contexts[0] }
}

export async function flush() {
  for (let i = 0; i < 5; i++) await Promise.resolve()
}
