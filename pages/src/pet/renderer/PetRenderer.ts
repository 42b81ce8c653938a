// Draws the live pet on three stacked canvases (ground shadow, body, particles) with Canvas 2D.
// The views are composed in software here, so there is no GPU path: the body is cut into a
// few affine pieces of the warped mesh (see warp.ts). Frames come from requestAnimationFrame,
// capped at 30 a second, and none is requested while paused (boss key) or while the document
// is hidden. Pictures are decoded once, scaled to the size they are drawn at and closed when
// they leave the cache.
import { frameIndex, frameRect, particleSet, SheetClock, type ResolvedPose, type ResolvedSheet } from '../skins'
import { FrameClock, type FrameTick } from './frameClock'
import { ParticleSystem, particleOpacity, particleScale, type BurstKind, type ParticleGlyphs } from './particles'
import { PetMotion, clamp, finiteOr, gazeComponent, pulseIntensity, type MotionOutput, type PetPose, type PokeResult } from './petMotion'
import { SHADOW_RGB, shadowShape, shadowStops, type ShadowShape } from './shadow'
import { TextureCache } from './textureCache'
import { FULL_MASK, GRID_CELLS, drawPieces, drawSingle, planPieces, warpGrid, type CellMask } from './warp'

export const MAX_PIXEL_RATIO = 2
/** The frame is drawn 0.82 of the stage wide and may stretch to 1.2 of that. */
const DRAWN_SHARE = 0.82 * 1.1

/** A decoded picture at its drawn size, with which grid cells of each frame hold anything. */
export interface Texture {
  image: CanvasImageSource
  width: number
  height: number
  /** One mask per sheet cell (a still has one). */
  masks: CellMask[]
  close(): void
}

type Ctx2D = Pick<
  CanvasRenderingContext2D,
  | 'setTransform' | 'drawImage' | 'clearRect' | 'beginPath' | 'arc' | 'fill' | 'createRadialGradient'
  | 'fillStyle' | 'globalAlpha' | 'imageSmoothingEnabled' | 'imageSmoothingQuality'
>

export interface RendererDeps {
  requestFrame(cb: () => void): number
  cancelFrame(handle: number): void
  /** Monotonic milliseconds (performance.now). */
  now(): number
  random(): number
  pixelRatio(): number
  /** Calls back when the device pixel ratio changes; returns the unsubscribe. */
  watchPixelRatio(cb: () => void): () => void
  documentHidden(): boolean
  watchVisibility(cb: () => void): () => void
  createCanvas(): HTMLCanvasElement
  context(canvas: HTMLCanvasElement): Ctx2D | null
  /** Decodes a picture scaled to width × height; a sheet gets its cells' masks. */
  loadTexture(url: string, width: number, height: number, cols: number, rows: number): Promise<Texture>
  /** A pre-drawn particle glyph (white outline, accent fill), or null when it cannot be drawn. */
  glyph(text: string, accent: string, px: number): CanvasImageSource | null
}

export interface RendererConfig {
  width: number
  height: number
  compact?: boolean
  particlesEnabled?: boolean
  /** Called after every drawn frame with the loop's time in seconds (badge bob). */
  onFrame?: (t: number) => void
  /** A still picture failed to load (the renderer moves on down the chain by itself). */
  onPictureError?: (url: string) => void
  deps?: Partial<RendererDeps>
}

/** What the test handle and the benchmark read. */
export interface RendererStats {
  frames: number
  pieceFrames: number
  singleFrames: number
  lastPieces: number
  lastMode: 'pieces' | 'single' | 'none'
  /** Milliseconds each of the last frames took to draw (at most 600 kept). */
  stepMs: number[]
  pixelRatio: number
  backing: { width: number; height: number }
  particles: number
  textures: number
  paused: boolean
  pose: string
  skinId: string
  sheetKey: string
}

interface Sprite {
  pose: PetPose
  skinId: string
  pictures: string[]
  sheet: ResolvedSheet | null
  walkSheet: ResolvedSheet | null
  key: string
}

