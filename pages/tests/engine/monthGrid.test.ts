import { describe, expect, it } from 'vitest'
import { dateKey } from '../../src/engine/localDate'
import { monthGrid } from '../../src/engine/monthGrid'
import { at } from './fixtures/tickerSettings'

describe('monthGrid', () => {
  const now = at(2026, 2, 16, 10)

  it('February 2027 starts on a Monday: no leading cells, 28 days and one trailing week', () => {
    const cells = monthGrid(2027, 1, now)
    expect(cells).toHaveLength(35)
    expect(cells[0].dateStr).toBe('2027-02-01')
    expect(cells.filter((c) => c.isCurrentMonth)).toHaveLength(28)
    expect(cells.slice(28).map((c) => c.dateStr)).toEqual([
      '2027-03-01', '2027-03-02', '2027-03-03', '2027-03-04', '2027-03-05', '2027-03-06', '2027-03-07',
    ])
  })

  it('leads with the end of the previous month, across a year boundary', () => {
    // 2026-01-01 is a Thursday.
    const cells = monthGrid(2026, 0, now)
    expect(cells.slice(0, 4).map((c) => [c.dateStr, c.dayNum, c.isCurrentMonth])).toEqual([
      ['2025-12-29', 29, false], ['2025-12-30', 30, false], ['2025-12-31', 31, false], ['2026-01-01', 1, true],
    ])
  })

  it('uses six rows when the month needs them, five otherwise', () => {
    expect(monthGrid(2026, 2, now)).toHaveLength(42) // March 2026: starts Sunday, 31 days
    expect(monthGrid(2026, 1, now)).toHaveLength(35) // February 2026: starts Sunday, 28 days
  })

  it('marks today and the day types of the holiday calendar', () => {
    const cells = monthGrid(2026, 1, now)
    expect(cells.filter((c) => c.isToday).map((c) => c.dateStr)).toEqual(['2026-02-16'])
    const byDate = new Map(cells.map((c) => [c.dateStr, c.dayType]))
    expect(byDate.get('2026-02-14')).toBe('workday')
    expect(byDate.get('2026-02-15')).toBe('restday')
    expect(byDate.get('2026-02-16')).toBe('holiday')
    expect(monthGrid(2026, 2, now).some((c) => c.isToday)).toBe(false)
  })

  it('lays every month of several years out as whole Monday-first weeks of consecutive days', () => {
    for (let year = 2025; year <= 2028; year++) {
      for (let month = 0; month < 12; month++) {
        const cells = monthGrid(year, month, now)
        expect(cells.length % 7).toBe(0)
        expect(cells.length).toBeGreaterThanOrEqual(35)
        const first = new Date(year, month, 1)
        const leading = (first.getDay() + 6) % 7
        cells.forEach((cell, i) => {
          const expected = new Date(year, month, 1 + i - leading)
          expect(cell.dateStr).toBe(dateKey(expected))
          expect((expected.getDay() + 6) % 7).toBe(i % 7)
          expect(cell.isCurrentMonth).toBe(expected.getMonth() === month)
        })
        // No wholly foreign last row.
        expect(cells.slice(-7).some((c) => c.isCurrentMonth) || cells.length === 35).toBe(true)
      }
    }
  })
})
