import fc from 'fast-check'
import { describe, expect, it } from 'vitest'
import { computeCompensation } from '../../src/engine/compensation'
import { dayEarnings } from '../../src/engine/earnings'
import type { TickerSettings } from '../../src/engine/engineInputs'
import { dayTypeOf, isWeekday } from '../../src/engine/holidayCalendar'
import type { OvertimeSession } from '../../src/engine/overtimeSession'
import { overtimeMultiplier, paidDays } from '../../src/engine/payRates'
import { computeWorkStatus } from '../../src/engine/workStatus'
import { momentArb, sessionsAround, settingsArb } from './fixtures/arbitraries'
import { approx } from './fixtures/approx'
import { at, tickerSettings } from './fixtures/tickerSettings'

const H = 3600
const NORMAL_RATE = 1000 / (8 * H)
const WORKDAY_OT_RATE = 187.5 / H

function wage21750(change?: (s: TickerSettings) => void): TickerSettings {
  return tickerSettings((s) => {
    s.monthlySalary = 21_750
    change?.(s)
  })
}

const openSince = (from: Date): OvertimeSession[] => [{ start: from.getTime() }]

describe('phase and its companion values', () => {
  const settings = wage21750()
  const tuesday = (h: number, m = 0, s = 0) => at(2026, 3, 10, h, m, s)
  const evening = openSince(tuesday(18))

  it.each([
    ['08:59:59', tuesday(8, 59, 59), [], 'before', { secondsToOn: 1 }],
    ['09:00', tuesday(9), [], 'working', { secondsToOff: 9 * H }],
    ['11:59:59', tuesday(11, 59, 59), [], 'working', { secondsToOff: 6 * H + 1 }],
    ['12:00', tuesday(12), [], 'lunch', {}],
    ['13:00', tuesday(13), [], 'working', { secondsToOff: 5 * H }],
    ['18:00', tuesday(18), [], 'after', {}],
    ['18:00 with an open session', tuesday(18), evening, 'overtime', {}],
    ['07:00 with an open session', tuesday(7), openSince(tuesday(6)), 'overtime', {}],
    ['10:00 with an open session', tuesday(10), openSince(tuesday(9)), 'working', { secondsToOff: 8 * H }],
    ['12:30 with an open session', tuesday(12, 30), openSince(tuesday(9)), 'lunch', {}],
    ['Sunday 10:00', at(2026, 3, 15, 10), [], 'restday', {}],
    ['Sunday 03:00 with an open session', at(2026, 3, 15, 3), openSince(at(2026, 3, 15, 2)), 'overtime', {}],
    ['National Day 10:00', at(2026, 10, 1, 10), [], 'holiday', {}],
    ['a makeup Saturday 10:00', at(2026, 2, 14, 10), [], 'working', { secondsToOff: 8 * H }],
  ] as Array<[string, Date, OvertimeSession[], string, object]>)('%s → %s', (_, now, sessions, phase, companions) => {
    const status = computeWorkStatus(settings, sessions, now)
    expect(status.phase).toBe(phase)
    expect({
      ...('secondsToOn' in status ? { secondsToOn: status.secondsToOn } : {}),
      ...('secondsToOff' in status ? { secondsToOff: status.secondsToOff } : {}),
    }).toEqual(companions)
  })

  it('counts down with the milliseconds', () => {
    const status = computeWorkStatus(settings, [], new Date(2026, 2, 10, 8, 59, 59, 250))
    expect(status.secondsToOn).toBeCloseTo(0.75, 9)
  })

  it('has no lunch phase when the break is empty', () => {
    const noLunch = wage21750((s) => { s.lunchEnd = '12:00' })
    expect(computeWorkStatus(noLunch, [], tuesday(12)).phase).toBe('working')
  })

  it.each([
    ['a workday before work', tuesday(8), [], 0],
    ['a workday in the lunch break', tuesday(12, 30), [], 0.375],
    ['a workday after work', tuesday(20), [], 1],
    ['a Sunday', at(2026, 3, 15, 10), [], 0],
    ['a Sunday in overtime', at(2026, 3, 15, 10), openSince(at(2026, 3, 15, 9)), 1],
  ] as Array<[string, Date, OvertimeSession[], number]>)('day progress on %s is %d', (_, now, sessions, progress) => {
    expect(computeWorkStatus(settings, sessions, now).todayProgress).toBeCloseTo(progress, 9)
  })
})

