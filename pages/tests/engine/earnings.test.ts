import fc from 'fast-check'
import { describe, expect, it } from 'vitest'
import { computeCompensation } from '../../src/engine/compensation'
import { dayEarnings, monthEarnings, type DayEarnings } from '../../src/engine/earnings'
import type { TickerSettings } from '../../src/engine/engineInputs'
import { dayTypeOf, isWeekday } from '../../src/engine/holidayCalendar'
import type { OvertimeSession } from '../../src/engine/overtimeSession'
import { paidDays } from '../../src/engine/payRates'
import { momentArb, sessionsAround, settingsArb } from './fixtures/arbitraries'
import { approx } from './fixtures/approx'
import { at, tickerSettings } from './fixtures/tickerSettings'

const H = 3600
// 21 750 a month is a daily wage of exactly 1 000 and an overtime base of 125 an hour.
const WORKDAY_OT_HOUR = 187.5
const RESTDAY_OT_HOUR = 250
const HOLIDAY_OT_HOUR = 375

function wage21750(change?: (s: TickerSettings) => void): TickerSettings {
  return tickerSettings((s) => {
    s.monthlySalary = 21_750
    change?.(s)
  })
}

function day(settings: TickerSettings, date: Date, until: Date, sessions: OvertimeSession[] = []): DayEarnings {
  return dayEarnings(settings, sessions, date, until.getTime(), computeCompensation(settings, date))
}

function session(from: Date, to?: Date): OvertimeSession {
  return to ? { start: from.getTime(), end: to.getTime() } : { start: from.getTime() }
}

const TUESDAY = at(2026, 3, 10)
const WEDNESDAY = at(2026, 3, 11)

describe('dayEarnings from the schedule', () => {
  it.each([
    ['before work', at(2026, 3, 10, 8), 0, 0],
    ['mid-morning', at(2026, 3, 10, 10, 30), 187.5, 1.5 * H],
    ['in the lunch break', at(2026, 3, 10, 12, 30), 375, 3 * H],
    ['at the end of the day', at(2026, 3, 10, 18), 1000, 8 * H],
    ['the next morning', at(2026, 3, 11, 10), 1000, 8 * H],
  ])('a workday %s', (_, until, normal, workSec) => {
    expect(day(wage21750(), TUESDAY, until)).toEqual(approx({
      type: 'workday', normal, overtime: 0, workSec, overtimeSec: 0,
    }))
  })

  it('is empty up to a moment before the day begins', () => {
    expect(day(wage21750(), TUESDAY, at(2026, 3, 9, 23))).toEqual({
      type: 'workday', normal: 0, overtime: 0, workSec: 0, overtimeSec: 0,
    })
  })

  it('pays a 10-hour schedule the daily wage in its first 8 hours and overtime after', () => {
    const tenHours = wage21750((s) => { s.workStart = '08:00'; s.workEnd = '19:00' })
    expect(day(tenHours, TUESDAY, at(2026, 3, 10, 17))).toEqual(approx({
      type: 'workday', normal: 1000, overtime: 0, workSec: 8 * H, overtimeSec: 0,
    }))
    expect(day(tenHours, TUESDAY, at(2026, 3, 10, 19))).toEqual(approx({
      type: 'workday', normal: 1000, overtime: 2 * WORKDAY_OT_HOUR, workSec: 10 * H, overtimeSec: 2 * H,
    }))
  })

  it('pays a short schedule the full daily wage', () => {
    const sixHours = wage21750((s) => { s.workEnd = '16:00' })
    expect(day(sixHours, TUESDAY, at(2026, 3, 10, 16)).normal).toBeCloseTo(1000, 9)
  })

  it('pays nothing from the schedule on rest days and holidays', () => {
    expect(day(wage21750(), at(2026, 3, 14), at(2026, 3, 14, 20)).normal).toBe(0)
    expect(day(wage21750(), at(2026, 10, 1), at(2026, 10, 1, 20)).normal).toBe(0)
  })
})

