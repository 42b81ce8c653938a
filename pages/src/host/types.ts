// The page side of the host bridge: commands, events and the window's own services.

export type Unlisten = () => void

export interface OuterPosition {
  x: number
  y: number
}

export interface WindowServices {
  /** Starts a mouse-driven move of this window; it follows the mouse until the button is released. */
  startDragging(): void
  /** Called with the window's new outer position (physical pixels) whenever it moves. */
  onMoved(handler: (position: OuterPosition) => void): Unlisten
  /** Hides this window. */
  hide(): void
  /** Minimises this window; the tray's control-center entry brings it back. */
  minimize(): void
}

export interface NoticeOptions {
  body?: string
  /** A later notice with the same tag replaces the earlier one. */
  tag?: string
  silent?: boolean
}

/** Desktop notifications of the operating system. */
export interface DesktopNotices {
  /** Whether this page may show desktop notifications. */
  permitted(): boolean
  /** Asks for permission when it is still undecided; resolves with the outcome. */
  requestPermission(): Promise<boolean>
  /** Shows a notice; false (and nothing shown) without permission. */
  show(title: string, options?: NoticeOptions): boolean
}

export interface HostClient {
  /** Label of the window this page runs in ("pet", "pet-hud", "settings", "awakening"). */
  readonly label: string
  /** Calls a host command; rejects with the host's error text. */
  invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>
  /** Listens to an event by name until the returned function is called. */
  listen<T = unknown>(name: string, handler: (payload: T) => void): Unlisten
  /**
   * Reads JSON the host serves by address (large snapshots that would be slow as a command
   * answer); rejects with the host's error text.
   */
  fetchData<T = unknown>(path: string): Promise<T>
  /** Sends an event to every window, this one included. */
  emit(name: string, payload?: unknown): void
  readonly window: WindowServices
  readonly notices: DesktopNotices
}

/** The error a failed command rejects with: its message is the host's text, meant for display. */
export class HostError extends Error {
  constructor(
    message: string,
    readonly command: string,
  ) {
    super(message)
    this.name = 'HostError'
  }
}
