// Decides which display refreshes draw. The pet is capped at 30 frames a second: a refresh
// draws when the next slot is due, give or take a few milliseconds of jitter, so 60 Hz gives
// every second refresh (30, not 20) and 144 Hz still averages 30. Timed by the monotonic
// clock the caller passes in (performance.now), never the wall clock, which jumps.

export const PET_FPS = 30
/** A refresh this early still takes the slot. */
export const SLOT_TOLERANCE_MS = 4
/** Largest step the motion model takes, however long the stall. */
export const MAX_DT = 0.05
export const MIN_DT = 0.001

export interface FrameTick {
  /** Seconds since the previous drawn frame, clamped to 0.001…0.05. */
  dt: number
  /** Unclamped seconds since the previous drawn frame, for sheet playback. */
  elapsed: number
  /** Seconds since the time base started. */
  t: number
}

export class FrameClock {
  private start: number | null = null
  private lastDraw = 0
  private nextDue = 0

  constructor(
    private rate = PET_FPS,
    readonly toleranceMs = SLOT_TOLERANCE_MS,
  ) {}

  get fps(): number {
    return this.rate
  }

  get intervalMs(): number {
    return 1000 / this.rate
  }

  /** Largest dt a tick reports: 0.05 s, or one and a half slots when the rate is below 20. */
  get maxDt(): number {
    return Math.max(MAX_DT, 1.5 / this.rate)
  }

  /** A new rate from the next slot on; the time base is kept. */
  setFps(fps: number): void {
    if (!Number.isFinite(fps) || fps <= 0 || fps === this.rate) return
    this.rate = fps
    if (this.start !== null) this.nextDue = this.lastDraw + this.intervalMs
  }

  /** Milliseconds until a refresh would take the next slot (0 when due or not started). */
  msUntilDue(nowMs: number): number {
    if (this.start === null || !Number.isFinite(nowMs)) return 0
    return Math.max(0, this.nextDue - this.toleranceMs - nowMs)
  }

  /** Starts a fresh time base at the next refresh (after a pause, nothing is caught up). */
  reset(): void {
    this.start = null
  }

  /** The drawn frame's timing, or null when this refresh is skipped. */
  tick(nowMs: number): FrameTick | null {
    if (!Number.isFinite(nowMs)) return null
    if (this.start === null) {
      this.start = nowMs
      this.lastDraw = nowMs
      this.nextDue = nowMs + this.intervalMs
      return { dt: MIN_DT, elapsed: 0, t: 0 }
    }
    if (nowMs < this.nextDue - this.toleranceMs) return null
    const elapsedMs = Math.max(0, nowMs - this.lastDraw)
    this.lastDraw = nowMs
    this.nextDue += this.intervalMs
    // Fell more than a slot behind (a stall, a slow machine): start counting slots from here.
    if (this.nextDue < nowMs - this.toleranceMs) this.nextDue = nowMs + this.intervalMs
    return {
      dt: Math.min(this.maxDt, Math.max(MIN_DT, elapsedMs / 1000)),
      elapsed: elapsedMs / 1000,
      t: (nowMs - this.start) / 1000,
    }
  }
}