describe('dayEarnings from overtime sessions', () => {
  it.each([
    ['17:00–20:00 pays only the two hours after the end', [[17, 20]], 2],
    ['07:00–10:00 pays only the two hours before the start', [[7, 10]], 2],
    ['07:00–20:00 pays both ends', [[7, 20]], 4],
    ['a session in the lunch break pays nothing', [[12.25, 12.75]], 0],
    ['overlapping sessions each count', [[19, 21], [20, 22]], 4],
  ])('on a workday, %s', (_, spans, hours) => {
    const sessions = spans.map(([from, to]) => ({
      start: TUESDAY.getTime() + from * H * 1000, end: TUESDAY.getTime() + to * H * 1000,
    }))
    const result = day(wage21750(), TUESDAY, WEDNESDAY, sessions)
    expect(result.normal).toBeCloseTo(1000, 9)
    expect(result.overtimeSec).toBeCloseTo(hours * H, 9)
    expect(result.overtime).toBeCloseTo(hours * WORKDAY_OT_HOUR, 9)
  })

  it('counts a running session up to the moment asked for', () => {
    const result = day(wage21750(), TUESDAY, at(2026, 3, 10, 21, 30), [session(at(2026, 3, 10, 19))])
    expect(result.overtimeSec).toBeCloseTo(2.5 * H, 9)
    expect(result.overtime).toBeCloseTo(2.5 * WORKDAY_OT_HOUR, 9)
  })

  it.each([
    ['a Saturday', wage21750(), at(2026, 3, 14), 2 * RESTDAY_OT_HOUR],
    ['a Saturday repaid with time off', wage21750((s) => { s.restDayCompTime = true }), at(2026, 3, 14), 0],
    ['a statutory holiday', wage21750(), at(2026, 10, 1), 2 * HOLIDAY_OT_HOUR],
    ['a holiday, time off or not', wage21750((s) => { s.restDayCompTime = true }), at(2026, 10, 1), 2 * HOLIDAY_OT_HOUR],
  ])('10:00–12:00 on %s counts two hours', (_, settings, date, overtime) => {
    const ten = new Date(date.getFullYear(), date.getMonth(), date.getDate(), 10)
    const noon = new Date(date.getFullYear(), date.getMonth(), date.getDate(), 12)
    const result = day(settings, date, noon, [session(ten, noon)])
    expect(result.overtimeSec).toBe(2 * H)
    expect(result.overtime).toBeCloseTo(overtime, 9)
  })

  it('treats a makeup Saturday as a workday', () => {
    const result = day(wage21750(), at(2026, 2, 14), at(2026, 2, 15), [session(at(2026, 2, 14, 10), at(2026, 2, 14, 12))])
    expect(result.overtimeSec).toBe(0)
    expect(result.normal).toBeCloseTo(1000, 9)
  })

  it('splits a session across midnight between the two days, each at its own rate', () => {
    const overnight = [session(at(2026, 3, 13, 22), at(2026, 3, 14, 2))] // Friday into Saturday
    const friday = day(wage21750(), at(2026, 3, 13), at(2026, 3, 15), overnight)
    const saturday = day(wage21750(), at(2026, 3, 14), at(2026, 3, 15), overnight)
    expect(friday.overtime).toBeCloseTo(2 * WORKDAY_OT_HOUR, 9)
    expect(saturday.overtime).toBeCloseTo(2 * RESTDAY_OT_HOUR, 9)
  })

  it('skips damaged and empty sessions', () => {
    const sessions = [
      { start: Number.NaN, end: at(2026, 3, 10, 20).getTime() },
      { start: at(2026, 3, 10, 21).getTime(), end: at(2026, 3, 10, 20).getTime() },
    ]
    expect(day(wage21750(), TUESDAY, WEDNESDAY, sessions).overtime).toBe(0)
  })
})

