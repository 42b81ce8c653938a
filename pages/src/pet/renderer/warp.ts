// The body's mesh: a 16 × 16-cell grid over the frame, bent by breathing, hair sway, gaze,
// tilt and the drag pendulum, anchored at the feet. Canvas 2D cannot draw a warped triangle
// mesh, so the grid is cut into a few rectangular pieces, each drawn with the one affine
// transform that fits three of its corners; a piece is split again until every vertex it
// covers lands within a device pixel of where the mesh puts it.
import { clamp, smoothstep } from './petMotion'

export const GRID_CELLS = 16
export const GRID_VERTS = GRID_CELLS + 1
/** drawImage calls a frame may spend on the body before the single transform takes over. */
export const PIECE_BUDGET = 64
/** How far (device px) any vertex of a piece may land from the mesh. */
export const FIT_TOLERANCE_PX = 1

/** The motion terms the warp reads. */
export interface WarpTerms {
  scaleX: number
  scaleY: number
  offsetX: number
  offsetY: number
  tilt: number
  breath: number
  hairWavePhase: number
  hairWaveAmp: number
  headNod: number
  lookX: number
  lookY: number
  facing: number
  dragPendulum: number
}

export const RESTING_TERMS: WarpTerms = {
  scaleX: 1, scaleY: 1, offsetX: 0, offsetY: 0, tilt: 0, breath: 0, hairWavePhase: 0, hairWaveAmp: 0,
  headNod: 0, lookX: 0, lookY: 0, facing: 1, dragPendulum: 0,
}

/** Where the mesh puts frame point (u, v), in clip units (−1…1, y up). */
export function warpPoint(u: number, v: number, m: WarpTerms, out: { x: number; y: number } = { x: 0, y: 0 }) {
  let x = (u - 0.5) * m.facing
  let y = v - 1
  const h = clamp(-y, 0, 1)

  // Breathing swells the chest.
  const c = Math.exp(-(((v - 0.62) / 0.2) ** 2))
  x *= 1 + 0.026 * m.breath * c
  y -= 0.011 * m.breath * h

  // Hair and ears at the sides and on top sway.
  const side = smoothstep(0.16, 0.48, Math.abs(u - 0.5)) * smoothstep(0.08, 0.85, h)
  const top = smoothstep(0.72, 1.0, h)
  const weight = clamp(side + 0.55 * top, 0, 1)
  x += Math.sin(m.hairWavePhase + 5.2 * v + 2.6 * u) * m.hairWaveAmp * weight
  y += Math.cos(0.85 * m.hairWavePhase + 4.0 * u) * m.hairWaveAmp * 0.3 * side

  // The head looks and nods.
  const head = Math.pow(h, 1.5)
  x += 0.024 * m.lookX * head
  y += (0.015 * m.lookY + m.headNod) * head

  // The body bends more the higher it is.
  const a = m.tilt * Math.pow(h, 1.15)
  const ca = Math.cos(a)
  const sa = Math.sin(a)
  const bx = x * ca - y * sa
  const by = x * sa + y * ca
  x = bx
  y = by

  // Held in the air, the legs swing.
  const lower = Math.pow(1 - h, 1.35)
  x += 0.22 * m.dragPendulum * lower
  y -= 0.045 * Math.abs(m.dragPendulum) * lower

  out.x = (2 * x * m.scaleX + 2 * m.offsetX) * 0.82
  out.y = (-2 * (y * m.scaleY + 0.5) - 2 * m.offsetY) * 0.82 - 0.06
  return out
}

/**
 * Every vertex of the grid in device pixels of a W × H canvas, row by row from the head:
 * [x0, y0, x1, y1, …]. `out` is reused between frames.
 */
export function warpGrid(m: WarpTerms, width: number, height: number, out: Float64Array = new Float64Array(GRID_VERTS * GRID_VERTS * 2)): Float64Array {
  const p = { x: 0, y: 0 }
  let k = 0
  for (let j = 0; j < GRID_VERTS; j++) {
    const v = j / GRID_CELLS
    for (let i = 0; i < GRID_VERTS; i++) {
      warpPoint(i / GRID_CELLS, v, m, p)
      out[k++] = ((p.x + 1) / 2) * width
      out[k++] = ((1 - p.y) / 2) * height
    }
  }
  return out
}

/** A rectangle of grid cells: columns c0…c1, rows r0…r1 (vertex indices, c0 < c1, r0 < r1). */
export interface Piece {
  c0: number
  c1: number
  r0: number
  r1: number
}

const vx = (g: Float64Array, i: number, j: number) => g[(j * GRID_VERTS + i) * 2]
const vy = (g: Float64Array, i: number, j: number) => g[(j * GRID_VERTS + i) * 2 + 1]

