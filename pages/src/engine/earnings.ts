import type { Compensation } from './compensation'
import type { TickerSettings } from './engineInputs'
import { dayTypeOf, dayTypeOfParts, type DayType } from './holidayCalendar'
import { addLocalDays, daysInMonth, startOfLocalDay } from './localDate'
import type { OvertimeSession } from './overtimeSession'
import { overtimeRatePerSec, paidDays } from './payRates'
import { normalCapSeconds, scheduleOf, workedSecondsUntil, type Schedule } from './schedule'

export interface DayEarnings {
  type: DayType
  normal: number
  overtime: number
  /** Scheduled seconds worked so far. */
  workSec: number
  /** Seconds paid (or, with comp time, counted) as overtime. */
  overtimeSec: number
}

export interface MonthEarnings {
  normal: number
  overtime: number
  overtimeSec: number
}

/** Everything a day's sum needs that does not change from day to day. */
interface EarningsRules {
  allday: boolean
  schedule: Schedule
  cap: number
  target: number
  dailyWage: number
  normalPerWorkSec: number
  overtimeRates: Record<DayType, number>
}

function earningsRules(settings: TickerSettings, compensation: Compensation): EarningsRules {
  const schedule = scheduleOf(settings)
  const cap = normalCapSeconds(schedule)
  const target = compensation.realtimeTargetMonthly
  const dailyWage = target / paidDays(settings)
  return {
    allday: settings.payMode === 'allday',
    schedule,
    cap,
    target,
    dailyWage,
    normalPerWorkSec: cap > 0 ? dailyWage / cap : 0,
    overtimeRates: {
      workday: overtimeRatePerSec(settings, 'workday', compensation),
      restday: overtimeRatePerSec(settings, 'restday', compensation),
      holiday: overtimeRatePerSec(settings, 'holiday', compensation),
    },
  }
}

/** One day, [midnight, nextMidnight) in epoch ms, summed up to untilMs. */
function accrueDay(
  rules: EarningsRules,
  type: DayType,
  midnight: number,
  nextMidnight: number,
  monthDays: number,
  untilMs: number,
  sessions: readonly OvertimeSession[],
): DayEarnings {
  const day: DayEarnings = { type, normal: 0, overtime: 0, workSec: 0, overtimeSec: 0 }
  const cut = Math.min(untilMs, nextMidnight)
  if (!(cut > midnight)) return day
  const elapsed = (cut - midnight) / 1000
  const { schedule } = rules
  const workday = type === 'workday'

  if (rules.allday) {
    day.normal = elapsed * rules.target / (monthDays * 86400)
    if (workday) day.workSec = workedSecondsUntil(schedule, elapsed)
  } else if (workday) {
    const worked = workedSecondsUntil(schedule, elapsed)
    const normalSec = Math.max(0, Math.min(worked, rules.cap))
    const extra = worked - normalSec
    day.workSec = worked
    day.normal = normalSec * rules.normalPerWorkSec
    day.overtimeSec = extra
    day.overtime = extra * rules.overtimeRates.workday
  }

  const rate = rules.overtimeRates[type]
  for (const session of sessions) {
    const from = Math.max(session.start, midnight)
    const to = Math.min(session.end ?? untilMs, cut)
    // Written as a negation so that a damaged record (NaN) is skipped too.
    if (!(to > from)) continue
    let paidSec = (to - from) / 1000
    if (workday) {
      // The scheduled day is already paid; only the time before the start and after the end is extra.
      const a = (from - midnight) / 1000
      const b = (to - midnight) / 1000
      paidSec = Math.max(0, Math.min(b, schedule.start) - a) + Math.max(0, b - Math.max(a, schedule.end))
    }
    day.overtimeSec += paidSec
    day.overtime += paidSec * rate
  }
  return day
}

/** Earnings of a local date up to untilMs. Overlapping sessions each count in full. */
export function dayEarnings(
  settings: TickerSettings,
  sessions: readonly OvertimeSession[],
  date: Date,
  untilMs: number,
  compensation: Compensation,
): DayEarnings {
  const midnight = startOfLocalDay(date)
  return accrueDay(
    earningsRules(settings, compensation),
    dayTypeOf(date),
    midnight.getTime(),
    addLocalDays(date, 1).getTime(),
    daysInMonth(date.getFullYear(), date.getMonth()),
    untilMs,
    sessions,
  )
}

/** Index of the day [midnights[i], midnights[i + 1]) holding ms, which lies within the range. */
function dayIndexOf(midnights: readonly number[], ms: number): number {
  let lo = 0
  let hi = midnights.length - 2
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1
    if (midnights[mid] <= ms) lo = mid
    else hi = mid - 1
  }
  return lo
}

/** The month so far and, on the way, today's figures (the last day summed). */
export function monthAndTodayEarnings(
  settings: TickerSettings,
  sessions: readonly OvertimeSession[],
  now: Date,
  compensation: Compensation,
): { month: MonthEarnings; today: DayEarnings } {
  const rules = earningsRules(settings, compensation)
  const year = now.getFullYear()
  const monthIndex = now.getMonth()
  const today = now.getDate()
  const nowMs = now.getTime()
  const monthDays = daysInMonth(year, monthIndex)
  const firstWeekday = new Date(year, monthIndex, 1).getDay()

  const midnights: number[] = []
  for (let d = 1; d <= today + 1; d++) midnights.push(new Date(year, monthIndex, d).getTime())

  // This runs several times a second over up to 62 days of sessions: hand each day only the
  // sessions that touch it instead of letting every day scan all of them.
  const byDay: OvertimeSession[][] = []
  for (let i = 0; i < today; i++) byDay.push([])
  for (const session of sessions) {
    const from = Math.max(session.start, midnights[0])
    const to = Math.min(session.end ?? nowMs, nowMs)
    if (!(to > from)) continue
    for (let i = dayIndexOf(midnights, from); i < today && midnights[i] < to; i++) byDay[i].push(session)
  }

  const month: MonthEarnings = { normal: 0, overtime: 0, overtimeSec: 0 }
  let day: DayEarnings | undefined
  for (let i = 0; i < today; i++) {
    const weekday = (firstWeekday + i) % 7
    const type = dayTypeOfParts(year, monthIndex, i + 1, weekday)
    day = accrueDay(rules, type, midnights[i], midnights[i + 1], monthDays, nowMs, byDay[i])
    month.normal += day.normal
    month.overtime += day.overtime
    month.overtimeSec += day.overtimeSec
    // A statutory holiday on a weekday is a paid day without scheduled seconds.
    if (!rules.allday && type === 'holiday' && weekday >= 1 && weekday <= 5) month.normal += rules.dailyWage
  }
  month.normal = Math.min(month.normal, rules.target)
  return { month, today: day! }
}

/** Earnings of the month from the 1st up to now; normal pay never exceeds the monthly target. */
export function monthEarnings(
  settings: TickerSettings,
  sessions: readonly OvertimeSession[],
  now: Date,
  compensation: Compensation,
): MonthEarnings {
  return monthAndTodayEarnings(settings, sessions, now, compensation).month
}
