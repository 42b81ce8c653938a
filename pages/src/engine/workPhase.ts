import type { DayType } from './holidayCalendar'
import type { Schedule } from './schedule'

export type WorkPhase = 'before' | 'working' | 'lunch' | 'after' | 'overtime' | 'restday' | 'holiday'

/**
 * Where in the working day second s falls. An open overtime session only takes over outside
 * scheduled working time: during the scheduled day on a workday the user is simply working.
 */
export function workPhaseOf(schedule: Schedule, type: DayType, s: number, overtimeOpen: boolean): WorkPhase {
  const workday = type === 'workday'
  if (overtimeOpen && (!workday || s < schedule.start || s >= schedule.end)) return 'overtime'
  if (workday) {
    if (s < schedule.start) return 'before'
    if (s < schedule.lunchStart) return 'working'
    if (s < schedule.lunchEnd) return 'lunch'
    if (s < schedule.end) return 'working'
    return 'after'
  }
  return type === 'holiday' ? 'holiday' : 'restday'
}