/**
 * Which of the 16 × 16 cells of a frame hold any visible texel (row by row from the head).
 * Empty cells are neither drawn nor fitted: most of the frame around the body is clear.
 */
export type CellMask = Uint8Array

export const FULL_MASK: CellMask = new Uint8Array(GRID_CELLS * GRID_CELLS).fill(1)

/** A vertex matters when one of the up to four cells around it is visible. */
function vertexUsed(mask: CellMask, i: number, j: number, piece: Piece): boolean {
  for (let cj = Math.max(piece.r0, j - 1); cj <= Math.min(piece.r1 - 1, j); cj++) {
    for (let ci = Math.max(piece.c0, i - 1); ci <= Math.min(piece.c1 - 1, i); ci++) {
      if (mask[cj * GRID_CELLS + ci]) return true
    }
  }
  return false
}

export function pieceHasContent(mask: CellMask, piece: Piece): boolean {
  for (let j = piece.r0; j < piece.r1; j++) for (let i = piece.c0; i < piece.c1; i++) if (mask[j * GRID_CELLS + i]) return true
  return false
}

/**
 * How far the piece's affine fit (exact at its top-left, top-right and bottom-left corners)
 * puts its visible vertices from the mesh, in device pixels: the unfitted bottom-right
 * corner, and the worst of all of them.
 */
export function pieceFitError(g: Float64Array, piece: Piece, mask: CellMask = FULL_MASK): { corner: number; vertex: number } {
  const { c0, c1, r0, r1 } = piece
  const ox = vx(g, c0, r0)
  const oy = vy(g, c0, r0)
  const ux = (vx(g, c1, r0) - ox) / (c1 - c0)
  const uy = (vy(g, c1, r0) - oy) / (c1 - c0)
  const wx = (vx(g, c0, r1) - ox) / (r1 - r0)
  const wy = (vy(g, c0, r1) - oy) / (r1 - r0)
  let corner = 0
  let vertex = 0
  for (let j = r0; j <= r1; j++) {
    for (let i = c0; i <= c1; i++) {
      if (!vertexUsed(mask, i, j, piece)) continue
      const px = ox + ux * (i - c0) + wx * (j - r0)
      const py = oy + uy * (i - c0) + wy * (j - r0)
      const d = Math.hypot(px - vx(g, i, j), py - vy(g, i, j))
      if (d > vertex) vertex = d
      if (i === c1 && j === r1) corner = d
    }
  }
  return { corner, vertex }
}

export interface PiecePlan {
  pieces: Piece[]
  /** The largest distance of an unfitted corner from its vertex, device pixels. */
  maxCornerError: number
  /** The largest distance of any visible vertex from the mesh, device pixels. */
  maxVertexError: number
  /**
   * False when the budget ran out: draw the single transform instead. A piece of one cell is
   * the mesh's own resolution and is kept even when its corner misses by more than the
   * tolerance (a little during fast drags); the overlap grows to cover that.
   */
  fits: boolean
}

export interface PlanLimits {
  /** Unfitted corner to its vertex, device px: keeps neighbouring pieces joined. */
  corner: number
  /** Any vertex of a piece to the mesh, device px: keeps the hair sway and bends visible. */
  vertex: number
  budget: number
}

export const DEFAULT_LIMITS: PlanLimits = { corner: FIT_TOLERANCE_PX, vertex: 2.5, budget: PIECE_BUDGET }

/**
 * Cuts the grid into as few pieces as keep every unfitted corner within a device pixel and
 * every vertex near the mesh: row strips first (the body bends along its height), columns
 * where the hair sway varies across a row. Gives up (fits false) once more than the budget
 * would be needed.
 */
export function planPieces(g: Float64Array, mask: CellMask = FULL_MASK, limits: PlanLimits = DEFAULT_LIMITS): PiecePlan {
  const done: Piece[] = []
  const queue: Piece[] = [{ c0: 0, c1: GRID_CELLS, r0: 0, r1: GRID_CELLS }]
  let maxCornerError = 0
  let maxVertexError = 0
  while (queue.length > 0) {
    const piece = queue.pop()!
    if (!pieceHasContent(mask, piece)) continue
    const error = pieceFitError(g, piece, mask)
    const rows = piece.r1 - piece.r0
    const cols = piece.c1 - piece.c0
    if ((error.corner <= limits.corner && error.vertex <= limits.vertex) || (rows === 1 && cols === 1)) {
      done.push(piece)
      maxCornerError = Math.max(maxCornerError, error.corner)
      maxVertexError = Math.max(maxVertexError, error.vertex)
    } else if (rows > 1) {
      const mid = piece.r0 + (rows >> 1)
      queue.push({ ...piece, r0: mid }, { ...piece, r1: mid })
    } else {
      const mid = piece.c0 + (cols >> 1)
      queue.push({ ...piece, c0: mid }, { ...piece, c1: mid })
    }
    if (done.length + queue.length > limits.budget) {
      return { pieces: [], maxCornerError: Infinity, maxVertexError: Infinity, fits: false }
    }
  }
  // Drawn from the head down, left to right, so overlaps always fall the same way.
  done.sort((a, b) => a.r0 - b.r0 || a.c0 - b.c0)
  return { pieces: done, maxCornerError, maxVertexError, fits: true }
}

