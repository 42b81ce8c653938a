// Draws the live pet (ground shadow, body, particles) on one canvas with Canvas 2D. The views
// are composed in software here, so there is no GPU path: the body is cut into a few affine
// pieces of the warped mesh (see warp.ts). Where the engine can, the canvas is drawn through an
// OffscreenCanvas, whose frames go to the compositor without a repaint of the page; each
// canvas that changes costs a frame of its own there, so there is one, and a frame that would
// look like the last one is not drawn at all. Frames come from requestAnimationFrame,
// capped at 30 a second, and none is requested while paused (boss key) or while the document
// is hidden. Pictures are decoded once, scaled to the size they are drawn at and closed when
// they leave the cache.
import {
  browserDecoder, frameIndex, frameRect, loadPicture, loadPosePicture, particleSet, SheetClock,
  type CustomSkinPackage, type DecodedPicture, type PictureChoice, type PictureDecoder, type ResolvedPose, type ResolvedSheet,
} from '../skins'
import { FrameClock, MAX_DT, PET_FPS, type FrameTick } from './frameClock'
import { ParticleSystem, particleOpacity, particleScale, type BurstKind, type ParticleGlyphs } from './particles'
import { PetMotion, clamp, finiteOr, gazeComponent, pulseIntensity, type MotionOutput, type PetPose, type PokeResult } from './petMotion'
import { SHADOW_RGB, shadowShape, shadowStops, type ShadowShape } from './shadow'
import { TextureCache } from './textureCache'
import { FULL_MASK, GRID_CELLS, drawPieces, drawSingle, planPieces, warpGrid, type CellMask } from './warp'

export const MAX_PIXEL_RATIO = 2
/**
 * Frames a second while only breathing, slow fidgets or the walk in place move the pet. Every
 * frame shown costs the software compositor about as much as the drawing, so calm moments run
 * slower; anything the user does (drag, hover, poke, typing) and the quick poses get the full 30.
 */
export const CALM_FPS = 12
const CALM_POSES: ReadonlySet<PetPose> = new Set(['idle', 'working', 'lunch', 'restday'])
/** A burst's particles fly fast: full rate until the last of them is gone. */
const BURST_SECONDS = 1.1
/** A frame whose mesh moved less than this (device px) and shows nothing else new is not drawn. */
const STILL_PX = 0.3
/** How long before its slot the renderer asks for an animation frame, after sleeping on a timer. */
const WAKE_LEAD_MS = 10
const REFRESH_MS = 1000 / 60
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
> & {
  /** The backing store: the canvas element, or the OffscreenCanvas it hands its drawing to. */
  readonly canvas: { width: number; height: number }
}

export interface RendererDeps {
  requestFrame(cb: () => void): number
  cancelFrame(handle: number): void
  /** Monotonic milliseconds (performance.now). */
  now(): number
  random(): number
  pixelRatio(): number
  /** A one-shot timer, for waiting out the gap to a slot without waking on every refresh. */
  setTimer(cb: () => void, ms: number): unknown
  clearTimer(handle: unknown): void
  /** Calls back when the device pixel ratio changes; returns the unsubscribe. */
  watchPixelRatio(cb: () => void): () => void
  documentHidden(): boolean
  watchVisibility(cb: () => void): () => void
  createCanvas(): HTMLCanvasElement
  /** The canvas's 2D context, through an OffscreenCanvas where there is one. */
  context(canvas: HTMLCanvasElement): Ctx2D | null
  /** Fetches and decodes pictures for the skins' loader. */
  decoder: PictureDecoder
  /** Which grid cells of each sheet cell (cols × rows) of a decoded picture hold anything. */
  cellMasks(image: CanvasImageSource, width: number, height: number, cols: number, rows: number): CellMask[]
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
  /** A picture of the pose's chain would not show (the skins' text); the next one is tried. */
  onPictureProblem?: (text: string) => void
  /** The custom skins, so that a problem names a skin by its manifest. */
  customSkins?: () => readonly CustomSkinPackage[] | null
  deps?: Partial<RendererDeps>
}

/** What the test handle and the benchmark read. */
export interface RendererStats {
  frames: number
  pieceFrames: number
  singleFrames: number
  lastPieces: number
  lastMode: 'pieces' | 'single' | 'none'
  /** Slots whose frame would have looked the same as the one shown, so nothing was drawn. */
  skippedFrames: number
  /** The frame rate in force: 30 while lively, the calm rate otherwise (or a fixed one). */
  fps: number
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
  pictures: PictureChoice[]
  sheet: ResolvedSheet | null
  walkSheet: ResolvedSheet | null
  key: string
}

