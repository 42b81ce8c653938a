// What the schedule page shows, computed from the ledgers, the settings and the clock: the month
// grid with badges and overtime, today's pill, the day editor's pre-fill, the day's overtime,
// the session list and the month's statistics. Pure, so the page only renders it.
import {
  ATTENDANCE_STATUSES, attendanceBadgeText, attendanceDetailText, classifyAttendance, monthAttendanceSummary,
  normalizeClockText, workBounds, type AttendanceMap, type AttendanceRecord, type AttendanceStatus, type AttendanceTone,
  type MonthAttendanceSummary,
} from '../../engine/attendance'
import { computeCompensation } from '../../engine/compensation'
import { formatDuration, formatMoney } from '../../engine/displayFormat'
import type { TickerSettings } from '../../engine/engineInputs'
import { LaborLaw } from '../../engine/laborLaw'
import { dateKey } from '../../engine/localDate'
import { monthGrid, type MonthGridCell } from '../../engine/monthGrid'
import { sessionPay, sessionSeconds } from '../../engine/overtimeLedger'
import type { OvertimeSession } from '../../engine/overtimeSession'

export interface CalendarCell extends MonthGridCell {
  record: AttendanceRecord | null
  badge: string | null
  tone: AttendanceTone | null
  /** "+1.5h · ¥120" when overtime started that day. */
  overtime: string | null
  tooltip: string
}

export interface SessionRow {
  session: OvertimeSession
  index: number
  start: string
  end: string
  duration: string
  pay: string
  open: boolean
}

export interface MonthStats {
  summary: MonthAttendanceSummary
  hours: number
  hoursText: string
  overtimeDays: number
  pay: string
  over: boolean
  gaugeLabel: string
  gaugePct: number
  gaugeText: string
}

export interface MonthModel {
  cells: CalendarCell[]
  stats: MonthStats
}

const pad2 = (n: number) => String(n).padStart(2, '0')

/** M/D HH:MM of an instant. */
export function shortStamp(ms: number): string {
  const d = new Date(ms)
  return `${d.getMonth() + 1}/${d.getDate()} ${pad2(d.getHours())}:${pad2(d.getMinutes())}`
}

/** Sessions by the local date they started on. */
export function sessionsByDay(sessions: readonly OvertimeSession[]): Map<string, OvertimeSession[]> {
  const byDay = new Map<string, OvertimeSession[]>()
  for (const s of sessions) {
    const key = dateKey(new Date(s.start))
    const list = byDay.get(key)
    if (list) list.push(s)
    else byDay.set(key, [s])
  }
  return byDay
}

function overtimeOf(settings: TickerSettings, sessions: readonly OvertimeSession[], now: number, base: number) {
  let seconds = 0
  let pay = 0
  for (const s of sessions) {
    seconds += sessionSeconds(s, now)
    pay += sessionPay(settings, s, now, base)
  }
  return { hours: seconds / 3600, seconds, pay }
}

