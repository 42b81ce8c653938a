import { describe, expect, it } from 'vitest'
import {
  closeStaleSessions, deleteSession, endSessionAt, latestEndToday, openSession, pruneSessions, readSessions,
  sessionPay, startSessionAt,
} from '../../src/engine/overtimeLedger'
import { DEFAULT_SETTINGS } from '../../src/settings/settingsDefaults'

const at = (h: number, m: number, day = 14) => new Date(2026, 11, day, h, m).getTime()
const H = 3_600_000

describe('reading and editing sessions', () => {
  it('skips entries without a finite start and reads a bad end as open', () => {
    expect(readSessions([{ start: 1, end: 2 }, { start: '3' }, { end: 4 }, null, { start: Number.NaN }, { start: 5, end: null }, 7]))
      .toEqual([{ start: 1, end: 2 }, { start: 5 }])
    expect(readSessions({ start: 1 })).toEqual([])
  })

  it('opens one session at a time and closes only the one asked about', () => {
    const one = startSessionAt([{ start: 1, end: 2 }], 10)
    expect(openSession(one)).toEqual({ start: 10 })
    expect(startSessionAt(one, 20)).toEqual(one)
    expect(endSessionAt(one, 30, 99)).toEqual(one)
    expect(endSessionAt(one, 30, 10)).toEqual([{ start: 1, end: 2 }, { start: 10, end: 30 }])
    expect(endSessionAt(one, 5)).toEqual([{ start: 1, end: 2 }, { start: 10, end: 10 }])
  })

  it('deletes by start and end, whatever moved meanwhile', () => {
    const list = [{ start: 1, end: 2 }, { start: 3, end: 4 }, { start: 5 }]
    expect(deleteSession(list, { start: 3, end: 4 })).toEqual([{ start: 1, end: 2 }, { start: 5 }])
    expect(deleteSession(list.slice(1), { start: 1, end: 2 })).toEqual(list.slice(1))
    expect(deleteSession(list, { start: 5 })).toEqual(list.slice(0, 2))
  })

  it('prunes sessions that ended more than 62 days ago, never an open one', () => {
    const now = at(12, 0)
    const day = 86_400_000
    const list = [{ start: now - 70 * day, end: now - 62 * day - 1 }, { start: now - 63 * day, end: now - 62 * day }, { start: now - 90 * day }]
    expect(pruneSessions(list, now)).toEqual(list.slice(1))
  })

  it('finds the latest end today', () => {
    expect(latestEndToday([{ start: at(18, 0), end: at(19, 0) }, { start: at(20, 0), end: at(21, 0) }, { start: at(22, 0, 13), end: at(23, 0, 13) }], at(22, 0)))
      .toBe(at(21, 0))
    expect(latestEndToday([{ start: at(22, 0, 13), end: at(23, 0, 13) }], at(22, 0))).toBeNull()
  })
})

describe('closeStaleSessions', () => {
  const start = at(23, 0, 13)
  it.each([
    ['just after midnight: not yet two hours', at(0, 30), null, null, undefined],
    ['two hours passed, nobody seen: start + 2 h', at(9, 0), null, null, at(1, 0)],
    ['the user still at it since before the deadline: stays open', at(1, 30), at(0, 45), null, undefined],
    ['a run that began after the deadline does not count', at(2, 0), at(1, 30), null, at(1, 0)],
    ['the run going on at the deadline ended at 01:40', at(9, 0), null, { start: at(0, 50), end: at(1, 40) }, at(1, 40)],
    ['a run that ended before the deadline', at(9, 0), null, { start: at(23, 30, 13), end: at(0, 40) }, at(1, 0)],
  ])('%s', (_, now, ongoingSince, lastRun, end) => {
    const { sessions, changed } = closeStaleSessions([{ start }], now, { ongoingSince, lastRun })
    expect(sessions[0].end).toBe(end)
    expect(changed).toBe(end !== undefined)
  })

  it('never ends after now or before the start, and leaves today\'s and closed sessions alone', () => {
    const early = { start: at(22, 0, 13) }
    const out = closeStaleSessions([early, { start: at(8, 0), end: at(9, 0) }, { start: at(0, 10) }], at(0, 30, 14) + 2 * H, {
      ongoingSince: null, lastRun: { start: at(23, 0, 13), end: at(9, 0, 14) },
    })
    expect(out.sessions).toEqual([{ start: early.start, end: at(2, 30) }, { start: at(8, 0), end: at(9, 0) }, { start: at(0, 10) }])
  })
})

describe('sessionPay', () => {
  const settings = { ...DEFAULT_SETTINGS, monthlySalary: 17_400 }
  // 17,400 ÷ 21.75 ÷ 8 = 100 yuan an hour.
  it.each([
    ['a workday evening', at(19, 0, 14), 150],
    ['a Saturday', at(10, 0, 12), 200],
    ['New Year\'s Day', new Date(2027, 0, 1, 10).getTime(), 300],
  ])('pays an hour on %s at its own multiplier', (_, start, pay) => {
    expect(sessionPay(settings, { start, end: start + H }, start + H)).toBeCloseTo(pay, 6)
  })

  it('pays rest-day overtime repaid with time off nothing, and counts a running one until now', () => {
    expect(sessionPay({ ...settings, restDayCompTime: true }, { start: at(10, 0, 12), end: at(11, 0, 12) }, 0)).toBe(0)
    expect(sessionPay(settings, { start: at(19, 0) }, at(19, 30))).toBeCloseTo(75, 6)
  })
})
