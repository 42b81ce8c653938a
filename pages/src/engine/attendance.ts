// The attendance ledger: one record per day, its statuses, texts, and the pure edits on it.
// The store I/O lives apart; everything here takes the ledger, the clock and the schedule as values.

export type AttendanceStatus = 'normal' | 'late' | 'early' | 'late_early' | 'leave' | 'remote' | 'absent'
export type LeaveType = 'annual' | 'personal' | 'sick' | 'comp' | 'other'
export type AttendanceSource = 'auto' | 'manual'
export type AttendanceTone = 'green' | 'amber' | 'purple' | 'blue' | 'red'

export interface AttendanceRecord {
  date: string
  clockIn?: string
  clockOut?: string
  lastActiveHM?: string
  status: AttendanceStatus
  leaveType?: LeaveType
  leaveHours?: number
  note?: string
  source: AttendanceSource
  updatedAt: number
}

/** Date key → record. Entries that are not records are left where they are and never read. */
export type AttendanceMap = Record<string, AttendanceRecord>

export interface StatusMeta {
  label: string
  shortLabel: string
  icon: string
  tone: AttendanceTone
}

export const ATTENDANCE_STATUSES: Readonly<Record<AttendanceStatus, StatusMeta>> = Object.freeze({
  normal: { label: '正常出勤', shortLabel: '正常', icon: '✅', tone: 'green' },
  late: { label: '迟到', shortLabel: '迟到', icon: '⏰', tone: 'amber' },
  early: { label: '早退', shortLabel: '早退', icon: '🏃', tone: 'amber' },
  late_early: { label: '迟到且早退', shortLabel: '迟/早', icon: '⚠️', tone: 'amber' },
  leave: { label: '请假', shortLabel: '请假', icon: '🏖️', tone: 'purple' },
  remote: { label: '外勤/居家', shortLabel: '外勤', icon: '📍', tone: 'blue' },
  absent: { label: '缺卡/缺勤', shortLabel: '缺卡', icon: '🚫', tone: 'red' },
})

export const LEAVE_LABELS: Readonly<Record<LeaveType, string>> = Object.freeze({
  annual: '年假',
  personal: '事假',
  sick: '病假',
  comp: '调休',
  other: '其他假',
})

export const DEFAULT_WORK_START = '09:00'
export const DEFAULT_WORK_END = '18:00'
/** Clears in the list beyond this many (oldest first) are forgotten. */
export const CLEARED_KEEP = 90

export function isAttendanceStatus(value: unknown): value is AttendanceStatus {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(ATTENDANCE_STATUSES, value)
}

export function isLeaveType(value: unknown): value is LeaveType {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(LEAVE_LABELS, value)
}

const CLOCK_TEXT = /^(\d{1,2}):(\d{1,2})$/

/** "HH:MM" of a clock text that is one or two digits, ":", one or two digits (0–23, 0–59); else undefined. */
export function normalizeClockText(text: unknown): string | undefined {
  if (typeof text !== 'string') return undefined
  const match = CLOCK_TEXT.exec(text.trim())
  if (!match) return undefined
  const hours = Number(match[1])
  const minutes = Number(match[2])
  if (hours > 23 || minutes > 59) return undefined
  return `${String(hours).padStart(2, '0')}:${String(minutes).padStart(2, '0')}`
}

/** Minutes since midnight of a valid clock text, or null. */
export function clockMinutes(text: unknown): number | null {
  const hm = normalizeClockText(text)
  return hm === undefined ? null : Number(hm.slice(0, 2)) * 60 + Number(hm.slice(3))
}

