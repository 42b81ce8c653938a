import { describe, expect, it } from 'vitest'
import { annualLeaveDays, unusedLeaveCompensation } from '../../src/engine/annualLeave'
import { formatDuration, formatMoney } from '../../src/engine/displayFormat'

describe('formatMoney', () => {
  it.each([
    [3.14159, 4, '¥3.1416'],
    [1000, undefined, '¥1000.00'],
    [1234567.891, undefined, '¥1234567.89'],
    [0.034722, 4, '¥0.0347'],
    [-3.5, undefined, '¥-3.50'],
    [-0.001, undefined, '¥0.00'],
    [42, 0, '¥42'],
  ])('%d with %s decimals → %s', (value, decimals, text) => {
    expect(formatMoney(value, decimals)).toBe(text)
  })
})

describe('formatDuration', () => {
  it.each([
    [3725.9, '1:02:05'],
    [0, '0:00:00'],
    [59.999, '0:00:59'],
    [-5, '0:00:00'],
    [Number.NaN, '0:00:00'],
    [36 * 3600 + 61, '36:01:01'],
  ])('%d seconds → %s', (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text)
  })
})

describe('annual leave', () => {
  it.each([[0, 0], [0.5, 0], [1, 5], [9.5, 5], [10, 10], [19.5, 10], [20, 15], [35, 15]])(
    '%d years of service give %i days', (years, days) => {
      expect(annualLeaveDays(years)).toBe(days)
    })

  it('pays two extra daily wages of the statutory 21.75-day month per untaken day', () => {
    expect(unusedLeaveCompensation(21_750, 3)).toBeCloseTo(6000, 9)
    expect(unusedLeaveCompensation(21_750, 0)).toBe(0)
  })
})