describe('rate per second', () => {
  it('pays 1 000 a day over 8 hours and nothing at lunch (salary 21 750)', () => {
    const working = computeWorkStatus(wage21750(), [], at(2026, 3, 10, 10))
    expect(working.ratePerSec).toBeCloseTo(NORMAL_RATE, 12)
    expect(working).not.toHaveProperty('otMultiplier')

    const lunch = computeWorkStatus(wage21750(), [], at(2026, 3, 10, 12, 30))
    expect(lunch.ratePerSec).toBe(0)
    expect(lunch.today.normal).toBeCloseTo(375, 9)
    expect(lunch.todayTotal).toBeCloseTo(375, 9)
  })

  it('switches a 10-hour schedule to the workday overtime rate after its 8th hour, still "working"', () => {
    const tenHours = wage21750((s) => { s.workStart = '08:00'; s.workEnd = '19:00' })
    const before = computeWorkStatus(tenHours, [], at(2026, 3, 10, 16, 59, 59))
    expect(before.ratePerSec).toBeCloseTo(NORMAL_RATE, 12)
    expect(before).not.toHaveProperty('otMultiplier')

    const after = computeWorkStatus(tenHours, [], at(2026, 3, 10, 17, 30))
    expect(after.phase).toBe('working')
    expect(after.ratePerSec).toBeCloseTo(WORKDAY_OT_RATE, 12)
    expect(after.otMultiplier).toBe(1.5)
    expect(after.today.normal).toBeCloseTo(1000, 9)
    expect(after.todayTotal).toBeCloseTo(1000 + 0.5 * 187.5, 9)
  })

  it.each([
    ['a workday evening', at(2026, 3, 10, 19), false, 1.5],
    ['a Saturday', at(2026, 3, 14, 19), false, 2],
    ['a Saturday repaid with time off', at(2026, 3, 14, 19), true, 0],
    ['a statutory holiday', at(2026, 10, 1, 19), false, 3],
  ])('pays overtime on %s at ×%d', (_, now, compTime, multiplier) => {
    const started = new Date(now.getTime() - H * 1000)
    const status = computeWorkStatus(wage21750((s) => { s.restDayCompTime = compTime }), openSince(started), now)
    expect(status.phase).toBe('overtime')
    expect(status.otMultiplier).toBe(multiplier)
    expect(status.ratePerSec).toBeCloseTo(125 / H * multiplier, 12)
    expect(status.today.overtimeSec).toBeCloseTo(H, 9)
  })

  it('pays every phase at the around-the-clock rate when the whole day is paid', () => {
    const allday = wage21750((s) => { s.payMode = 'allday' })
    const rate = 21_750 / (31 * 86_400)
    for (const now of [at(2026, 3, 10, 7), at(2026, 3, 10, 10), at(2026, 3, 10, 12, 30), at(2026, 3, 10, 22), at(2026, 3, 14, 10)]) {
      expect(computeWorkStatus(allday, [], now).ratePerSec).toBeCloseTo(rate, 12)
    }
    const february = computeWorkStatus(allday, [], at(2026, 2, 10, 10))
    expect(february.ratePerSec).toBeCloseTo(21_750 / (28 * 86_400), 12)
  })

  it('shows overtime after deductions on the net caliber of a gross salary', () => {
    const net = wage21750((s) => {
      s.displayCaliber = 'net'
      s.social.pension.enabled = true
    })
    const status = computeWorkStatus(net, openSince(at(2026, 3, 10, 18)), at(2026, 3, 10, 19))
    expect(status.caliber).toBe('net')
    expect(status.compensation.netRatio).toBeCloseTo(0.92, 12)
    expect(status.ratePerSec).toBeCloseTo(WORKDAY_OT_RATE * 0.92, 12)
  })

  it('takes overtime on a net salary as typed', () => {
    const netBasis = wage21750((s) => {
      s.salaryBasis = 'net'
      s.displayCaliber = 'gross'
      s.social.pension.enabled = true
    })
    const status = computeWorkStatus(netBasis, openSince(at(2026, 3, 10, 18)), at(2026, 3, 10, 19))
    expect(status.caliber).toBe('net')
    expect(status.ratePerSec).toBeCloseTo(WORKDAY_OT_RATE, 12)
  })
})

