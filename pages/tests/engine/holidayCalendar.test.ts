import { describe, expect, it } from 'vitest'
import { dayTypeOf, isWeekday, type DayType } from '../../src/engine/holidayCalendar'
import { dateKey } from '../../src/engine/localDate'
import { at } from './fixtures/tickerSettings'

// Each month written out day by day: H statutory holiday, w workday, . rest day.
const BUILT_IN_YEARS: ReadonlyArray<[number, number, string]> = [
  [2026, 1, 'H..wwwwww..wwwww..wwwww..wwwww.'],
  [2026, 2, '.wwwww..wwwwww.HHHH....wwwww'],
  [2026, 3, '.wwwww..wwwww..wwwww..wwwww..ww'],
  [2026, 4, 'www.H.wwww..wwwww..wwwww..wwww'],
  [2026, 5, 'HH...wwww.wwwww..wwwww..wwwww..'],
  [2026, 6, 'wwwww..wwwww..wwwwH..wwwww..ww'],
  [2026, 7, 'www..wwwww..wwwww..wwwww..wwwww'],
  [2026, 8, '..wwwww..wwwww..wwwww..wwwww..w'],
  [2026, 9, 'wwww..wwwww..wwwww.wwwwwH..www'],
  [2026, 10, 'HHH....www.wwwww..wwwww..wwwww.'],
  [2026, 11, '.wwwww..wwwww..wwwww..wwwww..w'],
  [2026, 12, 'wwww..wwwww..wwwww..wwwww..wwww'],
  [2027, 1, 'H..wwwww..wwwww..wwwww..wwwww.w'],
  [2027, 2, 'wwwwHHHH.....wwwwww..wwwww..'],
  [2027, 3, 'wwwww..wwwww..wwwww..wwwww..www'],
  [2027, 4, 'ww..Hwwww..wwwww..wwwww..wwwww'],
  [2027, 5, 'HH...www.wwwww..wwwww..wwwww..w'],
  [2027, 6, 'wwww..wwHww..wwwww..wwwww..www'],
  [2027, 7, 'ww..wwwww..wwwww..wwwww..wwwww.'],
  [2027, 8, '.wwwww..wwwww..wwwww..wwwww..ww'],
  [2027, 9, 'www..wwwww..wwHww..wwwww.wwwww'],
  [2027, 10, 'HHH....ww.wwwww..wwwww..wwwww..'],
  [2027, 11, 'wwwww..wwwww..wwwww..wwwww..ww'],
  [2027, 12, 'www..wwwww..wwwww..wwwww..wwwww'],
]

const TYPE_OF_MARK: Record<string, DayType> = { H: 'holiday', w: 'workday', '.': 'restday' }

describe('dayTypeOf', () => {
  it.each(BUILT_IN_YEARS)('%i-%i follows the published calendar day by day', (year, month, marks) => {
    expect(marks).toHaveLength(new Date(year, month, 0).getDate())
    const actual = [...marks].map((_, i) => dayTypeOf(at(year, month, i + 1)))
    expect(actual).toEqual([...marks].map((mark) => TYPE_OF_MARK[mark]))
  })

  it.each([
    ['a weekend makeup day is a workday', at(2026, 2, 14), 'workday'],
    ['a bridged Sunday is a rest day', at(2026, 2, 15), 'restday'],
    ['a statutory day is a holiday although it is also a day off', at(2026, 2, 16), 'holiday'],
    ['a bridged weekday is a rest day', at(2026, 1, 2), 'restday'],
    ['a Sunday makeup day is a workday', at(2026, 1, 4), 'workday'],
  ] as const)('%s', (_, date, type) => {
    expect(dayTypeOf(date)).toBe(type)
  })

  it('decides by the local date, late in the evening as at midnight', () => {
    expect(dayTypeOf(at(2026, 10, 7, 23, 59, 59))).toBe('restday')
    expect(dayTypeOf(at(2026, 10, 8, 0, 0, 0))).toBe('workday')
  })

  it.each([2025, 2028])('uses the weekday rule alone in %i, which has no built-in calendar', (year) => {
    for (let day = new Date(year, 0, 1); day.getFullYear() === year; day = new Date(year, day.getMonth(), day.getDate() + 1)) {
      const weekend = day.getDay() === 0 || day.getDay() === 6
      expect(dayTypeOf(day), dateKey(day)).toBe(weekend ? 'restday' : 'workday')
    }
  })
})

describe('isWeekday', () => {
  it('is true Monday to Friday only, holidays included', () => {
    // 2026-10-05 is a Monday of the National Day week.
    expect([5, 6, 7, 8, 9, 10, 11].map((d) => isWeekday(at(2026, 10, d))))
      .toEqual([true, true, true, true, true, false, false])
  })
})

describe('dateKey', () => {
  it('pads month and day and uses the local date, not the UTC one', () => {
    // 00:30 in Shanghai is still the previous day in UTC.
    expect(dateKey(at(2026, 1, 1, 0, 30))).toBe('2026-01-01')
    expect(dateKey(at(2027, 12, 31, 23, 59, 59))).toBe('2027-12-31')
    expect(dateKey(at(2026, 3, 9))).toBe('2026-03-09')
  })
})
