import { describe, expect, it } from 'vitest'
import { PetMotion, PET_POSES } from '../../../src/pet/renderer/petMotion'
import {
  GRID_CELLS, GRID_VERTS, RESTING_TERMS, drawPieces, drawSingle, planPieces, pieceFitError, warpGrid, warpPoint,
  type PieceContext, type WarpTerms,
} from '../../../src/pet/renderer/warp'

const W = 280
const vertex = (g: Float64Array, i: number, j: number) => [g[(j * GRID_VERTS + i) * 2], g[(j * GRID_VERTS + i) * 2 + 1]]

/** A body in the middle of the frame, as the skins draw it; the clear margins are not fitted. */
const bodyMask = new Uint8Array(GRID_CELLS * GRID_CELLS)
for (let j = 0; j < GRID_CELLS; j++) for (let i = 0; i < GRID_CELLS; i++) {
  bodyMask[j * GRID_CELLS + i] = Math.abs((i + 0.5) / GRID_CELLS - 0.5) < 0.36 && (j + 0.5) / GRID_CELLS > 0.12 ? 1 : 0
}

/** Motion terms the model really produces: every pose, drags, pokes, gaze sweeps. */
function* motionFrames(hasSheet: boolean): Generator<WarpTerms> {
  for (const pose of PET_POSES) {
    const m = new PetMotion()
    for (let f = 0; f < 30 * 12; f++) {
      const t = f / 30
      if (pose === 'poke' && f % 20 === 0) m.triggerPoke(f * 33)
      const dragging = f > 240 && f < 320
      yield m.step({ t, dt: 1 / 30, pose, hovered: false, dragging, dragVelX: dragging ? 30 * Math.sin(t) : 0, hasSheet,
        gazeX: Math.sin(t), gazeY: Math.cos(t), allowInPlaceWalk: true, forceInPlaceWalk: false })
    }
  }
}

describe('warp', () => {
  it('places the frame at rest: feet at the bottom centre, 0.82 of the stage', () => {
    const g = warpGrid(RESTING_TERMS, W, W)
    expect(vertex(g, 8, 16)[0]).toBeCloseTo(W / 2)
    expect(vertex(g, 8, 16)[1]).toBeCloseTo(0.94 * W)
    expect(vertex(g, 0, 0)[0]).toBeCloseTo(0.09 * W)
    expect(vertex(g, 0, 0)[1]).toBeCloseTo(0.12 * W)
  })

  it('keeps the feet put while the body breathes, sways, looks, nods and bends', () => {
    const moved: WarpTerms = { ...RESTING_TERMS, breath: 1, hairWavePhase: 2, hairWaveAmp: 0.04, lookX: 1, lookY: -1, headNod: 0.14, tilt: 0.26 }
    const rest = warpGrid(RESTING_TERMS, W, W)
    const g = warpGrid(moved, W, W)
    for (let i = 0; i < GRID_VERTS; i++) {
      const [x0, y0] = vertex(rest, i, GRID_CELLS)
      const [x1, y1] = vertex(g, i, GRID_CELLS)
      expect(Math.hypot(x1 - x0, y1 - y0)).toBeLessThan(0.1)
    }
    // …and the head does move.
    expect(Math.hypot(vertex(g, 8, 0)[0] - vertex(rest, 8, 0)[0], vertex(g, 8, 0)[1] - vertex(rest, 8, 0)[1])).toBeGreaterThan(10)
  })

  it('mirrors about the centre when facing left', () => {
    const terms: WarpTerms = { ...RESTING_TERMS, breath: 0.7, headNod: 0.05, scaleX: 1.1 }
    for (const [u, v] of [[0.1, 0.2], [0.3, 0.62], [0.9, 0.95]]) {
      const right = warpPoint(u, v, terms)
      const left = warpPoint(u, v, { ...terms, facing: -1 })
      expect(left.x).toBeCloseTo(-right.x)
      expect(left.y).toBeCloseTo(right.y)
    }
  })

  it('keeps every visible vertex of every real frame inside the canvas', () => {
    let lo = Infinity
    let hi = -Infinity
    for (const hasSheet of [true, false]) {
      for (const m of motionFrames(hasSheet)) {
        const g = warpGrid(m, W, W)
        // Only vertices of cells the body can fill; the frame's clear margins may leave.
        for (let j = 2; j < GRID_VERTS; j++) for (let i = 2; i < GRID_VERTS - 2; i++) {
          const [x, y] = vertex(g, i, j)
          lo = Math.min(lo, x, y)
          hi = Math.max(hi, x, y)
        }
      }
    }
    // The highest hops graze the top edge by under a pixel, above the head.
    expect(lo).toBeGreaterThan(-1)
    expect(hi).toBeLessThanOrEqual(W)
  })
})

