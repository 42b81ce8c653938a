// Who plays and stops the awakening sound. The host plays it itself at start-up and on a tray
// or command replay; an overlay plays it only from its own replay button and, in the modal
// layer, when shown. Nothing plays while the games' mute flag is "1", read at each play, and
// an overlay that goes away stops only a sound it started itself.
export type OverlayMode = 'window' | 'embedded' | 'modal'

export const MUTE_KEY = 'ruvo.mini_games_muted_v1'
export const PLAY = 'play_awakening_audio'
export const STOP = 'stop_awakening_audio'

export interface SoundHost {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>
}

export class OverlaySound {
  private started = false

  constructor(
    private readonly mode: OverlayMode,
    private readonly host: SoundHost,
    private readonly muted: () => boolean,
  ) {}

  private send(name: string): void {
    try {
      void this.host.invoke(name).catch(() => {})
    } catch {
      // A missing host is as good as a failed command: the run goes on silently.
    }
  }

  private play(): void {
    if (this.muted()) return
    this.started = true
    this.send(PLAY)
  }

  private stop(): void {
    this.started = false
    this.send(STOP)
  }

  /** The overlay appeared. */
  shown(): void {
    if (this.mode === 'modal') this.play()
  }

  replayButton(): void {
    this.play()
  }

  /** "ruvo:awakening-replay": the host already plays it. */
  replayEvent(): void {}

  /** Skip or enter. */
  closing(): void {
    this.stop()
  }

  /** Taken out of its container. */
  removed(): void {
    if (this.started) this.stop()
  }
}

export function mutedIn(store: { get(key: string): string | null }): () => boolean {
  return () => {
    try {
      return store.get(MUTE_KEY) === '1'
    } catch {
      return false
    }
  }
}
