import { describe, expect, it } from 'vitest'
import {
  isOutsideWorkHours, normalCapSeconds, parseClock, scheduledSeconds, scheduleOf, workedSecondsUntil,
} from '../../src/engine/schedule'
import { at, tickerSettings } from './fixtures/tickerSettings'

const H = 3600

describe('parseClock', () => {
  it.each([
    ['09:00', 9 * H],
    ['18:30', 18 * H + 30 * 60],
    ['9:5', 9 * H + 5 * 60],
    ['00:00', 0],
    ['23:59', 23 * H + 59 * 60],
    ['18', 18 * H],
    ['abc', 0],
    ['', 0],
    ['xx:30', 30 * 60],
    ['08:yy', 8 * H],
  ])('%j is %i seconds', (text, seconds) => {
    expect(parseClock(text)).toBe(seconds)
  })
})

describe('schedule arithmetic', () => {
  const standard = scheduleOf(tickerSettings())
  const noLunch = scheduleOf(tickerSettings((s) => { s.lunchStart = '12:00'; s.lunchEnd = '12:00' }))
  const tenHours = scheduleOf(tickerSettings((s) => { s.workStart = '08:00'; s.workEnd = '19:00' }))

  it.each([
    ['before the start', 8 * H, 0, 0],
    ['at the start', 9 * H, 0, 0],
    ['mid-morning', 10.5 * H, 1.5 * H, 1.5 * H],
    ['in the lunch break', 12.5 * H, 3 * H, 3.5 * H],
    ['after lunch', 14 * H, 4 * H, 5 * H],
    ['at the end', 18 * H, 8 * H, 9 * H],
    ['late in the evening', 23 * H, 8 * H, 9 * H],
  ])('worked seconds %s', (_, t, withLunch, withoutLunch) => {
    expect(workedSecondsUntil(standard, t)).toBe(withLunch)
    expect(workedSecondsUntil(noLunch, t)).toBe(withoutLunch)
  })

  it('caps normal seconds at eight hours, whatever the length of the schedule', () => {
    expect([scheduledSeconds(standard), normalCapSeconds(standard)]).toEqual([8 * H, 8 * H])
    expect([scheduledSeconds(tenHours), normalCapSeconds(tenHours)]).toEqual([10 * H, 8 * H])
    expect([scheduledSeconds(noLunch), normalCapSeconds(noLunch)]).toEqual([9 * H, 8 * H])
    const short = scheduleOf(tickerSettings((s) => { s.workEnd = '16:00' }))
    expect(normalCapSeconds(short)).toBe(6 * H)
  })
})

describe('isOutsideWorkHours', () => {
  const settings = tickerSettings()
  it.each([
    ['a workday before the start', at(2026, 3, 10, 8, 59, 59), true],
    ['a workday at the start', at(2026, 3, 10, 9), false],
    ['a workday in the lunch break', at(2026, 3, 10, 12, 30), false],
    ['a workday just before the end', at(2026, 3, 10, 17, 59, 59), false],
    ['a workday at the end', at(2026, 3, 10, 18), true],
    ['a Saturday during office hours', at(2026, 3, 14, 10), true],
    ['a makeup Saturday during office hours', at(2026, 2, 14, 10), false],
    ['a weekday holiday during office hours', at(2026, 10, 1, 10), true],
  ])('%s → %s', (_, moment, outside) => {
    expect(isOutsideWorkHours(settings, moment)).toBe(outside)
  })
})
