import type { Compensation } from './compensation'
import type { TickerSettings } from './engineInputs'
import type { DayType } from './holidayCalendar'
import { LaborLaw } from './laborLaw'
import { daysInMonth } from './localDate'
import { normalCapSeconds, scheduleOf } from './schedule'

/** Paid days per month; 0 or less (or no number at all) means the statutory 21.75. */
export function paidDays(settings: Pick<TickerSettings, 'paidDaysPerMonth'>): number {
  return settings.paidDaysPerMonth > 0 ? settings.paidDaysPerMonth : LaborLaw.PAID_DAYS_PER_MONTH
}

/** Statutory overtime multiplier of a day type; rest-day overtime repaid with time off earns nothing. */
export function overtimeMultiplier(type: DayType, restDayCompTime: boolean): number {
  if (type === 'holiday') return LaborLaw.OT_MULT_HOLIDAY
  if (type === 'restday') return restDayCompTime ? 0 : LaborLaw.OT_MULT_RESTDAY
  return LaborLaw.OT_MULT_WORKDAY
}

/**
 * Yuan per second of normal time. "allday" spreads the month over every second of the month of
 * `date`; "workhours" pays the daily wage over the first (at most 8) scheduled hours.
 */
export function normalRatePerSec(settings: TickerSettings, compensation: Compensation, date: Date): number {
  const target = compensation.realtimeTargetMonthly
  if (settings.payMode === 'allday') {
    return target / (daysInMonth(date.getFullYear(), date.getMonth()) * 86400)
  }
  const cap = normalCapSeconds(scheduleOf(settings))
  return cap > 0 ? target / paidDays(settings) / cap : 0
}

/** Yuan per second of overtime on a day type, after deductions when the ticker shows take-home pay. */
export function overtimeRatePerSec(settings: TickerSettings, type: DayType, compensation: Compensation): number {
  const hourly = compensation.overtimeBase / paidDays(settings) / LaborLaw.STD_DAILY_HOURS
  const rate = hourly / 3600 * overtimeMultiplier(type, settings.restDayCompTime)
  const showsNet = settings.salaryBasis !== 'net' && settings.displayCaliber === 'net'
  return showsNet ? rate * compensation.netRatio : rate
}