/** The month (1-based) as the calendar and the statistics show it. */
export function attendanceMonthModel(
  year: number,
  month: number,
  now: number,
  map: AttendanceMap,
  sessions: readonly OvertimeSession[],
  settings: TickerSettings,
): MonthModel {
  const base = computeCompensation(settings, new Date(now)).overtimeBase
  const byDay = sessionsByDay(sessions)
  const cells = monthGrid(year, month - 1, new Date(now)).map((cell): CalendarCell => {
    const record = map[cell.dateStr] ?? null
    const daySessions = byDay.get(cell.dateStr)
    const ot = daySessions ? overtimeOf(settings, daySessions, now, base) : null
    const overtime = ot ? `+${ot.hours.toFixed(1)}h · ${formatMoney(ot.pay, 0)}` : null
    const tip = [cell.dateStr]
    if (record) {
      tip.push(attendanceDetailText(record, settings.workStart, settings.workEnd))
      tip.push(`${record.clockIn ?? '--'} - ${record.clockOut ?? '--'}`)
      if (record.note) tip.push(record.note)
    }
    if (ot) tip.push(`加班 +${ot.hours.toFixed(1)}h (${formatMoney(ot.pay, 0)})`)
    return {
      ...cell,
      record,
      badge: record ? attendanceBadgeText(record) : null,
      tone: record ? ATTENDANCE_STATUSES[record.status].tone : null,
      overtime,
      tooltip: tip.join(' · '),
    }
  })

  const prefix = `${year}-${pad2(month)}-`
  const monthSessions: OvertimeSession[] = []
  let overtimeDays = 0
  for (const [day, list] of byDay) {
    if (!day.startsWith(prefix)) continue
    overtimeDays++
    monthSessions.push(...list)
  }
  const ot = overtimeOf(settings, monthSessions, now, base)
  const limit = LaborLaw.OT_MONTHLY_MAX_H
  const pct = Math.min(100, (ot.hours / limit) * 100)
  const over = ot.hours > limit
  return {
    cells,
    stats: {
      summary: monthAttendanceSummary(year, month, map),
      hours: ot.hours,
      hoursText: `${ot.hours.toFixed(1)} 小时`,
      overtimeDays,
      pay: formatMoney(ot.pay),
      over,
      gaugeLabel: over ? '⚠️ 已超法定加班上限' : '🟢 工时合规健康',
      gaugePct: pct,
      gaugeText: ` 已消耗 ${ot.hours.toFixed(1)} / 法定上限 ${limit.toFixed(1)}h (${pct.toFixed(0)}%) `,
    },
  }
}

/** The overtime of one day: the sessions that started on it. */
export function dayOvertime(date: string, now: number, sessions: readonly OvertimeSession[], settings: TickerSettings) {
  const base = computeCompensation(settings, new Date(now)).overtimeBase
  const list = sessionsByDay(sessions).get(date) ?? []
  const total = overtimeOf(settings, list, now, base)
  return {
    count: list.length,
    duration: formatDuration(total.seconds),
    pay: formatMoney(total.pay),
    rows: list.map((s, i) => sessionRow(s, i, now, settings, base, '进行中')),
  }
}

function sessionRow(
  session: OvertimeSession, index: number, now: number, settings: TickerSettings, base: number, openText: string,
): SessionRow {
  return {
    session,
    index: index + 1,
    start: shortStamp(session.start),
    end: session.end === undefined ? openText : shortStamp(session.end),
    duration: formatDuration(sessionSeconds(session, now)),
    pay: `+${formatMoney(sessionPay(settings, session, now, base))}`,
    open: session.end === undefined,
  }
}

/** Every session, newest first, for the list tab. */
export function sessionList(sessions: readonly OvertimeSession[], now: number, settings: TickerSettings): SessionRow[] {
  const base = computeCompensation(settings, new Date(now)).overtimeBase
  return sessions
    .map((s, i) => sessionRow(s, i, now, settings, base, '正在加班中...'))
    .sort((a, b) => b.session.start - a.session.start)
}

/** Today's pill and its tooltip. */
export function todayPill(record: AttendanceRecord | null | undefined, workStart: string, workEnd: string): { text: string; title: string } {
  if (!record) return { text: '⏰ 今日未签到', title: '点击右侧「上班签到」或「下班签退」记录今日考勤' }
  const meta = ATTENDANCE_STATUSES[record.status]
  const title = attendanceDetailText(record, workStart, workEnd)
  if (record.status === 'leave' || record.status === 'remote' || record.status === 'absent') {
    return { text: `${meta.icon} 今日${meta.shortLabel}`, title }
  }
  const clockIn = record.clockIn ?? '--'
  return { text: record.clockOut ? `${meta.icon} ${clockIn}~${record.clockOut}` : `${meta.icon} ${clockIn} 已签`, title }
}