export class PetRenderer {
  private readonly deps: RendererDeps
  private readonly canvases: HTMLCanvasElement[]
  private readonly ctx: (Ctx2D | null)[]
  private width: number
  private height: number
  private ratio = 1
  private readonly compact: boolean
  private particlesEnabled: boolean
  private readonly onFrame?: (t: number) => void
  private readonly onPictureError?: (url: string) => void

  private readonly motion = new PetMotion()
  private clock = new FrameClock()
  /** "single" draws every frame with the single transform (for comparison in the benchmark). */
  private drawMode: 'mesh' | 'single' = 'mesh'
  private readonly sheetClock = new SheetClock()
  private readonly particles: ParticleSystem
  private readonly cache = new TextureCache<Texture>()
  private readonly loading = new Map<string, Promise<Texture | null>>()
  private readonly failed = new Set<string>()
  private grid: Float64Array | undefined

  private sprite: Sprite | null = null
  private shownOnce = false
  /** Index into the sprite's picture chain: moves on when a picture fails. */
  private pictureIndex = 0
  private glyphs: ParticleGlyphs = { sets: {}, accent: '#f97316' }

  private hovered = false
  private dragging = false
  private dragVelX = 0
  private gazeX = 0
  private gazeY = 0
  private allowWalk = true
  private forceWalk = false
  private paused = false
  private disposed = false
  private frameHandle: number | null = null
  private hadParticles = false
  private lastOut: MotionOutput | null = null
  private lastShadow: (ShadowShape & { w: number; h: number }) | null = null
  private readonly unwatch: (() => void)[] = []
  readonly stats: RendererStats

  static create(stage: HTMLElement, config: RendererConfig): PetRenderer {
    return new PetRenderer(stage, config)
  }

  private constructor(private readonly stage: HTMLElement, config: RendererConfig) {
    this.deps = { ...browserDeps(), ...config.deps }
    this.width = positiveOr(config.width, 140)
    this.height = positiveOr(config.height, 140)
    this.compact = config.compact === true
    this.particlesEnabled = config.particlesEnabled !== false
    this.onFrame = config.onFrame
    this.onPictureError = config.onPictureError
    this.particles = new ParticleSystem(() => this.deps.random(), this.compact)
    this.canvases = ['shadow', 'body', 'effects'].map((layer) => {
      const c = this.deps.createCanvas()
      c.dataset.layer = layer
      // Stacked over the stage and never in the way of the pointer.
      c.style.position = 'absolute'
      c.style.left = '0'
      c.style.top = '0'
      c.style.pointerEvents = 'none'
      stage.appendChild(c)
      return c
    })
    this.ctx = this.canvases.map((c) => this.deps.context(c))
    this.stats = {
      frames: 0, pieceFrames: 0, singleFrames: 0, lastPieces: 0, lastMode: 'none', stepMs: [], pixelRatio: 1,
      backing: { width: 0, height: 0 }, particles: 0, textures: 0, paused: false, pose: '', skinId: '', sheetKey: '',
    }
    this.applySize()
    this.unwatch.push(this.deps.watchPixelRatio(() => this.onPixelRatio()))
    this.unwatch.push(this.deps.watchVisibility(() => this.onVisibility()))
    this.schedule()
  }

  // ---- operations --------------------------------------------------------------------------

  resize(width: number, height: number): void {
    this.width = positiveOr(width, this.width)
    this.height = positiveOr(height, this.height)
    this.applySize()
    this.reloadTextures()
  }

  setSprite(resolved: Pick<ResolvedPose, 'skinId' | 'pose' | 'pictures' | 'sheet' | 'walkSheet' | 'key'>): void {
    if (this.disposed) return
    const next: Sprite = {
      pose: resolved.pose,
      skinId: resolved.skinId,
      pictures: resolved.pictures.map((p) => p.url),
      sheet: resolved.sheet,
      walkSheet: resolved.walkSheet,
      key: resolved.key,
    }
    const prev = this.sprite
    if (prev && prev.key === next.key) return
    const changed = !prev || prev.pose !== next.pose || prev.skinId !== next.skinId
    this.sprite = next
    this.pictureIndex = 0
    this.glyphs = toGlyphs(particleSet(next.skinId))
    if (changed && this.shownOnce) {
      this.motion.bounce('transition')
      this.sheetClock.poke()
      if (this.particlesEnabled && !this.compact) this.burst('transition')
    }
    this.preload()
  }