describe('dayEarnings paid around the clock', () => {
  const allday = wage21750((s) => { s.payMode = 'allday' })

  it('spreads the month over every second of every day', () => {
    // March has 31 days.
    expect(day(allday, TUESDAY, at(2026, 3, 10, 12))).toEqual(approx({
      type: 'workday', normal: 21_750 / 31 / 2, overtime: 0, workSec: 3 * H, overtimeSec: 0,
    }))
    expect(day(allday, at(2026, 3, 14), at(2026, 3, 15)).normal).toBeCloseTo(21_750 / 31, 9)
    expect(day(allday, at(2026, 2, 1), at(2026, 2, 2)).normal).toBeCloseTo(21_750 / 28, 9)
  })

  it('still pays overtime sessions on top', () => {
    const result = day(allday, at(2026, 3, 14), at(2026, 3, 15), [session(at(2026, 3, 14, 10), at(2026, 3, 14, 12))])
    expect(result.overtime).toBeCloseTo(2 * RESTDAY_OT_HOUR, 9)
  })
})

/** The month by its definition: every day's own sum, weekday holidays paid, normal pay capped. */
function monthByDays(settings: TickerSettings, sessions: OvertimeSession[], now: Date) {
  const compensation = computeCompensation(settings, now)
  const target = compensation.realtimeTargetMonthly
  let normal = 0
  let overtime = 0
  let overtimeSec = 0
  for (let d = 1; d <= now.getDate(); d++) {
    const date = new Date(now.getFullYear(), now.getMonth(), d)
    const e = dayEarnings(settings, sessions, date, now.getTime(), compensation)
    normal += e.normal
    overtime += e.overtime
    overtimeSec += e.overtimeSec
    if (settings.payMode !== 'allday' && dayTypeOf(date) === 'holiday' && isWeekday(date)) {
      normal += target / paidDays(settings)
    }
  }
  return { normal: Math.min(normal, target), overtime, overtimeSec }
}

describe('monthEarnings', () => {
  function month(settings: TickerSettings, now: Date, sessions: OvertimeSession[] = []) {
    return monthEarnings(settings, sessions, now, computeCompensation(settings, now))
  }

  it('pays weekday holidays a daily wage by the hour, and by the clock around the clock', () => {
    // 1 and 2 October 2026 are Thursday and Friday; the 3rd is a Saturday.
    expect(month(wage21750(), at(2026, 10, 3, 23)).normal).toBeCloseTo(2000, 9)
    const allday = wage21750((s) => { s.payMode = 'allday' })
    expect(month(allday, at(2026, 10, 3, 23)).normal).toBeCloseTo(21_750 * 71 / (31 * 24), 9)
  })

  it.each([
    ['July 2026: 23 workdays, capped at the monthly salary', at(2026, 7, 31, 23), 21_750],
    ['March 2026: 22 workdays, capped at the monthly salary', at(2026, 3, 31, 23), 21_750],
    // Fewer than 22 paid days at 21.75 a month leave the month short of the salary.
    ['October 2026: 18 workdays and 2 weekday holidays', at(2026, 10, 31, 23), 20_000],
    ['February 2026: 16 workdays and 4 weekday holidays', at(2026, 2, 28, 23), 20_000],
  ])('%s', (_, now, normal) => {
    expect(month(wage21750(), now).normal).toBeCloseTo(normal, 6)
  })

  it('does not cap overtime', () => {
    const evenings: OvertimeSession[] = []
    for (let d = 1; d <= 31; d++) evenings.push(session(at(2026, 7, d, 19), at(2026, 7, d, 21)))
    const result = month(wage21750(), at(2026, 7, 31, 23), evenings)
    // 23 workdays at the workday rate, 8 weekend days at the rest-day rate.
    expect(result.overtimeSec).toBe(31 * 2 * H)
    expect(result.overtime).toBeCloseTo(23 * 2 * WORKDAY_OT_HOUR + 8 * 2 * RESTDAY_OT_HOUR, 6)
  })

  it('agrees with the sum of its days for any sessions of the last 62 days', () => {
    const input = momentArb.chain((now) => fc.tuple(settingsArb, fc.constant(now), sessionsAround(now)))
    fc.assert(fc.property(input, ([settings, now, sessions]) => {
      expect(month(settings, now, sessions)).toEqual(approx(monthByDays(settings, sessions, now)))
    }), { numRuns: 200 })
  })
})
