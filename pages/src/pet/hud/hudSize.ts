// The HUD window's size for a view: what the content measures plus the card's margin, within
// the room the host gives it; a view over the cap scrolls inside the window.

export type HudView = 'panel' | 'todo' | 'secretary' | 'prompt' | 'speech' | 'none'

export const HUD_WIDTH = 276
export const HUD_MIN_HEIGHT = 54
export const HUD_MAX_HEIGHT = 272
/** Room around the card for its shadow and the bubble's tail. */
export const HUD_MARGIN = 14
/** A re-measure that moves less than this is not worth moving the window for. */
export const SYNC_THRESHOLD_PX = 4

const DEFAULT_HEIGHT: Record<HudView, number> = {
  panel: 178, todo: 248, secretary: 58, prompt: 176, speech: 108, none: 178,
}

export interface HudSize {
  width: number
  height: number
}

/** The window size for `view` with content `measured` px high (20 or less: not laid out yet). */
export function hudSize(view: HudView, measured: number): HudSize {
  if (!(measured > 20)) return { width: HUD_WIDTH, height: DEFAULT_HEIGHT[view] }
  const height = Math.min(HUD_MAX_HEIGHT, Math.max(HUD_MIN_HEIGHT, Math.round(measured + HUD_MARGIN)))
  return { width: HUD_WIDTH, height }
}

/** Whether a re-measured size should move the window the host placed for `sent`. */
export function needsSync(sent: HudSize, next: HudSize): boolean {
  return Math.abs(next.height - sent.height) > SYNC_THRESHOLD_PX
}