/** Source rectangle of the frame inside its texture, in texture pixels. */
export interface TexRect {
  x: number
  y: number
  w: number
  h: number
}

/** The slice of the 2D context the pieces need; a recording fake stands in for it in tests. */
export interface PieceContext {
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void
  drawImage(image: CanvasImageSource, sx: number, sy: number, sw: number, sh: number, dx: number, dy: number, dw: number, dh: number): void
}

/**
 * Draws each piece with its affine transform. Every piece reaches `overlapPx` device pixels
 * (at least one) past its edges, inside the frame, so that the gaps at unfitted corners never
 * show.
 */
export function drawPieces(
  ctx: PieceContext,
  image: CanvasImageSource,
  frame: TexRect,
  g: Float64Array,
  pieces: readonly Piece[],
  overlapPx = 1,
): number {
  let calls = 0
  for (const p of pieces) {
    const sx0 = frame.x + (frame.w * p.c0) / GRID_CELLS
    const sx1 = frame.x + (frame.w * p.c1) / GRID_CELLS
    const sy0 = frame.y + (frame.h * p.r0) / GRID_CELLS
    const sy1 = frame.y + (frame.h * p.r1) / GRID_CELLS
    const sw = sx1 - sx0
    const sh = sy1 - sy0
    const ox = vx(g, p.c0, p.r0)
    const oy = vy(g, p.c0, p.r0)
    const a = (vx(g, p.c1, p.r0) - ox) / sw
    const b = (vy(g, p.c1, p.r0) - oy) / sw
    const c = (vx(g, p.c0, p.r1) - ox) / sh
    const d = (vy(g, p.c0, p.r1) - oy) / sh
    // One device pixel in texels along each axis of this piece.
    const padX = overlapPx / Math.max(1e-6, Math.hypot(a, b))
    const padY = overlapPx / Math.max(1e-6, Math.hypot(c, d))
    const lx = Math.max(frame.x, sx0 - padX)
    const rx = Math.min(frame.x + frame.w, sx1 + padX)
    const ty = Math.max(frame.y, sy0 - padY)
    const by = Math.min(frame.y + frame.h, sy1 + padY)
    if (!(rx > lx && by > ty) || ![a, b, c, d, ox, oy].every(Number.isFinite)) continue
    ctx.setTransform(a, b, c, d, ox, oy)
    ctx.drawImage(image, lx, ty, rx - lx, by - ty, lx - sx0, ty - sy0, rx - lx, by - ty)
    calls++
  }
  return calls
}

/**
 * The single-transform placement: the frame as a square of 0.82 × min(W, H) standing on a
 * point near the bottom centre, turned by the tilt and mirrored by the facing.
 */
export function singleTransform(m: WarpTerms, width: number, height: number) {
  const side = 0.82 * Math.min(width, height)
  const ox = width * (0.5 + 0.8 * m.offsetX)
  const oy = height * (0.91 + 0.8 * m.offsetY)
  const ca = Math.cos(m.tilt)
  const sa = Math.sin(m.tilt)
  const sx = m.scaleX * m.facing
  const sy = m.scaleY
  // rotate(tilt) · scale(sx, sy), then the square's local box (−side/2, −side) … (side/2, 0).
  return { a: ca * sx, b: sa * sx, c: -sa * sy, d: ca * sy, e: ox, f: oy, side }
}

export function drawSingle(ctx: PieceContext, image: CanvasImageSource, frame: TexRect, m: WarpTerms, width: number, height: number): void {
  const t = singleTransform(m, width, height)
  if (![t.a, t.b, t.c, t.d, t.e, t.f].every(Number.isFinite)) return
  ctx.setTransform(t.a, t.b, t.c, t.d, t.e, t.f)
  ctx.drawImage(image, frame.x, frame.y, frame.w, frame.h, -t.side / 2, -t.side, t.side, t.side)
}
