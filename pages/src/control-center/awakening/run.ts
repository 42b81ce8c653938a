// One awakening run: the frame loop, the run clock and the timeline, with the effects stepped
// on each frame. There is never more than one animation frame requested: every start goes
// through the same handle, so replays in quick succession cannot chain a second loop that
// would run the clock twice as fast. Nothing is requested while the page is hidden.
import { ParticleField, Parallax, SparkleGate, type Random } from './effects'
import { RUN_END, RunClock, dueBursts, stateAt, type Burst, type TimelineState } from './timeline'

/**
 * At most 30 frames a second: each frame of the large see-through layers is composited in
 * software, and a faster rate only takes time from every other window. Once the run has ended
 * only the ambient effects would move, so the loop draws the settled picture and stops until
 * a replay.
 */
export const MAX_FPS = 30
const SETTLE_S = 2
const SLOT_TOLERANCE_MS = 4

export interface FrameHost {
  requestFrame(cb: (nowMs: number) => void): number
  cancelFrame(handle: number): void
  hidden(): boolean
}

export interface RunHooks {
  /** The timeline changed (only called when something visible did). */
  state(s: TimelineState): void
  /** Called each frame after the clock moved; draw here. */
  frame(t: number, dt: number): void
  /** Bursts that became due this frame. */
  bursts(due: Burst[]): void
}

export class AwakeningRun {
  readonly clock = new RunClock()
  readonly parallax = new Parallax()
  readonly sparkles = new SparkleGate()
  readonly fired = new Set<string>()
  frames = 0
  /** Times of this run's drawn frames (the first 4096), for the benchmark. */
  readonly frameTimes: number[] = []
  private handle: number | null = null
  private running = false
  /** When the next frame may be drawn: slots 1/30 s apart, so any display rate averages 30. */
  private nextDraw = -Infinity
  private last: TimelineState | null = null

  constructor(
    private readonly frameHost: FrameHost,
    private readonly hooks: RunHooks,
  ) {}

  get t(): number {
    return this.clock.t
  }

  get state(): TimelineState {
    return this.last ?? stateAt(this.clock.t)
  }

  /** Whether a frame is requested right now (0 or 1). */
  get loops(): number {
    return this.handle === null ? 0 : 1
  }

  get isRunning(): boolean {
    return this.running
  }

  /** Starts the run from t = 0 (also a replay: the old loop stops first). */
  start(): void {
    this.cancel()
    this.clock.reset()
    this.fired.clear()
    this.frameTimes.length = 0
    this.sparkles.reset()
    this.nextDraw = -Infinity
    this.last = null
    this.running = true
    this.publish()
    this.schedule()
  }

  /** Moves the run to `t` (for the end-to-end tests: the due bursts fire on the next frame). */
  seek(t: number): void {
    this.clock.t = Math.max(0, t)
  }

  stop(): void {
    this.running = false
    this.cancel()
  }

  /** The page's visibility changed. */
  visibility(): void {
    if (this.frameHost.hidden()) {
      this.cancel()
      this.clock.pause()
    } else {
      this.schedule()
    }
  }

  /** A pointer move may spawn a sparkle: at most every 48 ms, never over the cap. */
  pointerSparkle(nowMs: number, particles: ParticleField, x: number, y: number, random: Random): boolean {
    if (!this.running || !this.sparkles.allow(nowMs, particles.items.length)) return false
    particles.sparkle(x, y, random)
    return true
  }

  private cancel(): void {
    if (this.handle !== null) this.frameHost.cancelFrame(this.handle)
    this.handle = null
  }

  private schedule(): void {
    if (!this.running || this.handle !== null || this.frameHost.hidden()) return
    this.handle = this.frameHost.requestFrame((now) => this.tick(now))
  }

  private tick(now: number): void {
    this.handle = null
    if (!this.running) return
    if (this.frameHost.hidden()) {
      this.clock.pause()
      return
    }
    if (now < this.nextDraw - SLOT_TOLERANCE_MS) {
      this.schedule()
      return
    }
    const slot = 1000 / MAX_FPS
    // A late frame starts a new grid rather than drawing a burst to catch up.
    this.nextDraw = now - this.nextDraw > slot ? now + slot : this.nextDraw + slot
    const dt = this.clock.frame(now)
    this.frames++
    if (this.frameTimes.length < 4096) this.frameTimes.push(now)
    const due = dueBursts(this.clock.t, this.fired)
    if (due.length) this.hooks.bursts(due)
    this.publish()
    this.parallax.follow(dt)
    this.hooks.frame(this.clock.t, dt)
    // Two more seconds let the last bursts fade out of the picture; then the loop rests.
    if (this.clock.t > RUN_END + SETTLE_S) return
    this.schedule()
  }

  private publish(): void {
    const s = stateAt(this.clock.t)
    const l = this.last
    this.last = s
    if (
      l &&
      l.titleCount === s.titleCount &&
      l.captionIndex === s.captionIndex &&
      l.unlocked === s.unlocked &&
      l.presented === s.presented &&
      l.blessing === s.blessing
    )
      return
    this.hooks.state(s)
  }
}