  setHovered(flag: boolean): void {
    if (flag && !this.hovered) this.motion.bounce('hover')
    this.hovered = flag
  }

  /** A click on a preview tile: the hover bounce with a sparkle, compact or not. */
  greet(): void {
    this.motion.bounce('hover')
    if (this.particlesEnabled) this.particles.burst('transition', this.glyphs, this.width, this.height)
  }

  setGaze(x: unknown, y: unknown): void {
    this.gazeX = gazeComponent(x)
    this.gazeY = gazeComponent(y)
  }

  setDragging(flag: boolean, velocityX: unknown = 0): void {
    const wasDragging = this.dragging
    this.dragging = flag
    if (flag) this.dragVelX = finiteOr(velocityX, 0)
    if (wasDragging && !flag) {
      this.motion.bounce('land')
      this.burst('land')
    }
  }

  triggerPoke(nowMs: number): PokeResult {
    const result = this.motion.triggerPoke(nowMs)
    this.sheetClock.poke()
    this.burst(result.isRage ? 'combo' : 'poke')
    return result
  }

  pushTypingPulse(intensity: unknown): void {
    const i = pulseIntensity(intensity)
    this.motion.pushTypingPulse(i)
    const pose = this.sprite?.pose
    if (this.particlesEnabled && (pose === 'working' || pose === 'overtime') && this.deps.random() < 0.35) {
      this.particles.spawn(pose, this.glyphs, this.width, this.height)
    }
  }

  setParticlesEnabled(flag: boolean): void {
    this.particlesEnabled = flag
    if (!flag) {
      this.particles.clear()
      const fx = this.ctx[2]
      fx?.setTransform(1, 0, 0, 1, 0, 0)
      fx?.clearRect(0, 0, this.canvases[2].width, this.canvases[2].height)
      this.hadParticles = false
    }
  }

  setAllowInPlaceWalk(flag: boolean): void {
    this.allowWalk = flag
  }

  setForceInPlaceWalk(flag: boolean): void {
    this.forceWalk = flag
  }

  setPaused(flag: boolean): void {
    if (this.paused === flag) return
    this.paused = flag
    this.stats.paused = flag
    if (flag) this.unschedule()
    else {
      this.clock.reset()
      this.schedule()
    }
  }

  /** The benchmark compares frame rates and the two ways of drawing the body. */
  setFrameRate(fps: number): void {
    if (Number.isFinite(fps) && fps > 0) this.clock = new FrameClock(fps)
  }

  setDrawMode(mode: 'mesh' | 'single'): void {
    this.drawMode = mode
  }

  /** The motion of the last drawn frame (test handle). */
  get lastMotion(): MotionOutput | null {
    return this.lastOut
  }

  get typingEnergy(): number {
    return this.motion.typingEnergy
  }

  dispose(): void {
    if (this.disposed) return
    this.disposed = true
    this.unschedule()
    this.unwatch.forEach((off) => off())
    this.cache.clear()
    this.particles.clear()
    for (const c of this.canvases) {
      c.width = 0
      c.height = 0
      c.remove()
    }
  }

  // ---- frame loop ----------------------------------------------------------------------------

  private schedule(): void {
    if (this.disposed || this.paused || this.frameHandle !== null || this.deps.documentHidden()) return
    this.frameHandle = this.deps.requestFrame(this.onAnimationFrame)
  }

  private unschedule(): void {
    if (this.frameHandle !== null) this.deps.cancelFrame(this.frameHandle)
    this.frameHandle = null
  }

  private readonly onAnimationFrame = (): void => {
    this.frameHandle = null
    if (this.disposed || this.paused || this.deps.documentHidden()) return
    const started = this.deps.now()
    const tick = this.clock.tick(started)
    if (tick) {
      this.drawFrame(tick)
      const spent = this.deps.now() - started
      this.stats.stepMs.push(spent)
      if (this.stats.stepMs.length > 600) this.stats.stepMs.splice(0, this.stats.stepMs.length - 600)
      this.onFrame?.(tick.t)
    }
    this.schedule()
  }

