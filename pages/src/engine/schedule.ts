import type { ScheduleSettings } from './engineInputs'
import { dayTypeOf } from './holidayCalendar'
import { LaborLaw } from './laborLaw'
import { secondsOfDay } from './localDate'

/** The working day in seconds since local midnight; meaningful when start < lunchStart ≤ lunchEnd < end. */
export interface Schedule {
  start: number
  lunchStart: number
  lunchEnd: number
  end: number
}

function clockPart(text: string | undefined): number {
  const trimmed = (text ?? '').trim()
  return /^\d+$/.test(trimmed) ? Number(trimmed) : 0
}

/** "HH:MM" to seconds since midnight; a missing or non-numeric part counts as 0. */
export function parseClock(text: string): number {
  const [hours, minutes] = String(text ?? '').split(':')
  return clockPart(hours) * 3600 + clockPart(minutes) * 60
}

export function scheduleOf(settings: ScheduleSettings): Schedule {
  return {
    start: parseClock(settings.workStart),
    lunchStart: parseClock(settings.lunchStart),
    lunchEnd: parseClock(settings.lunchEnd),
    end: parseClock(settings.workEnd),
  }
}

/** Scheduled working seconds between midnight and second t of the day (lunch excluded). */
export function workedSecondsUntil(schedule: Schedule, t: number): number {
  return Math.max(0, Math.min(schedule.lunchStart, t) - schedule.start)
    + Math.max(0, Math.min(schedule.end, t) - schedule.lunchEnd)
}

export function scheduledSeconds(schedule: Schedule): number {
  return (schedule.lunchStart - schedule.start) + (schedule.end - schedule.lunchEnd)
}

/** Working seconds of a workday paid as normal time; anything beyond is overtime. */
export function normalCapSeconds(schedule: Schedule): number {
  return Math.min(scheduledSeconds(schedule), LaborLaw.STD_DAILY_HOURS * 3600)
}

/** True on any non-workday, and on a workday before the start or from the end of the day. */
export function isOutsideWorkHours(settings: ScheduleSettings, moment: Date): boolean {
  if (dayTypeOf(moment) !== 'workday') return true
  const s = secondsOfDay(moment)
  const schedule = scheduleOf(settings)
  return s < schedule.start || s >= schedule.end
}
