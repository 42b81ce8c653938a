// Where the spotlight hole and the tour card go. Pure rectangles in window coordinates.
import type { Placement } from './tours'

export interface Rect {
  left: number
  top: number
  width: number
  height: number
}
export interface Size {
  width: number
  height: number
}

export const SPOT_PAD = 7
export const SPOT_INSET = 4
export const SPOT_MIN = 24
export const CARD_GAP = 16
export const CARD_MARGIN = 16
export const CARD_MIN_WIDTH = 300
export const CARD_MAX_WIDTH = 410
export const CARD_MIN_HEIGHT = 220
export const CARD_UNMEASURED_HEIGHT = 280
export const REMEASURE_MS = 650
export const CLICK_ADVANCE_MS = 150

/** The union of the rectangles, or null for none. */
export function unionRect(rects: readonly Rect[]): Rect | null {
  if (rects.length === 0) return null
  let left = Infinity
  let top = Infinity
  let right = -Infinity
  let bottom = -Infinity
  for (const r of rects) {
    left = Math.min(left, r.left)
    top = Math.min(top, r.top)
    right = Math.max(right, r.left + r.width)
    bottom = Math.max(bottom, r.top + r.height)
  }
  return { left, top, width: right - left, height: bottom - top }
}

/** Rectangles worth spotlighting: hidden and zero-sized ones are skipped. */
export function visibleRects(rects: readonly Rect[]): Rect[] {
  return rects.filter((r) => r.width > 0 && r.height > 0)
}

/** The hole: the target enlarged by 7 px, kept 4 px inside the window, at least 24 × 24. */
export function spotlightRect(target: Rect, view: Size): Rect {
  let left = Math.max(SPOT_INSET, target.left - SPOT_PAD)
  let top = Math.max(SPOT_INSET, target.top - SPOT_PAD)
  let right = Math.min(view.width - SPOT_INSET, target.left + target.width + SPOT_PAD)
  let bottom = Math.min(view.height - SPOT_INSET, target.top + target.height + SPOT_PAD)
  if (right - left < SPOT_MIN) {
    const mid = (left + right) / 2
    left = mid - SPOT_MIN / 2
    right = mid + SPOT_MIN / 2
  }
  if (bottom - top < SPOT_MIN) {
    const mid = (top + bottom) / 2
    top = mid - SPOT_MIN / 2
    bottom = mid + SPOT_MIN / 2
  }
  return { left, top, width: right - left, height: bottom - top }
}

export function holeRadius(hole: Rect): number {
  return Math.min(12, hole.width / 2, hole.height / 2)
}

/** Room the focus label needs beside the ring (its width and a gap) and above or below it. */
export const LABEL_ROOM_X = 132
export const LABEL_ROOM_Y = 28
export type LabelEdge = 'beside' | 'above' | 'below' | 'inside'

/**
 * Where the "📍 当前引导焦点" label hangs: off the ring's top-right corner, outward, where the
 * window has room on the right. Sidebar rows are stacked tight, so a label above or astride the
 * ring covered the row above; beside it lies only the shaded page, above the card's top. Above
 * the ring when the target reaches the right edge, below when it also touches the top, inside
 * when it fills the height.
 */
export function labelEdge(hole: Rect, view: { width: number; height: number }): LabelEdge {
  const room = { right: view.width - (hole.left + hole.width), below: view.height - (hole.top + hole.height) }
  if (room.right >= LABEL_ROOM_X && hole.top >= LABEL_ROOM_Y - 8) return 'beside'
  if (hole.top >= LABEL_ROOM_Y) return 'above'
  if (room.below >= LABEL_ROOM_Y) return 'below'
  return 'inside'
}

export function cardWidth(viewWidth: number): number {
  return Math.min(CARD_MAX_WIDTH, Math.max(CARD_MIN_WIDTH, viewWidth - 32))
}

export function cardHeight(measured: number | null): number {
  return measured === null ? CARD_UNMEASURED_HEIGHT : Math.max(CARD_MIN_HEIGHT, measured)
}

const ORDER: Placement[] = ['right', 'left', 'bottom', 'top']

function positionOn(side: Placement, target: Rect, card: Size): { left: number; top: number } {
  switch (side) {
    case 'right':
      return { left: target.left + target.width + CARD_GAP, top: target.top + Math.min(18, target.height * 0.15) }
    case 'left':
      return { left: target.left - CARD_GAP - card.width, top: target.top + Math.min(24, target.height * 0.15) }
    case 'bottom':
      return { left: target.left + target.width / 2 - card.width / 2, top: target.top + target.height + CARD_GAP }
    case 'top':
      return { left: target.left + target.width / 2 - card.width / 2, top: target.top - CARD_GAP - card.height }
  }
}

function fits(pos: { left: number; top: number }, card: Size, view: Size): boolean {
  return (
    pos.left >= CARD_MARGIN &&
    pos.top >= CARD_MARGIN &&
    pos.left + card.width <= view.width - CARD_MARGIN &&
    pos.top + card.height <= view.height - CARD_MARGIN
  )
}

function clamp(value: number, low: number, high: number): number {
  // A window narrower than the card keeps its left margin.
  return Math.max(low, Math.min(high, value))
}

export interface CardPlacement {
  side: Placement
  left: number
  top: number
}

/**
 * The preferred side first, then right, left, bottom, top; the first on which the card fits
 * with 16 px margins wins, else the preferred one. The result is clamped into the window.
 */
export function placeCard(target: Rect, card: Size, view: Size, preferred: Placement): CardPlacement {
  const sides = [preferred, ...ORDER.filter((s) => s !== preferred)]
  const side = sides.find((s) => fits(positionOn(s, target, card), card, view)) ?? preferred
  const pos = positionOn(side, target, card)
  return {
    side,
    left: clamp(pos.left, CARD_MARGIN, view.width - CARD_MARGIN - card.width),
    top: clamp(pos.top, CARD_MARGIN, view.height - CARD_MARGIN - card.height),
  }
}

/** Without a target the card sits in the middle of the window. */
export function centredCard(card: Size, view: Size): { left: number; top: number } {
  return { left: Math.max(CARD_MARGIN, (view.width - card.width) / 2), top: Math.max(CARD_MARGIN, (view.height - card.height) / 2) }
}