  private onVisibility(): void {
    if (this.deps.documentHidden()) this.unschedule()
    else {
      this.clock.reset()
      this.schedule()
    }
  }

  private onPixelRatio(): void {
    const before = this.ratio
    this.applySize()
    if (this.ratio !== before) this.reloadTextures()
  }

  private applySize(): void {
    this.ratio = clamp(positiveOr(this.deps.pixelRatio(), 1), 1, MAX_PIXEL_RATIO)
    const bw = Math.max(1, Math.round(this.width * this.ratio))
    const bh = Math.max(1, Math.round(this.height * this.ratio))
    for (const c of this.canvases) {
      c.style.width = `${this.width}px`
      c.style.height = `${this.height}px`
      if (c.width !== bw) c.width = bw
      if (c.height !== bh) c.height = bh
    }
    this.lastShadow = null
    this.stats.pixelRatio = this.ratio
    this.stats.backing = { width: bw, height: bh }
  }

  /** Textures are sized for the backing store: a new size needs new ones. */
  private reloadTextures(): void {
    this.cache.clear()
    this.loading.clear()
    this.failed.clear()
    this.preload()
  }

  private drawFrame(tick: FrameTick): void {
    const sprite = this.sprite
    const W = this.canvases[0].width
    const H = this.canvases[0].height
    const still = sprite ? this.texture(this.stillUrl(sprite), null) : null
    const walkTex = sprite?.walkSheet ? this.texture(sprite.walkSheet.url, sprite.walkSheet) : null
    const poseTex = sprite?.sheet ? this.texture(sprite.sheet.url, sprite.sheet) : null
    const walkingBefore = this.motion.inPlaceWalking
    const activeSheet = walkingBefore && sprite?.walkSheet ? sprite.walkSheet : sprite?.sheet ?? null
    const activeTex = activeSheet === sprite?.walkSheet && walkingBefore ? walkTex : poseTex
    const hasSheet = walkTex !== null || poseTex !== null
    const pose: PetPose = sprite?.pose ?? 'idle'

    const out = this.motion.step({
      t: tick.t, dt: tick.dt, pose, hovered: this.hovered, dragging: this.dragging, dragVelX: this.dragVelX,
      hasSheet, gazeX: this.gazeX, gazeY: this.gazeY, allowInPlaceWalk: this.allowWalk, forceInPlaceWalk: this.forceWalk,
    })
    this.lastOut = out
    this.dragVelX *= 0.85

    // Which picture and which part of it.
    let image: Texture | null = null
    let rect = { x: 0, y: 0, w: 1, h: 1 }
    let mask: CellMask = still?.masks[0] ?? FULL_MASK
    if (activeSheet && activeTex) {
      this.sheetClock.select(activeSheet.url, pose, out.inPlaceWalking)
      const phase = this.sheetClock.advance(tick.elapsed, activeSheet.fps, out.frameFpsMultiplier)
      const index = frameIndex(activeSheet, phase, pose, out.inPlaceWalking)
      image = activeTex
      rect = frameRect(activeSheet, index)
      mask = activeTex.masks[index] ?? FULL_MASK
      this.stats.sheetKey = `${activeSheet.sheet}#${index}`
    } else if (still) {
      image = still
      this.stats.sheetKey = ''
    }

    const ctxShadow = this.ctx[0]
    const ctxBody = this.ctx[1]
    if (ctxShadow) this.drawShadow(ctxShadow, out, W, H)
    if (ctxBody) {
      ctxBody.setTransform(1, 0, 0, 1, 0, 0)
      ctxBody.clearRect(0, 0, W, H)
      if (image) {
        this.shownOnce = true
        const frame = { x: rect.x * image.width, y: rect.y * image.height, w: rect.w * image.width, h: rect.h * image.height }
        let plan = null
        if (this.drawMode === 'mesh') {
          this.grid = warpGrid(out, W, H, this.grid)
          plan = planPieces(this.grid, mask)
        }
        if (plan?.fits && this.grid) {
          this.stats.lastPieces = drawPieces(ctxBody, image.image, frame, this.grid, plan.pieces, Math.max(1, Math.ceil(plan.maxCornerError)))
          this.stats.lastMode = 'pieces'
          this.stats.pieceFrames++
        } else {
          drawSingle(ctxBody, image.image, frame, out, W, H)
          this.stats.lastPieces = 1
          this.stats.lastMode = 'single'
          this.stats.singleFrames++
        }
      } else {
        this.stats.lastMode = 'none'
      }
    }
    this.drawParticles(tick.dt, pose)
    this.stats.frames++
    this.stats.pose = pose
    this.stats.skinId = sprite?.skinId ?? ''
    this.stats.textures = this.cache.size
  }

