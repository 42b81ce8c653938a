import type { SpriteSheet } from './types'

/** A sheet whose numbers have been checked: every value here is safe to compute with. */
export interface PlayableSheet {
  sheet: string
  cols: number
  rows: number
  frames: number
  /** 0 when the manifest's rate is unusable: the sheet then holds its first frame. */
  fps: number
}

/** A sub-rectangle of a picture in 0…1 texture units. */
export interface TextureRect {
  x: number
  y: number
  w: number
  h: number
}

export const MAX_SHEET_CELLS_PER_SIDE = 16
/** Share of a cell trimmed on every side so a filtered neighbour never bleeds in. */
export const CELL_INSET = 0.004

/** Uneven holds of the four idle frames: long, a quick blink, long, medium. */
export const IDLE_WEIGHTS = [1.75, 0.34, 1.35, 0.85] as const
export const IDLE_WEIGHT_SUM = 4.29
export const IDLE_PACE = 0.65

function cellCount(v: unknown): number | null {
  return typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= MAX_SHEET_CELLS_PER_SIDE ? v : null
}

/**
 * Checks a sheet description from any manifest. A grid that is not 1…16 whole cells a side
 * is no sheet at all; a frame count outside the grid is pulled inside it (frames past the
 * grid would sample outside the picture); a rate that is not a positive number holds frame 0.
 */
export function normalizeSheet(raw: unknown): PlayableSheet | null {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null
  const s = raw as Partial<Record<keyof SpriteSheet, unknown>>
  if (typeof s.sheet !== 'string' || s.sheet === '') return null
  const cols = cellCount(s.cols)
  const rows = cellCount(s.rows)
  if (cols === null || rows === null) return null
  const cells = cols * rows
  const frames = typeof s.frames === 'number' && Number.isFinite(s.frames) ? Math.min(cells, Math.max(1, Math.floor(s.frames))) : 1
  const fps = typeof s.fps === 'number' && Number.isFinite(s.fps) && s.fps > 0 ? s.fps : 0
  return { sheet: s.sheet, cols, rows, frames, fps }
}

/**
 * The rectangle of frame `index`, rows counted from the top, in texture units. Computed in
 * floating point from the grid, so a sheet whose size does not divide evenly (673 px over
 * two columns) never drifts by a rounded cell per column.
 */
export function frameRect(sheet: PlayableSheet, index: number): TextureRect {
  const i = Number.isFinite(index) ? Math.min(sheet.frames - 1, Math.max(0, Math.floor(index))) : 0
  const cw = 1 / sheet.cols
  const ch = 1 / sheet.rows
  const col = i % sheet.cols
  const row = Math.floor(i / sheet.cols)
  return {
    x: col * cw + cw * CELL_INSET,
    y: row * ch + ch * CELL_INSET,
    w: cw * (1 - 2 * CELL_INSET),
    h: ch * (1 - 2 * CELL_INSET),
  }
}

/** A texture rectangle in the picture's own pixels, kept fractional for drawImage. */
export function sourceRect(rect: TextureRect, width: number, height: number): TextureRect {
  return { x: rect.x * width, y: rect.y * height, w: rect.w * width, h: rect.h * height }
}

function positiveModulo(a: number, m: number): number {
  const r = a % m
  return r < 0 ? r + m : r
}

/**
 * The frame shown at `phase` (frames elapsed, fractional). The idle pose with exactly four
 * frames, when not walking, lingers unevenly so the pet blinks instead of ticking.
 */
export function frameIndex(sheet: PlayableSheet, phase: number, pose: string, walking: boolean): number {
  if (sheet.fps <= 0 || !Number.isFinite(phase)) return 0
  if (pose === 'idle' && !walking && sheet.frames === 4) {
    const f = positiveModulo(phase * IDLE_PACE, IDLE_WEIGHT_SUM)
    let sum = 0
    for (let i = 0; i < IDLE_WEIGHTS.length; i++) {
      sum += IDLE_WEIGHTS[i]
      if (sum > f) return i
    }
    return IDLE_WEIGHTS.length - 1
  }
  return positiveModulo(Math.floor(phase), sheet.frames)
}

/**
 * The fractional frame phase of the playing sheet. It restarts when the key (sheet path and
 * "walk" or the pose) changes, on every pose change and on a poke.
 */
export class SheetClock {
  private key = ''
  private pose = ''
  private current = 0

  get phase(): number {
    return this.current
  }

  /** Announces what plays now; answers whether the phase restarted. */
  select(sheetPath: string | null, pose: string, walking: boolean): boolean {
    const key = `${sheetPath ?? ''}|${walking ? 'walk' : pose}`
    if (key === this.key && pose === this.pose) return false
    this.key = key
    this.pose = pose
    this.current = 0
    return true
  }

  poke(): void {
    this.current = 0
  }

  /** Advances by `seconds` at the sheet's rate times the motion's multiplier. */
  advance(seconds: number, fps: number, multiplier = 1): number {
    const step = seconds * fps * multiplier
    const next = this.current + (Number.isFinite(step) && step > 0 ? step : 0)
    this.current = Number.isFinite(next) ? next : 0
    return this.current
  }
}
