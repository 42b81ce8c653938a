// Ledgers of a heavy user, shared by the attendance benchmarks: three years of workday records
// and 62 days of ten overtime sessions a day.
import type { AttendanceMap, AttendanceRecord } from '../../pages/src/engine/attendance'
import { dayTypeOf } from '../../pages/src/engine/holidayCalendar'
import { dateKey } from '../../pages/src/engine/localDate'
import type { OvertimeSession } from '../../pages/src/engine/overtimeSession'

/** One record for every workday of the `days` calendar days before `now`'s day. */
export function ledgerBefore(now: Date, days: number): AttendanceMap {
  const map: AttendanceMap = {}
  const statuses: AttendanceRecord['status'][] = ['normal', 'normal', 'normal', 'late', 'early', 'normal', 'remote', 'leave']
  for (let back = days; back >= 1; back--) {
    const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back)
    if (dayTypeOf(day) !== 'workday') continue
    const date = dateKey(day)
    const status = statuses[back % statuses.length]
    const record: AttendanceRecord = { date, status, source: back % 5 === 0 ? 'manual' : 'auto', updatedAt: day.getTime() + 18 * 3600_000 }
    if (status !== 'leave' && status !== 'remote') {
      record.clockIn = status === 'late' ? '09:17' : '08:52'
      record.clockOut = status === 'early' ? '17:20' : '18:34'
      record.lastActiveHM = record.clockOut
      record.note = '系统自动记录完整出勤'
    }
    if (status === 'leave') Object.assign(record, { leaveType: 'annual', leaveHours: 8, note: '年假' })
    map[date] = record
  }
  return map
}

/** Ten sessions a day for 62 days up to `now`, the last one running. */
export function sessionsBefore(now: Date): OvertimeSession[] {
  const starts = [6 * 60, 7 * 60 + 30, 12 * 60 + 10, 18 * 60, 18 * 60 + 40, 19 * 60 + 20, 20 * 60, 20 * 60 + 40, 21 * 60 + 20, 23 * 60 + 30]
  const sessions: OvertimeSession[] = []
  for (let back = 61; back >= 0; back--) {
    for (const minute of starts) {
      const start = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back, 0, minute).getTime()
      if (start <= now.getTime()) sessions.push({ start, end: start + 35 * 60_000 })
    }
  }
  sessions[sessions.length - 1] = { start: sessions[sessions.length - 1].start }
  return sessions
}