  private drawShadow(ctx: Ctx2D, out: MotionOutput, W: number, H: number): void {
    const s = shadowShape(out.offsetX, out.shadowScale, out.shadowAlpha, W, H)
    // Breathing moves the shadow by a fraction of a pixel: a layer left alone costs nothing
    // to composite again, so it is redrawn only when the change would show.
    const last = this.lastShadow
    if (
      last && last.w === W && last.h === H && Math.abs(last.cx - s.cx) < 0.25 && Math.abs(last.rx - s.rx) < 0.25 &&
      Math.abs(last.ry - s.ry) < 0.1 && Math.abs(last.alpha - s.alpha) < 0.004
    ) return
    this.lastShadow = { ...s, w: W, h: H }
    ctx.setTransform(1, 0, 0, 1, 0, 0)
    ctx.clearRect(0, 0, W, H)
    if (!(s.rx > 0 && s.ry > 0) || ![s.cx, s.cy, s.alpha].every(Number.isFinite)) return
    const k = s.ry / s.rx
    ctx.setTransform(1, 0, 0, k, 0, s.cy * (1 - k))
    const gradient = ctx.createRadialGradient(s.cx, s.cy, 0, s.cx, s.cy, s.rx)
    for (const [at, alpha] of shadowStops(s.alpha)) gradient.addColorStop(at, `rgba(${SHADOW_RGB}, ${alpha.toFixed(4)})`)
    ctx.fillStyle = gradient
    ctx.beginPath()
    ctx.arc(s.cx, s.cy, s.rx, 0, Math.PI * 2)
    ctx.fill()
  }

  private drawParticles(dt: number, pose: PetPose): void {
    const ctx = this.ctx[2]
    if (!this.particlesEnabled) {
      this.stats.particles = 0
      return
    }
    this.particles.update(dt, pose, this.motion.typingEnergy, this.glyphs, this.width, this.height)
    const list = this.particles.particles
    this.stats.particles = list.length
    if (!ctx) return
    if (list.length === 0 && !this.hadParticles) return
    const r = this.ratio
    ctx.setTransform(1, 0, 0, 1, 0, 0)
    ctx.clearRect(0, 0, this.canvases[2].width, this.canvases[2].height)
    for (const p of list) {
      const px = Math.round(p.size * r)
      const sprite = this.deps.glyph(p.glyph, this.glyphs.accent, px)
      if (!sprite) continue
      const scale = particleScale(p)
      const cos = Math.cos(p.rot) * scale
      const sin = Math.sin(p.rot) * scale
      const x = p.x * r
      const y = p.y * r
      if (![cos, sin, x, y].every(Number.isFinite)) continue
      ctx.globalAlpha = particleOpacity(p)
      ctx.setTransform(cos, sin, -sin, cos, x, y)
      const w = (sprite as { width: number }).width
      const h = (sprite as { height: number }).height
      ctx.drawImage(sprite, -w / 2, -h / 2)
    }
    ctx.globalAlpha = 1
    this.hadParticles = list.length > 0
  }

  private burst(kind: BurstKind): void {
    if (!this.particlesEnabled) return
    if (kind === 'transition' && this.compact) return
    this.particles.burst(kind, this.glyphs, this.width, this.height)
  }

