import { describe, expect, it } from 'vitest'
import { DragTracker } from '../../../src/pet/window/dragTracker'

function setup(ratio = 1) {
  const log: string[] = []
  let pending: { fn: () => void; at: number } | null = null
  let clock = 0
  const tracker = new DragTracker(
    {
      dragStarted: (v) => log.push(`start ${v}`),
      dragMoved: (v) => log.push(`move ${v}`),
      dragEnded: () => log.push('end'),
      tap: () => log.push('tap'),
    },
    {
      setTimeout: (fn, ms) => (pending = { fn, at: clock + ms }),
      clearTimeout: () => (pending = null),
    },
    () => ratio,
  )
  const advance = (ms: number) => {
    clock += ms
    if (pending && pending.at <= clock) {
      const p = pending
      pending = null
      p.fn()
    }
  }
  return { tracker, log, advance }
}

describe('tap or drag', () => {
  it.each([
    { dx: 4, dy: 0, want: ['tap'] },
    { dx: 0, dy: -4, want: ['tap'] },
    { dx: 5, dy: 0, want: ['start 7.5', 'end'] },
    { dx: 3, dy: 3, want: ['start 4.5', 'end'] },
  ])('a press moved by ($dx, $dy) and released gives $want', ({ dx, dy, want }) => {
    const { tracker, log } = setup()
    tracker.pointerDown(100, 100)
    tracker.pointerMove(100 + dx, 100 + dy)
    tracker.pointerUp()
    expect(log).toEqual(want)
  })

  it('ends a vertical drag whose release the page never sees, 220 ms after the last move', () => {
    const { tracker, log, advance } = setup()
    tracker.windowMoved(500, 500)
    tracker.pointerDown(10, 10)
    tracker.pointerMove(10, 30)
    for (let y = 505; y <= 600; y += 5) {
      tracker.windowMoved(500, y)
      advance(100)
    }
    expect(tracker.isDragging).toBe(true)
    advance(120)
    expect(tracker.isDragging).toBe(false)
    expect(log.filter((l) => l === 'end')).toHaveLength(1)
    expect(log).toContain('move 0')
  })

  it('ends on pointercancel or a lost focus, never as a tap', () => {
    const { tracker, log } = setup()
    tracker.pointerDown(0, 0)
    tracker.pointerMove(20, 0)
    tracker.cancel()
    tracker.pointerUp()
    expect(log).toEqual(['start 30', 'end'])
  })

  it('divides the window\'s device-pixel moves by the pixel ratio and ignores a 1 px jitter', () => {
    const { tracker, log } = setup(2)
    tracker.windowMoved(100, 100)
    tracker.windowMoved(101, 101)
    tracker.windowMoved(121, 101)
    tracker.windowMoved(NaN, 0)
    expect(log).toEqual(['move 10'])
  })
})