describe('pieces', () => {
  it('needs one piece at rest and more once the body bends', () => {
    expect(planPieces(warpGrid(RESTING_TERMS, W, W)).pieces).toHaveLength(1)
    const bent = warpGrid({ ...RESTING_TERMS, tilt: 0.2, hairWaveAmp: 0.03, hairWavePhase: 1 }, W, W)
    const whole = { c0: 0, c1: GRID_CELLS, r0: 0, r1: GRID_CELLS }
    expect(pieceFitError(bent, whole).vertex).toBeGreaterThan(5)
    expect(planPieces(bent, bodyMask).pieces.length).toBeGreaterThan(4)
  })

  it('fits real frames within the budget, every unfitted corner within a pixel but single cells', () => {
    let worstCount = 0
    let worstCell = 0
    let worstPiece = 0
    let misses = 0
    for (const hasSheet of [true, false]) {
      for (const m of motionFrames(hasSheet)) {
        const g = warpGrid(m, W, W)
        const plan = planPieces(g, bodyMask)
        if (!plan.fits) misses++
        worstCount = Math.max(worstCount, plan.pieces.length)
        for (const p of plan.pieces) {
          const { corner } = pieceFitError(g, p, bodyMask)
          if (p.c1 - p.c0 === 1 && p.r1 - p.r0 === 1) worstCell = Math.max(worstCell, corner)
          else worstPiece = Math.max(worstPiece, corner)
        }
      }
    }
    expect(misses).toBe(0)
    expect(worstCount).toBeLessThanOrEqual(64)
    expect(worstPiece).toBeLessThanOrEqual(1)
    // A single cell is the mesh's own resolution: its corner may miss a little in fast drags.
    expect(worstCell).toBeLessThan(2)
  }, 30_000)

  it('leaves clear cells out and covers every visible cell exactly once', () => {
    const g = warpGrid({ ...RESTING_TERMS, tilt: 0.15, hairWaveAmp: 0.02 }, W, W)
    const plan = planPieces(g, bodyMask)
    const covered = new Uint8Array(GRID_CELLS * GRID_CELLS)
    for (const p of plan.pieces) for (let j = p.r0; j < p.r1; j++) for (let i = p.c0; i < p.c1; i++) covered[j * GRID_CELLS + i]++
    for (let k = 0; k < covered.length; k++) {
      expect(covered[k]).toBeLessThanOrEqual(1)
      if (bodyMask[k]) expect(covered[k]).toBe(1)
    }
    expect(planPieces(g, new Uint8Array(GRID_CELLS * GRID_CELLS)).pieces).toHaveLength(0)
  })

  it('gives up when the budget cannot hold the pieces', () => {
    const g = warpGrid({ ...RESTING_TERMS, tilt: 0.26, hairWaveAmp: 0.05 }, W, W)
    expect(planPieces(g, undefined, { corner: 1, vertex: 1, budget: 4 }).fits).toBe(false)
  })
})

class RecordingContext implements PieceContext {
  calls: { m: number[]; src: number[]; dst: number[] }[] = []
  private m = [1, 0, 0, 1, 0, 0]
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number) { this.m = [a, b, c, d, e, f] }
  drawImage(_i: CanvasImageSource, sx: number, sy: number, sw: number, sh: number, dx: number, dy: number, dw: number, dh: number) {
    this.calls.push({ m: this.m, src: [sx, sy, sw, sh], dst: [dx, dy, dw, dh] })
  }
  map(m: number[], x: number, y: number) { return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]] }
}

describe('drawing', () => {
  const image = {} as CanvasImageSource
  const frame = { x: 100, y: 50, w: 230, h: 230 }

  it('maps each piece corner onto its vertex and overlaps a device pixel inside the frame', () => {
    const g = warpGrid({ ...RESTING_TERMS, tilt: 0.2, breath: 1, hairWaveAmp: 0.02 }, W, W)
    const plan = planPieces(g, bodyMask)
    const ctx = new RecordingContext()
    expect(drawPieces(ctx, image, frame, g, plan.pieces)).toBe(plan.pieces.length)
    plan.pieces.forEach((p, k) => {
      const { m, src, dst } = ctx.calls[k]
      const sx0 = frame.x + (frame.w * p.c0) / GRID_CELLS
      const sy0 = frame.y + (frame.h * p.r0) / GRID_CELLS
      const sx1 = frame.x + (frame.w * p.c1) / GRID_CELLS
      // The top-right corner of the piece lands on its vertex.
      const [x, y] = ctx.map(m, sx1 - sx0, 0)
      const [gx, gy] = vertex(g, p.c1, p.r0)
      expect(x).toBeCloseTo(gx, 6)
      expect(y).toBeCloseTo(gy, 6)
      // Source never leaves the frame; inner edges reach past the piece.
      expect(src[0]).toBeGreaterThanOrEqual(frame.x)
      expect(src[0] + src[2]).toBeLessThanOrEqual(frame.x + frame.w + 1e-9)
      if (p.c0 > 0) expect(src[0]).toBeLessThan(sx0)
      if (p.r0 > 0) expect(src[1]).toBeLessThan(sy0)
      expect(dst[2]).toBeCloseTo(src[2])
    })
  })

  it('draws nothing from non-finite numbers', () => {
    const ctx = new RecordingContext()
    drawSingle(ctx, image, frame, { ...RESTING_TERMS, tilt: NaN }, W, W)
    const g = warpGrid({ ...RESTING_TERMS, scaleX: NaN }, W, W)
    drawPieces(ctx, image, frame, g, [{ c0: 0, c1: 16, r0: 0, r1: 16 }])
    expect(ctx.calls).toHaveLength(0)
  })

  it('stands the single transform on the bottom centre, mirrored by the facing', () => {
    const ctx = new RecordingContext()
    drawSingle(ctx, image, frame, { ...RESTING_TERMS, facing: -1 }, W, W)
    const { m, dst } = ctx.calls[0]
    const side = 0.82 * W
    expect(dst).toEqual([-side / 2, -side, side, side])
    expect(ctx.map(m, 0, 0)).toEqual([W / 2, 0.91 * W])
    expect(ctx.map(m, -side / 2, -side)[0]).toBeCloseTo(W / 2 + side / 2)
  })
})