  // ---- textures ------------------------------------------------------------------------------

  private stillUrl(sprite: Sprite): string {
    return sprite.pictures[Math.min(this.pictureIndex, sprite.pictures.length - 1)] ?? ''
  }

  private drawnSide(): number {
    return Math.max(8, Math.round(DRAWN_SHARE * Math.min(this.width, this.height) * this.ratio))
  }

  private cacheKey(url: string, sheet: ResolvedSheet | null): string {
    const side = this.drawnSide()
    return sheet ? `${url}@${side * sheet.cols}x${side * sheet.rows}` : `${url}@${side}`
  }

  /** The texture when it is ready; starts loading it otherwise. */
  private texture(url: string, sheet: ResolvedSheet | null): Texture | null {
    if (!url) return null
    const key = this.cacheKey(url, sheet)
    const hit = this.cache.get(key)
    if (hit) return hit
    this.load(url, sheet)
    return null
  }

  private preload(): void {
    const s = this.sprite
    if (!s) return
    const still = this.stillUrl(s)
    this.cache.protect([
      still ? this.cacheKey(still, null) : null,
      s.sheet ? this.cacheKey(s.sheet.url, s.sheet) : null,
      s.walkSheet ? this.cacheKey(s.walkSheet.url, s.walkSheet) : null,
    ])
    this.load(still, null)
    if (s.sheet) this.load(s.sheet.url, s.sheet)
    if (s.walkSheet) this.load(s.walkSheet.url, s.walkSheet)
  }

  private load(url: string, sheet: ResolvedSheet | null): void {
    if (!url) return
    const key = this.cacheKey(url, sheet)
    if (this.cache.has(key) || this.loading.has(key) || this.failed.has(key)) return
    const side = this.drawnSide()
    const cols = sheet?.cols ?? 1
    const rows = sheet?.rows ?? 1
    const job = this.deps.loadTexture(url, side * cols, side * rows, cols, rows).then(
      (tex) => tex,
      () => null,
    )
    this.loading.set(key, job)
    void job.then((tex) => {
      if (this.loading.get(key) !== job) {
        tex?.close()
        return
      }
      this.loading.delete(key)
      if (this.disposed) {
        tex?.close()
        return
      }
      if (tex) {
        this.cache.set(key, tex)
        return
      }
      // A picture that does not load is dropped; a still moves down its fallback chain.
      this.failed.add(key)
      if (!sheet) this.onPictureError?.(url)
      const s = this.sprite
      if (!sheet && s && this.stillUrl(s) === url && this.pictureIndex < s.pictures.length - 1) {
        this.pictureIndex++
        this.preload()
      }
    })
  }
}

function positiveOr(v: unknown, fallback: number): number {
  return typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : fallback
}

function toGlyphs(set: { accent: string; glyphs: Record<string, readonly string[]> }): ParticleGlyphs {
  return { accent: set.accent, sets: set.glyphs as ParticleGlyphs['sets'] }
}

// ---- the browser's side ----------------------------------------------------------------------

const glyphCache = new Map<string, HTMLCanvasElement | null>()

function drawGlyph(text: string, accent: string, px: number): HTMLCanvasElement | null {
  const key = `${text}|${accent}|${px}`
  const hit = glyphCache.get(key)
  if (hit !== undefined) return hit
  const pad = Math.ceil(px * 0.25) + 3
  const canvas = document.createElement('canvas')
  canvas.width = Math.ceil(px * 1.6 * Math.max(1, [...text].length * 0.7)) + pad * 2
  canvas.height = Math.ceil(px * 1.3) + pad * 2
  const ctx = canvas.getContext('2d')
  if (!ctx) {
    glyphCache.set(key, null)
    return null
  }
  ctx.font = `bold ${px}px "Noto Color Emoji", "Noto Sans CJK SC", sans-serif`
  ctx.textAlign = 'center'
  ctx.textBaseline = 'middle'
  ctx.lineJoin = 'round'
  ctx.lineWidth = (2.6 * px) / 12
  ctx.strokeStyle = 'rgba(255, 255, 255, 0.9)'
  ctx.fillStyle = accent
  ctx.strokeText(text, canvas.width / 2, canvas.height / 2)
  ctx.fillText(text, canvas.width / 2, canvas.height / 2)
  glyphCache.set(key, canvas)
  return canvas
}

