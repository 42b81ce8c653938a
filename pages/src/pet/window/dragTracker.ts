// Tap or drag on the pet. A press that travels more than 4 px is a drag: the host moves the
// window with the mouse and reports each new position. After such a system move the page may
// never see the button come up (openbox keeps the release), so the drag also ends 220 ms after
// the window last moved on either axis, on pointercancel and when the window loses focus.

export const TAP_SLOP_PX = 4
export const DRAG_QUIET_MS = 220

export interface DragTimers {
  setTimeout(fn: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
}

export interface DragActions {
  /** The press became a drag: card away (unless pinned), renderer held, host move started. */
  dragStarted(velocityX: number): void
  /** The window moved while dragged; `velocityX` in logical px. */
  dragMoved(velocityX: number): void
  /** The drag is over (landing squash). */
  dragEnded(): void
  tap(): void
}

export class DragTracker {
  private pressed = false
  private moved = false
  private dragging = false
  private downX = 0
  private downY = 0
  private last: { x: number; y: number } | null = null
  private timer: unknown = null

  constructor(
    private readonly actions: DragActions,
    private readonly timers: DragTimers,
    /** Device pixels per logical pixel: window positions arrive in device pixels. */
    private readonly pixelRatio: () => number = () => 1,
  ) {}

  get isDragging(): boolean {
    return this.dragging
  }

  /** Primary button down on the pet, at screen coordinates. */
  pointerDown(screenX: number, screenY: number): void {
    if (!Number.isFinite(screenX) || !Number.isFinite(screenY)) return
    this.pressed = true
    this.moved = false
    this.downX = screenX
    this.downY = screenY
  }

  pointerMove(screenX: number, screenY: number): void {
    if (!this.pressed || this.moved || !Number.isFinite(screenX) || !Number.isFinite(screenY)) return
    const dx = screenX - this.downX
    const dy = screenY - this.downY
    if (Math.hypot(dx, dy) <= TAP_SLOP_PX) return
    this.moved = true
    this.dragging = true
    this.actions.dragStarted(1.5 * dx)
    this.restartQuietTimer()
  }

  pointerUp(): void {
    if (!this.pressed) return
    this.pressed = false
    if (!this.moved) this.actions.tap()
    else this.end()
  }

  /** pointercancel, or the window lost focus: a drag ends, nothing is a tap. */
  cancel(): void {
    this.pressed = false
    if (this.dragging) this.end()
  }

  /** The host says the window is now at (x, y), device pixels. */
  windowMoved(x: number, y: number): void {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return
    const prev = this.last
    this.last = { x, y }
    if (!prev) return
    const dx = x - prev.x
    const dy = y - prev.y
    if (Math.abs(dx) <= 1 && Math.abs(dy) <= 1) return
    const ratio = this.pixelRatio()
    this.dragging = true
    this.actions.dragMoved(dx / (Number.isFinite(ratio) && ratio > 0 ? ratio : 1))
    this.restartQuietTimer()
  }

  dispose(): void {
    this.clearTimer()
  }

  private restartQuietTimer(): void {
    this.clearTimer()
    this.timer = this.timers.setTimeout(() => {
      this.timer = null
      if (this.dragging) this.end()
    }, DRAG_QUIET_MS)
  }

  private clearTimer(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer)
    this.timer = null
  }

  private end(): void {
    this.clearTimer()
    if (!this.dragging) return
    this.dragging = false
    this.actions.dragEnded()
  }
}
