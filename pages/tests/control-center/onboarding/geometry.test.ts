// Where the tour's hole and card land.
import { describe, expect, it } from 'vitest'
import { cardHeight, cardWidth, centredCard, holeRadius, labelEdge, placeCard, spotlightRect, unionRect, visibleRects } from '../../../src/control-center/onboarding/geometry'

const view = { width: 1200, height: 800 }
const card = { width: 410, height: 280 }

describe('card placement', () => {
  it.each([
    ['right wins when it fits', { left: 20, top: 100, width: 200, height: 40 }, 'right', 'right', { left: 236, top: 106 }],
    ['left: right edge 16 px before the target', { left: 900, top: 100, width: 200, height: 200 }, 'left', 'left', { left: 474, top: 124 }],
    ['bottom: centred under the target', { left: 400, top: 50, width: 400, height: 60 }, 'bottom', 'bottom', { left: 395, top: 126 }],
    ['top: centred above the target', { left: 400, top: 600, width: 400, height: 60 }, 'top', 'top', { left: 395, top: 304 }],
    ['preferred right does not fit, left does', { left: 850, top: 100, width: 300, height: 40 }, 'right', 'left', { left: 424, top: 106 }],
    ['preferred top does not fit, then right', { left: 20, top: 20, width: 200, height: 40 }, 'top', 'right', { left: 236, top: 26 }],
  ] as const)('%s', (_name, target, preferred, side, pos) => {
    const placed = placeCard(target, card, view, preferred)
    expect(placed.side).toBe(side)
    expect({ left: placed.left, top: placed.top }).toEqual(pos)
  })

  it('none fitting: the preferred side, clamped into the window with 16 px margins', () => {
    const big = { left: 10, top: 10, width: 1180, height: 780 }
    expect(placeCard(big, card, view, 'bottom')).toEqual({ side: 'bottom', left: 395, top: 504 })
    expect(placeCard(big, card, view, 'right')).toEqual({ side: 'right', left: 774, top: 28 })
  })

  it('width follows the window between 300 and 410, height as measured but at least 220', () => {
    expect([200, 360, 400, 1000].map(cardWidth)).toEqual([300, 328, 368, 410])
    expect([cardHeight(null), cardHeight(100), cardHeight(300)]).toEqual([280, 220, 300])
    expect(centredCard(card, view)).toEqual({ left: 395, top: 260 })
  })
})

describe('the spotlight', () => {
  it('grows the target by 7 px, stays 4 px inside the window and is at least 24 × 24', () => {
    expect(spotlightRect({ left: 100, top: 100, width: 50, height: 20 }, view)).toEqual({ left: 93, top: 93, width: 64, height: 34 })
    expect(spotlightRect({ left: 0, top: 0, width: 1200, height: 800 }, view)).toEqual({ left: 4, top: 4, width: 1192, height: 792 })
    expect(spotlightRect({ left: 300, top: 300, width: 2, height: 2 }, view)).toEqual({ left: 289, top: 289, width: 24, height: 24 })
  })

  it('rounds its corners by min(12, half the sides)', () => {
    expect(holeRadius({ left: 0, top: 0, width: 100, height: 100 })).toBe(12)
    expect(holeRadius({ left: 0, top: 0, width: 100, height: 16 })).toBe(8)
  })

  it.each([
    ['a sidebar row: beside, off the top-right corner', { left: 4, top: 113, width: 227, height: 46 }, 'beside'],
    ['a drawer at the right edge: above', { left: 740, top: 66, width: 456, height: 730 }, 'above'],
    ['at the right edge and the top: below', { left: 900, top: 4, width: 296, height: 60 }, 'below'],
    ['as tall as the window at the right edge: inside', { left: 900, top: 4, width: 296, height: 792 }, 'inside'],
  ] as const)('hangs the focus label %s', (_what, hole, edge) => {
    expect(labelEdge(hole, view)).toBe(edge)
  })

  it('spans all visible targets and skips zero-sized ones', () => {
    const rects = visibleRects([
      { left: 10, top: 10, width: 100, height: 20 },
      { left: 500, top: 500, width: 0, height: 30 },
      { left: 10, top: 60, width: 120, height: 20 },
    ])
    expect(unionRect(rects)).toEqual({ left: 10, top: 10, width: 120, height: 70 })
    expect(unionRect([])).toBeNull()
  })
})