/** Which 16 × 16 cells of each sheet cell hold a visible texel. */
function cellMasks(bitmap: CanvasImageSource, width: number, height: number, cols: number, rows: number): CellMask[] {
  const per = GRID_CELLS * 4
  const canvas = document.createElement('canvas')
  canvas.width = per
  canvas.height = per
  const ctx = canvas.getContext('2d', { willReadFrequently: true })
  const masks: CellMask[] = []
  for (let i = 0; i < cols * rows; i++) {
    if (!ctx) {
      masks.push(FULL_MASK)
      continue
    }
    const r = frameRect({ sheet: '', cols, rows, frames: cols * rows, fps: 1 }, i)
    ctx.clearRect(0, 0, per, per)
    ctx.drawImage(bitmap, r.x * width, r.y * height, r.w * width, r.h * height, 0, 0, per, per)
    let data: Uint8ClampedArray
    try {
      data = ctx.getImageData(0, 0, per, per).data
    } catch {
      masks.push(FULL_MASK)
      continue
    }
    const mask = new Uint8Array(GRID_CELLS * GRID_CELLS)
    for (let y = 0; y < per; y++) {
      for (let x = 0; x < per; x++) {
        if (data[(y * per + x) * 4 + 3] > 2) mask[(y >> 2) * GRID_CELLS + (x >> 2)] = 1
      }
    }
    masks.push(mask)
  }
  return masks
}

/** Pictures larger than this are refused before they are drawn (a huge one could take the renderer down). */
export const MAX_PICTURE_SIDE = 4096

async function loadBrowserTexture(url: string, width: number, height: number, cols: number, rows: number): Promise<Texture> {
  const img = new Image()
  img.decoding = 'async'
  img.src = url
  await img.decode()
  if (img.naturalWidth > MAX_PICTURE_SIDE || img.naturalHeight > MAX_PICTURE_SIDE) {
    throw new Error(`picture too large: ${img.naturalWidth}×${img.naturalHeight}`)
  }
  const bitmap = await createImageBitmap(img, { resizeWidth: width, resizeHeight: height, resizeQuality: 'high', premultiplyAlpha: 'premultiply' })
  img.src = ''
  return {
    image: bitmap,
    width: bitmap.width,
    height: bitmap.height,
    masks: cellMasks(bitmap, bitmap.width, bitmap.height, cols, rows),
    close: () => bitmap.close(),
  }
}

function browserDeps(): RendererDeps {
  const hasWindow = typeof window !== 'undefined'
  return {
    requestFrame: (cb) => requestAnimationFrame(() => cb()),
    cancelFrame: (h) => cancelAnimationFrame(h),
    now: () => performance.now(),
    random: Math.random,
    pixelRatio: () => (hasWindow ? window.devicePixelRatio : 1),
    watchPixelRatio(cb) {
      if (!hasWindow || typeof window.matchMedia !== 'function') return () => {}
      // A media query matches one ratio; re-arm it for the new one after every change.
      let query: MediaQueryList | null = null
      const arm = () => {
        query?.removeEventListener('change', onChange)
        query = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        query.addEventListener('change', onChange)
      }
      const onChange = () => {
        arm()
        cb()
      }
      arm()
      return () => query?.removeEventListener('change', onChange)
    },
    documentHidden: () => typeof document !== 'undefined' && document.visibilityState === 'hidden',
    watchVisibility(cb) {
      if (typeof document === 'undefined') return () => {}
      document.addEventListener('visibilitychange', cb)
      return () => document.removeEventListener('visibilitychange', cb)
    },
    createCanvas: () => document.createElement('canvas'),
    context: (c) => c.getContext('2d', { alpha: true }) as Ctx2D | null,
    loadTexture: loadBrowserTexture,
    glyph: drawGlyph,
  }
}