describe('paid days', () => {
  it.each([[0, 21.75], [-3, 21.75], [Number.NaN, 21.75], [22, 22], [26, 26]])('%d configured → %d', (configured, days) => {
    expect(paidDays({ paidDaysPerMonth: configured })).toBe(days)
  })

  it('treats 0 exactly like 21.75 and changes the daily wage otherwise', () => {
    const now = at(2026, 3, 10, 19)
    const sessions = openSince(at(2026, 3, 10, 18))
    expect(computeWorkStatus(wage21750((s) => { s.paidDaysPerMonth = 0 }), sessions, now))
      .toEqual(computeWorkStatus(wage21750(), sessions, now))
    const twentyTwo = computeWorkStatus(wage21750((s) => { s.paidDaysPerMonth = 22 }), [], at(2026, 3, 10, 12, 30))
    expect(twentyTwo.today.normal).toBeCloseTo(21_750 / 22 * 3 / 8, 9)
  })

  it.each([
    ['workday', false, 1.5], ['restday', false, 2], ['restday', true, 0], ['holiday', false, 3], ['holiday', true, 3],
  ] as const)('overtime multiplier on a %s (time off: %s) is %d', (type, compTime, multiplier) => {
    expect(overtimeMultiplier(type, compTime)).toBe(multiplier)
  })
})

describe('invariants over any settings, sessions and moment', () => {
  const input = momentArb.chain((now) => fc.tuple(settingsArb, fc.constant(now), sessionsAround(now)))

  it("never pays more normal time in a month than the month's target, and today is today's sum", () => {
    fc.assert(fc.property(input, ([settings, now, sessions]) => {
      const status = computeWorkStatus(settings, sessions, now)
      expect(status.month.normal).toBeLessThanOrEqual(status.compensation.realtimeTargetMonthly)
      const compensation = computeCompensation(settings, now)
      expect(status.today).toEqual(approx(dayEarnings(settings, sessions, now, now.getTime(), compensation)))
      expect(status.todayProgress).toBeGreaterThanOrEqual(0)
      expect(status.todayProgress).toBeLessThanOrEqual(1)
    }), { numRuns: 200 })
  })

  it('never lets earnings go down as the clock moves on within the month', () => {
    const later = input.chain(([settings, now, sessions]) => {
      const endOfMonth = new Date(now.getFullYear(), now.getMonth() + 1, 1).getTime() - 1
      return fc.integer({ min: now.getTime(), max: endOfMonth })
        .map((ms) => [settings, now, new Date(ms), sessions] as const)
    })
    fc.assert(fc.property(later, ([settings, earlier, now, sessions]) => {
      const a = computeWorkStatus(settings, sessions, earlier)
      const b = computeWorkStatus(settings, sessions, now)
      expect(b.month.normal).toBeGreaterThanOrEqual(a.month.normal)
      expect(b.month.overtime).toBeGreaterThanOrEqual(a.month.overtime)
      expect(b.month.overtimeSec).toBeGreaterThanOrEqual(a.month.overtimeSec)
      if (now.getDate() === earlier.getDate()) expect(b.todayTotal).toBeGreaterThanOrEqual(a.todayTotal)
    }), { numRuns: 200 })
  })

  it('pays a month with every workday worked in full its target, or a daily wage per paid day below 22', () => {
    fc.assert(fc.property(settingsArb, fc.integer({ min: 0, max: 23 }), (settings, month) => {
      const year = 2026 + Math.floor(month / 12)
      const lastMoment = new Date(new Date(year, month % 12 + 1, 1).getTime() - 1)
      const status = computeWorkStatus(settings, [], lastMoment)
      const target = status.compensation.realtimeTargetMonthly
      if (settings.payMode === 'allday') {
        expect(status.month.normal).toBeCloseTo(target, 2)
        return
      }
      let paid = 0
      for (let d = 1; d <= lastMoment.getDate(); d++) {
        const date = new Date(year, month % 12, d)
        const type = dayTypeOf(date)
        if (type === 'workday' || (type === 'holiday' && isWeekday(date))) paid++
      }
      expect(status.month.normal).toBeCloseTo(Math.min(target, paid * target / paidDays(settings)), 6)
    }), { numRuns: 60 })
  })
})