/** The times a status chip puts into the editor, from the day's stored record and the schedule. */
export function chipPrefill(
  status: AttendanceStatus,
  record: AttendanceRecord | null | undefined,
  workStart: string,
  workEnd: string,
): { clockIn: string; clockOut: string } {
  const bounds = workBounds(workStart, workEnd)
  const was = record?.status
  const clockIn = record?.clockIn ?? ''
  const clockOut = record?.clockOut ?? ''
  switch (status) {
    case 'late':
      return { clockIn: was === 'late' ? clockIn : '', clockOut: clockOut || bounds.end }
    case 'early':
      return { clockIn: clockIn || bounds.start, clockOut: was === 'early' ? clockOut : '' }
    case 'late_early':
      return was === 'late_early' ? { clockIn, clockOut } : { clockIn: '', clockOut: '' }
    case 'normal':
    case 'remote':
      return { clockIn: clockIn || bounds.start, clockOut: clockOut || bounds.end }
    default:
      return { clockIn, clockOut }
  }
}

export interface EditorForm {
  status: AttendanceStatus
  clockIn: string
  clockOut: string
  leaveType: string
  leaveHours: string
  note: string
}

export interface FormCheck {
  errors: Partial<Record<'clockIn' | 'clockOut' | 'leaveHours', string>>
  /** The record to save, or null while something is wrong. */
  record: Omit<AttendanceRecord, 'updatedAt' | 'source'> | null
}

/** Checks the editor's input; a record comes out only when everything is sound. */
export function checkEditorForm(date: string, form: EditorForm): FormCheck {
  const errors: FormCheck['errors'] = {}
  const timed = form.status !== 'leave' && form.status !== 'absent'
  const clockIn = form.clockIn.trim() === '' ? undefined : normalizeClockText(form.clockIn)
  const clockOut = form.clockOut.trim() === '' ? undefined : normalizeClockText(form.clockOut)
  if (timed) {
    if (form.clockIn.trim() !== '' && !clockIn) errors.clockIn = '请输入 HH:MM 格式的时间'
    if (form.clockOut.trim() !== '' && !clockOut) errors.clockOut = '请输入 HH:MM 格式的时间'
    if (clockIn && clockOut && clockOut < clockIn) errors.clockOut = '签退时间不能早于签到时间'
  }
  let leaveHours: number | undefined
  if (form.status === 'leave') {
    const text = form.leaveHours.trim()
    const value = text === '' ? Number.NaN : Number(text)
    if (!Number.isFinite(value) || value < 0 || value > 24) errors.leaveHours = '请假时长需在 0 到 24 小时之间'
    else leaveHours = value
  }
  if (Object.keys(errors).length > 0) return { errors, record: null }
  const record: Omit<AttendanceRecord, 'updatedAt' | 'source'> = { date, status: form.status }
  if (timed && clockIn) record.clockIn = clockIn
  if (timed && clockOut) record.clockOut = clockOut
  if (form.status === 'leave') {
    record.leaveType = form.leaveType as AttendanceRecord['leaveType']
    record.leaveHours = leaveHours
  }
  if (form.note.trim() !== '') record.note = form.note
  return { errors, record }
}

/** The status the times give, for statuses that follow the times. */
export function statusAfterTimeEdit(form: EditorForm, workStart: string, workEnd: string): AttendanceStatus {
  if (form.status === 'leave' || form.status === 'remote' || form.status === 'absent') return form.status
  return classifyAttendance(form.clockIn, form.clockOut, workStart, workEnd)
}

/** The editor's content for a day: the stored record, or a fresh normal day on the schedule. */
export function editorFormFor(record: AttendanceRecord | null | undefined, workStart: string, workEnd: string): EditorForm {
  const bounds = workBounds(workStart, workEnd)
  if (!record) {
    return { status: 'normal', clockIn: bounds.start, clockOut: bounds.end, leaveType: 'annual', leaveHours: '8', note: '' }
  }
  return {
    status: record.status,
    clockIn: record.clockIn ?? '',
    clockOut: record.clockOut ?? '',
    leaveType: record.leaveType ?? 'annual',
    leaveHours: String(record.leaveHours ?? 8),
    note: record.note ?? '',
  }
}
