import { computeCompensation, type Compensation } from './compensation'
import { monthAndTodayEarnings, type DayEarnings, type MonthEarnings } from './earnings'
import type { TickerSettings } from './engineInputs'
import { dayTypeOf, type DayType } from './holidayCalendar'
import { secondsOfDay } from './localDate'
import { hasOpenSession, type OvertimeSession } from './overtimeSession'
import { normalRatePerSec, overtimeMultiplier, overtimeRatePerSec } from './payRates'
import { normalCapSeconds, scheduledSeconds, scheduleOf, workedSecondsUntil } from './schedule'
import { workPhaseOf, type WorkPhase } from './workPhase'

/** The snapshot every view draws from, recomputed from the clock on each refresh. */
export interface WorkStatus {
  type: DayType
  phase: WorkPhase
  /** Yuan earned per second right now. */
  ratePerSec: number
  /** Present only while overtime is being paid. */
  otMultiplier?: number
  today: DayEarnings
  month: MonthEarnings
  todayTotal: number
  /** 0…1 */
  todayProgress: number
  /** Only in "working". */
  secondsToOff?: number
  /** Only in "before". */
  secondsToOn?: number
  caliber: 'gross' | 'net'
  compensation: Compensation
}

export function computeWorkStatus(
  settings: TickerSettings,
  sessions: readonly OvertimeSession[],
  now: Date,
): WorkStatus {
  const compensation = computeCompensation(settings, now)
  const schedule = scheduleOf(settings)
  const type = dayTypeOf(now)
  const s = secondsOfDay(now)
  const phase = workPhaseOf(schedule, type, s, hasOpenSession(sessions))
  const workhours = settings.payMode !== 'allday'

  let ratePerSec = 0
  let otMultiplier: number | undefined
  let secondsToOff: number | undefined
  let secondsToOn: number | undefined
  if (phase === 'overtime') {
    ratePerSec = overtimeRatePerSec(settings, type, compensation)
    otMultiplier = overtimeMultiplier(type, settings.restDayCompTime)
  } else if (phase === 'working') {
    secondsToOff = schedule.end - s
    // A schedule longer than 8 hours is paid as overtime once its 8th hour has been worked.
    if (workhours && workedSecondsUntil(schedule, s) >= normalCapSeconds(schedule)) {
      ratePerSec = overtimeRatePerSec(settings, 'workday', compensation)
      otMultiplier = overtimeMultiplier('workday', settings.restDayCompTime)
    } else {
      ratePerSec = normalRatePerSec(settings, compensation, now)
    }
  } else {
    if (phase === 'before') secondsToOn = schedule.start - s
    if (!workhours) ratePerSec = normalRatePerSec(settings, compensation, now)
  }

  const { month, today } = monthAndTodayEarnings(settings, sessions, now, compensation)
  const todayProgress = type === 'workday'
    ? Math.min(1, Math.max(0, today.workSec / Math.max(1, scheduledSeconds(schedule))))
    : phase === 'overtime' ? 1 : 0

  const status: WorkStatus = {
    type,
    phase,
    ratePerSec,
    today,
    month,
    todayTotal: today.normal + today.overtime,
    todayProgress,
    caliber: settings.salaryBasis === 'net' || settings.displayCaliber === 'net' ? 'net' : 'gross',
    compensation,
  }
  // Left out rather than undefined, so that views can test with `in` and JSON stays lean.
  if (otMultiplier !== undefined) status.otMultiplier = otMultiplier
  if (secondsToOff !== undefined) status.secondsToOff = secondsToOff
  if (secondsToOn !== undefined) status.secondsToOn = secondsToOn
  return status
}