export class PetRenderer {
  private readonly deps: RendererDeps
  private readonly canvas: HTMLCanvasElement
  private readonly ctx: Ctx2D | null
  private width: number
  private height: number
  private ratio = 1
  private readonly compact: boolean
  private particlesEnabled: boolean
  private readonly onFrame?: (t: number) => void
  private readonly onPictureProblem?: (text: string) => void
  private readonly customSkins?: () => readonly CustomSkinPackage[] | null

  private readonly motion = new PetMotion()
  private readonly clock = new FrameClock()
  /** A rate set from outside (benchmark, test handle) instead of the lively/calm choice. */
  private fixedFps: number | null = null
  private burstUntil = -1
  private lastT = 0
  /** What the last drawn body frame showed, so that a frame that would look the same is skipped. */
  private shownGrid: Float64Array | null = null
  private shownImage: CanvasImageSource | null = null
  private shownRect = ''
  private timerHandle: unknown = null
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
    this.onPictureProblem = config.onPictureProblem
    this.customSkins = config.customSkins
    this.particles = new ParticleSystem(() => this.deps.random(), this.compact)
    const c = this.deps.createCanvas()
    c.dataset.layer = 'pet'
    // Over the stage and never in the way of the pointer.
    c.style.position = 'absolute'
    c.style.left = '0'
    c.style.top = '0'
    c.style.pointerEvents = 'none'
    stage.appendChild(c)
    this.canvas = c
    this.ctx = this.deps.context(c)
    this.stats = {
      frames: 0, pieceFrames: 0, singleFrames: 0, lastPieces: 0, lastMode: 'none', skippedFrames: 0, fps: PET_FPS, stepMs: [], pixelRatio: 1,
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
      pictures: [...resolved.pictures],
      sheet: resolved.sheet,
      walkSheet: resolved.walkSheet,
      key: resolved.key,
    }
    const prev = this.sprite
    if (prev && prev.key === next.key) return
    const changed = !prev || prev.pose !== next.pose || prev.skinId !== next.skinId
    this.sprite = next
    this.glyphs = toGlyphs(particleSet(next.skinId))
    if (changed && this.shownOnce) {
      this.motion.bounce('transition')
      this.livelyNow()
      this.sheetClock.poke()
      if (this.particlesEnabled && !this.compact) this.burst('transition')
    }
    this.preload()
  }

  setHovered(flag: boolean): void {
    if (flag && !this.hovered) {
      this.motion.bounce('hover')
      this.livelyNow()
    }
    this.hovered = flag
  }

  /** A click on a preview tile: the hover bounce with a sparkle, compact or not. */
  greet(): void {
    this.motion.bounce('hover')
    this.livelyNow()
    if (this.particlesEnabled) this.particles.burst('transition', this.glyphs, this.width, this.height)
  }

  setGaze(x: unknown, y: unknown): void {
    this.gazeX = gazeComponent(x)
    this.gazeY = gazeComponent(y)
  }

  setDragging(flag: boolean, velocityX: unknown = 0): void {
    const wasDragging = this.dragging
    this.dragging = flag
    if (flag) {
      this.dragVelX = finiteOr(velocityX, 0)
      this.livelyNow()
    }
    if (wasDragging && !flag) {
      this.motion.bounce('land')
      this.burst('land')
    }
  }

  triggerPoke(nowMs: number): PokeResult {
    const result = this.motion.triggerPoke(nowMs)
    this.livelyNow()
    this.sheetClock.poke()
    this.burst(result.isRage ? 'combo' : 'poke')
    return result
  }

  pushTypingPulse(intensity: unknown): void {
    const i = pulseIntensity(intensity)
    this.motion.pushTypingPulse(i)
    if (this.motion.typingEnergy > 0.05) this.livelyNow()
    const pose = this.sprite?.pose
    if (this.particlesEnabled && (pose === 'working' || pose === 'overtime') && this.deps.random() < 0.35) {
      this.particles.spawn(pose, this.glyphs, this.width, this.height)
    }
  }

  setParticlesEnabled(flag: boolean): void {
    this.particlesEnabled = flag
    if (!flag) {
      this.particles.clear()
      // Drawn again without them at the next slot.
      this.shownGrid = null
      this.shownRect = ''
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

  /** The benchmark compares frame rates and the two ways of drawing the body; 0 goes back to lively/calm. */
  setFrameRate(fps: number): void {
    if (!Number.isFinite(fps) || fps < 0) return
    this.fixedFps = fps > 0 ? fps : null
    this.clock.setFps(fps > 0 ? fps : PET_FPS)
    this.stats.fps = this.clock.fps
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
    const backing = this.backing()
    backing.width = 0
    backing.height = 0
    this.canvas.remove()
  }

  // ---- frame loop ----------------------------------------------------------------------------

  private schedule(): void {
    if (this.disposed || this.paused || this.frameHandle !== null || this.timerHandle !== null || this.deps.documentHidden()) return
    // An animation frame asked for on every refresh wakes the page 60 times a second even when
    // it draws 12: sleep until shortly before the slot instead.
    const wait = this.clock.msUntilDue(this.deps.now())
    if (wait > WAKE_LEAD_MS + REFRESH_MS) {
      this.timerHandle = this.deps.setTimer(this.onTimer, wait - WAKE_LEAD_MS)
      return
    }
    this.frameHandle = this.deps.requestFrame(this.onAnimationFrame)
  }

  private readonly onTimer = (): void => {
    this.timerHandle = null
    this.schedule()
  }

  private unschedule(): void {
    if (this.frameHandle !== null) this.deps.cancelFrame(this.frameHandle)
    this.frameHandle = null
    if (this.timerHandle !== null) this.deps.clearTimer(this.timerHandle)
    this.timerHandle = null
  }

  private readonly onAnimationFrame = (): void => {
    this.frameHandle = null
    if (this.disposed || this.paused || this.deps.documentHidden()) return
    const started = this.deps.now()
    const tick = this.clock.tick(started)
    if (tick) {
      this.drawFrame(tick)
      this.chooseRate(tick.t)
      const spent = this.deps.now() - started
      this.stats.stepMs.push(spent)
      if (this.stats.stepMs.length > 600) this.stats.stepMs.splice(0, this.stats.stepMs.length - 600)
      this.onFrame?.(tick.t)
    }
    this.schedule()
  }

  /** Full rate while something quick is going on, the calm rate otherwise. */
  private chooseRate(t: number): void {
    if (this.fixedFps !== null) return
    const m = this.motion
    const pose = this.sprite?.pose ?? 'idle'
    const lively =
      this.dragging || this.hovered || !CALM_POSES.has(pose) || m.typingEnergy > 0.05 || t < this.burstUntil ||
      (m.bounceTime < 0.72 && m.bounceImpulse > 0.01) || m.dragPendulum !== 0 || m.pokeAge < 1.5 || m.microAction === 'hop'
    this.clock.setFps(lively ? PET_FPS : CALM_FPS)
    this.stats.fps = this.clock.fps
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
    this.canvas.style.width = `${this.width}px`
    this.canvas.style.height = `${this.height}px`
    const backing = this.backing()
    if (backing.width !== bw) backing.width = bw
    if (backing.height !== bh) backing.height = bh
    this.lastShadow = null
    this.shownGrid = null
    this.shownRect = ''
    this.stats.pixelRatio = this.ratio
    this.stats.backing = { width: bw, height: bh }
  }

  /** A canvas whose drawing went to an OffscreenCanvas is sized through that. */
  private backing(): { width: number; height: number } {
    return this.ctx?.canvas ?? this.canvas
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
    const { width: W, height: H } = this.backing()
    const still = sprite ? this.stillTexture(sprite) : null
    const walkTex = sprite?.walkSheet ? this.texture(sprite.walkSheet.url, sprite.walkSheet) : null
    const poseTex = sprite?.sheet ? this.texture(sprite.sheet.url, sprite.sheet) : null
    const walkingBefore = this.motion.inPlaceWalking
    const activeSheet = walkingBefore && sprite?.walkSheet ? sprite.walkSheet : sprite?.sheet ?? null
    const activeTex = activeSheet === sprite?.walkSheet && walkingBefore ? walkTex : poseTex
    const hasSheet = walkTex !== null || poseTex !== null
    const pose: PetPose = sprite?.pose ?? 'idle'

    // At the calm rate a slot is longer than the motion's largest step: take it in parts, so
    // timers and springs keep wall-clock speed.
    const parts = Math.max(1, Math.ceil(tick.dt / MAX_DT - 1e-9))
    let out!: MotionOutput
    for (let i = 1; i <= parts; i++) {
      out = this.motion.step({
        t: tick.t - (tick.dt * (parts - i)) / parts, dt: tick.dt / parts, pose, hovered: this.hovered, dragging: this.dragging,
        dragVelX: this.dragVelX, hasSheet, gazeX: this.gazeX, gazeY: this.gazeY, allowInPlaceWalk: this.allowWalk,
        forceInPlaceWalk: this.forceWalk,
      })
    }
    this.lastOut = out
    this.lastT = tick.t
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

    if (this.drawMode === 'mesh') this.grid = warpGrid(out, W, H, this.grid)
    const shadow = shadowShape(out.offsetX, out.shadowScale, out.shadowAlpha, W, H)
    const particles = this.stepParticles(tick.dt, pose)
    // Breathing moves the mesh and the shadow by fractions of a pixel at its turning points: a
    // frame that would look the same is not drawn, and costs the compositor nothing.
    const rectKey = image ? `${rect.x},${rect.y},${rect.w},${rect.h}` : 'none'
    const bodySame = image
      ? this.drawMode === 'mesh' && image.image === this.shownImage && rectKey === this.shownRect &&
        this.grid !== undefined && this.shownGrid !== null && maxDelta(this.grid, this.shownGrid) < STILL_PX
      : rectKey === this.shownRect
    const ctx = this.ctx
    if (bodySame && this.sameShadow(shadow, W, H) && particles === 0 && !this.hadParticles) {
      this.stats.skippedFrames++
    } else if (ctx) {
      ctx.setTransform(1, 0, 0, 1, 0, 0)
      ctx.clearRect(0, 0, W, H)
      this.lastShadow = { ...shadow, w: W, h: H }
      this.drawShadow(ctx, shadow)
      this.shownImage = image?.image ?? null
      this.shownRect = rectKey
      this.shownGrid = image && this.grid && this.drawMode === 'mesh' ? Float64Array.from(this.grid) : null
      if (image) {
        this.shownOnce = true
        const frame = { x: rect.x * image.width, y: rect.y * image.height, w: rect.w * image.width, h: rect.h * image.height }
        let plan = null
        if (this.drawMode === 'mesh' && this.grid) plan = planPieces(this.grid, mask)
        ctx.setTransform(1, 0, 0, 1, 0, 0)
        if (plan?.fits && this.grid) {
          this.stats.lastPieces = drawPieces(ctx, image.image, frame, this.grid, plan.pieces, Math.max(1, Math.ceil(plan.maxCornerError)))
          this.stats.lastMode = 'pieces'
          this.stats.pieceFrames++
        } else {
          drawSingle(ctx, image.image, frame, out, W, H)
          this.stats.lastPieces = 1
          this.stats.lastMode = 'single'
          this.stats.singleFrames++
        }
      } else {
        this.stats.lastMode = 'none'
      }
      this.drawParticles(ctx)
    }
    this.stats.frames++
    this.stats.pose = pose
    this.stats.skinId = sprite?.skinId ?? ''
    this.stats.textures = this.cache.size
  }

  private sameShadow(s: ShadowShape, W: number, H: number): boolean {
    const last = this.lastShadow
    return last !== null && last.w === W && last.h === H && Math.abs(last.cx - s.cx) < 0.25 && Math.abs(last.rx - s.rx) < 0.25 &&
      Math.abs(last.ry - s.ry) < 0.1 && Math.abs(last.alpha - s.alpha) < 0.004
  }

  private drawShadow(ctx: Ctx2D, s: ShadowShape): void {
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

  /** Moves the particles on; how many are alive. */
  private stepParticles(dt: number, pose: PetPose): number {
    if (!this.particlesEnabled) {
      this.stats.particles = 0
      return 0
    }
    this.particles.update(dt, pose, this.motion.typingEnergy, this.glyphs, this.width, this.height)
    this.stats.particles = this.particles.particles.length
    return this.stats.particles
  }

  private drawParticles(ctx: Ctx2D): void {
    const list = this.particlesEnabled ? this.particles.particles : []
    const r = this.ratio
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
    this.burstUntil = this.lastT + BURST_SECONDS
    this.livelyNow()
  }

  /** Something quick starts: the next slot comes at the full rate, not a calm one away. */
  private livelyNow(): void {
    if (this.fixedFps !== null || this.clock.fps === PET_FPS) return
    this.clock.setFps(PET_FPS)
    this.stats.fps = PET_FPS
    if (this.timerHandle !== null) {
      this.deps.clearTimer(this.timerHandle)
      this.timerHandle = null
      this.schedule()
    }
  }

  // ---- textures ------------------------------------------------------------------------------

  private drawnSide(): number {
    return Math.max(8, Math.round(DRAWN_SHARE * Math.min(this.width, this.height) * this.ratio))
  }

  private cacheKey(url: string, sheet: ResolvedSheet | null): string {
    const side = this.drawnSide()
    return sheet ? `${url}@${side * sheet.cols}x${side * sheet.rows}` : `${url}@${side}`
  }

  /** A still is cached under its whole chain: whichever picture of it decoded first. */
  private stillKey(sprite: Sprite): string | null {
    return sprite.pictures.length ? this.cacheKey(sprite.pictures.map((p) => p.url).join('\n'), null) : null
  }

  private stillTexture(sprite: Sprite): Texture | null {
    const key = this.stillKey(sprite)
    if (!key) return null
    const hit = this.cache.get(key)
    if (hit) return hit
    this.loadStill(sprite)
    return null
  }

  /** The texture when it is ready; starts loading it otherwise. */
  private texture(url: string, sheet: ResolvedSheet): Texture | null {
    if (!url) return null
    const hit = this.cache.get(this.cacheKey(url, sheet))
    if (hit) return hit
    this.loadSheet(url, sheet)
    return null
  }

  private preload(): void {
    const s = this.sprite
    if (!s) return
    this.cache.protect([
      this.stillKey(s),
      s.sheet ? this.cacheKey(s.sheet.url, s.sheet) : null,
      s.walkSheet ? this.cacheKey(s.walkSheet.url, s.walkSheet) : null,
    ])
    this.loadStill(s)
    if (s.sheet) this.loadSheet(s.sheet.url, s.sheet)
    if (s.walkSheet) this.loadSheet(s.walkSheet.url, s.walkSheet)
  }

  /** The skins' loader walks the pose's chain and says what would not show. */
  private loadStill(sprite: Sprite): void {
    const key = this.stillKey(sprite)
    if (!key) return
    const side = this.drawnSide()
    const pose = { skinId: sprite.skinId, pictures: sprite.pictures } as ResolvedPose
    this.track(key, 1, 1, () =>
      loadPosePicture(pose, {
        drawnSize: { width: side, height: side },
        customSkins: this.customSkins?.() ?? null,
        report: (text) => this.onPictureProblem?.(text),
        decoder: this.deps.decoder,
      }).then((loaded) => loaded?.picture ?? null),
    )
  }

  private loadSheet(url: string, sheet: ResolvedSheet): void {
    if (!url) return
    const side = this.drawnSide()
    this.track(this.cacheKey(url, sheet), sheet.cols, sheet.rows, () =>
      loadPicture(url, { width: side * sheet.cols, height: side * sheet.rows }, this.deps.decoder),
    )
  }

  /** One load per key at a time; an answer for textures since thrown away is closed unused. */
  private track(key: string, cols: number, rows: number, start: () => Promise<DecodedPicture | null>): void {
    if (this.cache.has(key) || this.loading.has(key) || this.failed.has(key)) return
    const job = start().then(
      (picture) => (picture ? this.toTexture(picture, cols, rows) : null),
      () => null,
    )
    this.loading.set(key, job)
    void job.then((tex) => {
      if (this.loading.get(key) !== job || this.disposed) {
        tex?.close()
        return
      }
      this.loading.delete(key)
      if (tex) this.cache.set(key, tex)
      else this.failed.add(key)
    })
  }

  private toTexture(picture: DecodedPicture, cols: number, rows: number): Texture {
    let masks: CellMask[]
    try {
      masks = this.deps.cellMasks(picture.image, picture.width, picture.height, cols, rows)
    } catch {
      masks = []
    }
    return { image: picture.image, width: picture.width, height: picture.height, masks, close: () => picture.close() }
  }
}

function maxDelta(a: Float64Array, b: Float64Array): number {
  if (a.length !== b.length) return Infinity
  let m = 0
  for (let i = 0; i < a.length; i++) {
    const d = Math.abs(a[i] - b[i])
    if (d > m) m = d
  }
  return m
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

function browserDeps(): RendererDeps {
  const hasWindow = typeof window !== 'undefined'
  return {
    requestFrame: (cb) => requestAnimationFrame(() => cb()),
    cancelFrame: (h) => cancelAnimationFrame(h),
    setTimer: (cb, ms) => setTimeout(cb, ms),
    clearTimer: (h) => clearTimeout(h as number),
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
    context(c) {
      let offscreen: OffscreenCanvas | null = null
      if (typeof c.transferControlToOffscreen === 'function') {
        try {
          offscreen = c.transferControlToOffscreen()
        } catch {
          // Refused: the page's own canvas then.
        }
      }
      if (offscreen) return offscreen.getContext('2d', { alpha: true }) as unknown as Ctx2D | null
      return c.getContext('2d', { alpha: true }) as Ctx2D | null
    },
    decoder: browserDecoder,
    cellMasks,
    glyph: drawGlyph,
  }
}
