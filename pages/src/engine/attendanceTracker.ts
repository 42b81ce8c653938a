// Automatic attendance: what the computer's activity says about today, and the days the history
// says were worked. Both return only the records they change, so that a writer can lay them
// over the newest copy of the ledger without touching anyone else's entries.
import {
  classifyAttendance, hmOf, normalizeClockText, workBounds, type AttendanceMap, type AttendanceRecord,
} from './attendance'
import { dayTypeOf } from './holidayCalendar'
import { dateKey } from './localDate'
import type { OvertimeSession } from './overtimeSession'

export const NOTE_ON = '系统自动记录上线签到'
export const NOTE_LATE = '系统自动检测到晚于上班时间上线'
export const NOTE_AFTER_END = '系统自动记录当日出勤（可手动修改）'
export const NOTE_LATE_OFF = '系统自动记录（迟到，已到点签退）'
export const NOTE_FULL = '系统自动记录完整出勤'
export const NOTE_LEFT_EARLY = '系统检测到下班前长时间离开电脑（可手动修改）'
export const NOTE_BACKFILL = '根据历史待办/工时记录自动归档（可手动修改）'

/** Idle below this is someone at the computer. */
export const ACTIVE_IDLE_MS = 60_000
/** Idle this long before the end of the day means the user left. */
export const LEFT_IDLE_MS = 45 * 60_000

export interface TrackerSchedule {
  workStart: string
  workEnd: string
  lunchEnd: string
}

export interface TickInput {
  schedule: TrackerSchedule
  now: number
  /** Milliseconds without input, or null when nobody knows: then only earlier days are closed. */
  idleMs: number | null
  map: AttendanceMap
  cleared: readonly string[]
}

/** Date key → the record to store there. */
export type AttendanceChanges = Record<string, AttendanceRecord>

function minutesOf(hm: string): number {
  return Number(hm.slice(0, 2)) * 60 + Number(hm.slice(3))
}

/** One run of the tracker; the caller checks that tracking is on and the settings are valid. */
export function attendanceTick({ schedule, now, idleMs, map, cleared }: TickInput): AttendanceChanges {
  const changes: AttendanceChanges = {}
  const { start: workStart, end: workEnd } = workBounds(schedule.workStart, schedule.workEnd)
  const lunchEnd = normalizeClockText(schedule.lunchEnd) ?? '13:30'
  const nowDate = new Date(now)
  const today = dateKey(nowDate)

  // 1. An earlier day that was never closed ends where activity was last seen. (for-in: a ledger
  // of years is a large dictionary, and Object.entries copies it on every tick.)
  for (const key in map) {
    const record = map[key]
    if (key >= today || record.source !== 'auto' || record.clockOut || !record.lastActiveHM) continue
    changes[key] = {
      ...record,
      clockOut: record.lastActiveHM,
      status: classifyAttendance(record.clockIn, record.lastActiveHM, workStart, workEnd),
      updatedAt: now,
    }
  }

  // 2.
  if (idleMs === null || !Number.isFinite(idleMs) || idleMs < 0) return changes
  if (dayTypeOf(nowDate) !== 'workday' || cleared.includes(today)) return changes
  const existing = map[today]
  if (existing?.source === 'manual') return changes

  const s = nowDate.getHours() * 3600 + nowDate.getMinutes() * 60 + nowDate.getSeconds()
  const startSec = minutesOf(workStart) * 60
  const endSec = minutesOf(workEnd) * 60
  const active = idleMs < ACTIVE_IDLE_MS
  const hm = hmOf(now)

  if (!existing) {
    // 3.
    if (!active || s < Math.max(0, startSec - 7200)) return changes
    if (s <= endSec) {
      const status = classifyAttendance(hm, undefined, workStart, workEnd)
      changes[today] = {
        date: today, clockIn: hm, lastActiveHM: hm, status,
        note: status === 'late' ? NOTE_LATE : NOTE_ON, source: 'auto', updatedAt: now,
      }
    } else {
      changes[today] = {
        date: today, clockIn: workStart, clockOut: hm, lastActiveHM: hm, status: 'normal',
        note: NOTE_AFTER_END, source: 'auto', updatedAt: now,
      }
    }
    return changes
  }

  if (active) {
    // 4.
    const off = s >= endSec
    const clockOut = off ? hm : undefined
    const status = classifyAttendance(existing.clockIn, clockOut, workStart, workEnd)
    const late = status === 'late' || status === 'late_early'
    if (existing.lastActiveHM === hm && existing.clockOut === clockOut && existing.status === status) return changes
    const next: AttendanceRecord = {
      ...existing,
      lastActiveHM: hm,
      status,
      note: off ? (late ? NOTE_LATE_OFF : NOTE_FULL) : late ? NOTE_LATE : NOTE_ON,
      updatedAt: now,
    }
    if (clockOut) next.clockOut = clockOut
    else delete next.clockOut
    changes[today] = next
    return changes
  }

  // 5.
  if (s > minutesOf(lunchEnd) * 60 && s < endSec && idleMs >= LEFT_IDLE_MS) {
    const leftAt = now - idleMs
    const midnight = new Date(nowDate.getFullYear(), nowDate.getMonth(), nowDate.getDate()).getTime()
    if (leftAt < midnight) return changes
    const leftHm = hmOf(leftAt)
    const status = classifyAttendance(existing.clockIn, leftHm, workStart, workEnd)
    if (existing.clockOut === leftHm && existing.status === status) return changes
    changes[today] = {
      ...existing, clockOut: leftHm, lastActiveHM: leftHm, status, note: NOTE_LEFT_EARLY, updatedAt: now,
    }
  }
  return changes
}

/** What the back-fill needs of a todo. */
export interface BackfillTodo {
  completed?: unknown
  dueDate?: unknown
  completedAt?: unknown
  createdAt?: unknown
}

export interface BackfillInput {
  schedule: Pick<TrackerSchedule, 'workStart' | 'workEnd'>
  now: number
  sessions: readonly OvertimeSession[]
  todos: readonly BackfillTodo[]
  map: AttendanceMap
  cleared: readonly string[]
}

function todoDate(todo: BackfillTodo): string | null {
  if (typeof todo.dueDate === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(todo.dueDate)) return todo.dueDate
  for (const at of [todo.completedAt, todo.createdAt]) {
    if (typeof at === 'number' && Number.isFinite(at)) return dateKey(new Date(at))
  }
  return null
}

/** Normal records for the workdays of this month before today that the history shows were worked. */
export function backfillAttendance({ schedule, now, sessions, todos, map, cleared }: BackfillInput): AttendanceChanges {
  const nowDate = new Date(now)
  const today = dateKey(nowDate)
  const monthPrefix = today.slice(0, 8)
  const dates = new Set<string>()
  for (const session of sessions) {
    if (Number.isFinite(session.start)) dates.add(dateKey(new Date(session.start)))
  }
  for (const todo of todos) {
    if (todo.completed !== true) continue
    const date = todoDate(todo)
    if (date) dates.add(date)
  }
  const { start, end } = workBounds(schedule.workStart, schedule.workEnd)
  const changes: AttendanceChanges = {}
  for (const date of [...dates].sort()) {
    if (!date.startsWith(monthPrefix) || date >= today || map[date] || cleared.includes(date)) continue
    const [y, m, d] = date.split('-').map(Number)
    if (dayTypeOf(new Date(y, m - 1, d)) !== 'workday') continue
    changes[date] = {
      date, clockIn: start, clockOut: end, status: 'normal', source: 'auto', note: NOTE_BACKFILL, updatedAt: now,
    }
  }
  return changes
}