/** "HH:MM" of a local instant. */
export function hmOf(ms: number): string {
  const d = new Date(ms)
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`
}

const DATE_KEY = /^(\d{4})-(\d{2})-(\d{2})$/

/** A real calendar date written YYYY-MM-DD. */
export function isDateKey(value: unknown): value is string {
  if (typeof value !== 'string') return false
  const match = DATE_KEY.exec(value)
  if (!match) return false
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])]
  const date = new Date(year, month - 1, day)
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day
}

/** The schedule's start and end as valid clock texts, with the usual office day in place of bad ones. */
export function workBounds(workStart: unknown, workEnd: unknown): { start: string; end: string } {
  return { start: normalizeClockText(workStart) ?? DEFAULT_WORK_START, end: normalizeClockText(workEnd) ?? DEFAULT_WORK_END }
}

export interface Classification {
  status: 'normal' | 'late' | 'early' | 'late_early'
  lateMinutes: number
  earlyMinutes: number
}

/** Late and early minutes against the schedule, without grace; a missing or invalid time counts 0. */
export function classifyDetail(clockIn: unknown, clockOut: unknown, workStart: unknown, workEnd: unknown): Classification {
  const bounds = workBounds(workStart, workEnd)
  const start = clockMinutes(bounds.start)!
  const end = clockMinutes(bounds.end)!
  const inMin = clockMinutes(clockIn)
  const outMin = clockMinutes(clockOut)
  const lateMinutes = inMin !== null && inMin > start ? inMin - start : 0
  const earlyMinutes = outMin !== null && outMin < end ? end - outMin : 0
  const status = lateMinutes > 0 && earlyMinutes > 0 ? 'late_early' : lateMinutes > 0 ? 'late' : earlyMinutes > 0 ? 'early' : 'normal'
  return { status, lateMinutes, earlyMinutes }
}

export function classifyAttendance(clockIn: unknown, clockOut: unknown, workStart: unknown, workEnd: unknown): Classification['status'] {
  return classifyDetail(clockIn, clockOut, workStart, workEnd).status
}

/** Leave hours the ledger accepts: a finite number from 0 to 24. */
export function isValidLeaveHours(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 24
}

/**
 * A stored or edited record in the ledger's shape: clock texts zero-padded or dropped, an unknown
 * status replaced by the classification of the times, leave fields kept only when they are sound.
 * Null when the value is not a record at all.
 */
export function normalizeRecord(
  raw: unknown,
  date: string,
  workStart: unknown,
  workEnd: unknown,
): AttendanceRecord | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null
  const r = raw as Record<string, unknown>
  const record: AttendanceRecord = {
    date,
    status: 'normal',
    source: r.source === 'manual' ? 'manual' : 'auto',
    updatedAt: typeof r.updatedAt === 'number' && Number.isFinite(r.updatedAt) ? r.updatedAt : 0,
  }
  const clockIn = normalizeClockText(r.clockIn)
  const clockOut = normalizeClockText(r.clockOut)
  const lastActiveHM = normalizeClockText(r.lastActiveHM)
  if (clockIn) record.clockIn = clockIn
  if (clockOut) record.clockOut = clockOut
  if (lastActiveHM) record.lastActiveHM = lastActiveHM
  record.status = isAttendanceStatus(r.status) ? r.status : classifyAttendance(clockIn, clockOut, workStart, workEnd)
  if (record.status === 'leave') {
    if (isLeaveType(r.leaveType)) record.leaveType = r.leaveType
    if (isValidLeaveHours(r.leaveHours)) record.leaveHours = r.leaveHours
  }
  if (typeof r.note === 'string' && r.note !== '') record.note = r.note
  return record
}

/** The records of a parsed ledger value; anything that is not a record under a date key is skipped. */
export function readAttendanceMap(value: unknown, workStart: unknown, workEnd: unknown): AttendanceMap {
  const map: AttendanceMap = {}
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return map
  const stored = value as Record<string, unknown>
  for (const key in stored) {
    if (!Object.prototype.hasOwnProperty.call(stored, key) || !isDateKey(key)) continue
    const record = normalizeRecord(stored[key], key, workStart, workEnd)
    if (record) map[key] = record
  }
  return map
}

/** The dates of a cleared list, oldest first; anything that is not a date is dropped. */
export function readClearedList(value: unknown): string[] {
  if (!Array.isArray(value)) return []
  const out: string[] = []
  for (const item of value) if (isDateKey(item) && !out.includes(item)) out.push(item)
  return out
}

/** The cleared list with a date added as the newest, keeping the 90 most recently added. */
export function withCleared(cleared: readonly string[], date: string): string[] {
  const out = cleared.filter((d) => d !== date)
  out.push(date)
  return out.slice(-CLEARED_KEEP)
}

export function withoutCleared(cleared: readonly string[], date: string): string[] {
  return cleared.filter((d) => d !== date)
}

function leaveTypeText(record: Pick<AttendanceRecord, 'leaveType'>): string {
  return record.leaveType ? LEAVE_LABELS[record.leaveType] : '请假'
}

/** The short text of a calendar cell. */
export function attendanceBadgeText(record: AttendanceRecord): string {
  switch (record.status) {
    case 'normal':
      return record.clockIn ? `✓ 正常 ${record.clockIn}` : '✓ 正常出勤'
    case 'late':
      return record.clockIn ? `⏰ 迟到 ${record.clockIn}` : '⏰ 迟到'
    case 'early':
      return record.clockOut ? `🏃 早退 ${record.clockOut}` : '🏃 早退'
    case 'late_early':
      return '⚠️ 迟到+早退'
    case 'leave':
      return record.leaveHours !== undefined ? `🏖️ ${leaveTypeText(record)} ${record.leaveHours}h` : `🏖️ ${leaveTypeText(record)}`
    case 'remote':
      return '📍 外勤/居家'
    case 'absent':
      return '🚫 缺卡'
  }
}

/** The longer text of the day editor, the pill's tooltip and the cell's tooltip. */
export function attendanceDetailText(record: AttendanceRecord, workStart: unknown, workEnd: unknown): string {
  const { lateMinutes, earlyMinutes } = classifyDetail(record.clockIn, record.clockOut, workStart, workEnd)
  switch (record.status) {
    case 'leave':
      return `请假 · ${leaveTypeText(record)}${record.leaveHours !== undefined ? ` (${record.leaveHours}h)` : ''}`
    case 'remote':
      return '外勤 / 居家办公'
    case 'absent':
      return '缺卡 / 缺勤'
    case 'late_early': {
      const parts: string[] = []
      if (lateMinutes > 0) parts.push(`迟到 ${lateMinutes}分钟`)
      if (earlyMinutes > 0) parts.push(`早退 ${earlyMinutes}分钟`)
      return parts.length > 0 ? parts.join(' · ') : '迟到 · 早退'
    }
    case 'late':
      return lateMinutes > 0 ? `迟到 ${lateMinutes} 分钟` : '迟到'
    case 'early':
      return earlyMinutes > 0 ? `早退 ${earlyMinutes} 分钟` : '早退'
    default:
      return '正常出勤'
  }
}

/** A record as it is stored after an upsert: normalised and stamped. */
export function stampRecord(
  raw: Omit<AttendanceRecord, 'updatedAt'> & { updatedAt?: number },
  now: number,
  workStart: unknown,
  workEnd: unknown,
): AttendanceRecord {
  const record = normalizeRecord(raw, raw.date, workStart, workEnd)!
  record.updatedAt = now
  return record
}

export interface MonthAttendanceSummary {
  recordedDays: number
  normalDays: number
  lateCount: number
  earlyCount: number
  leaveDays: number
  remoteDays: number
  absentDays: number
}

/** Counts of the records of one month (1-based). */
export function monthAttendanceSummary(year: number, month: number, map: AttendanceMap): MonthAttendanceSummary {
  const prefix = `${year}-${String(month).padStart(2, '0')}-`
  const summary: MonthAttendanceSummary = {
    recordedDays: 0, normalDays: 0, lateCount: 0, earlyCount: 0, leaveDays: 0, remoteDays: 0, absentDays: 0,
  }
  for (const key in map) {
    if (!key.startsWith(prefix)) continue
    const record = map[key]
    summary.recordedDays++
    switch (record.status) {
      case 'normal': summary.normalDays++; break
      case 'late': summary.lateCount++; break
      case 'early': summary.earlyCount++; break
      case 'late_early': summary.lateCount++; summary.earlyCount++; break
      case 'leave': summary.leaveDays++; break
      case 'remote': summary.remoteDays++; break
      case 'absent': summary.absentDays++; break
    }
  }
  return summary
}
