// The reminder catalogue: meal time, end of day, stand-ups and the labour-law limits, evaluated
// against one status snapshot. Pure: the pet window's loop supplies the clock, the settings and
// the ledgers, and keeps the once-only bookkeeping in the store.
import { annualLeaveDays, unusedLeaveCompensation } from './annualLeave'
import { formatMoney } from './displayFormat'
import type { ScheduleSettings } from './engineInputs'
import { dayTypeOfParts } from './holidayCalendar'
import { LaborLaw } from './laborLaw'
import { dateKey, daysInMonth, secondsOfDay } from './localDate'
import type { OvertimeSession } from './overtimeSession'
import { scheduleOf } from './schedule'
import type { WorkStatus } from './workStatus'

export type ReminderLevel = 'info' | 'warn'

/**
 * One reminder. The id starts with its scope, "YYYY-MM-DD:" or "YYYY-MM:", so once-only
 * bookkeeping by id makes a day rule fire once a day and a month rule once a month.
 */
export interface Reminder {
  id: string
  level: ReminderLevel
  title: string
  body: string
}

/** Reminder id → epoch ms when it fired. */
export type FiredReminders = Record<string, number>

export type ReminderLogEntry = Reminder & { ts: number }

/** The settings the catalogue reads. */
export interface ReminderSettings extends ScheduleSettings {
  monthlySalary: number
  workYears: number
  annualLeaveUsed: number
  paydayOfMonth: number
  restDayCompTime: boolean
  standUpMinutes: number
}

export const FIRED_KEEP_MS = 70 * 24 * 3600 * 1000
export const REMINDER_LOG_MAX = 50
/** How far back the run of working days is counted. */
const STREAK_LOOKBACK_DAYS = 30
const STREAK_MIN_DAYS = 7
const MONTH_NEAR_LIMIT_H = 30
const LUNCH_WINDOW_S = 300
const OFF_WORK_WINDOW_S = 600
const STAND_UP_WINDOW_S = 60

const pct = (multiplier: number) => Math.round(multiplier * 100)

/** Leave days still untaken this year; a negative "used" counts as none used. */
export function untakenLeaveDays(settings: Pick<ReminderSettings, 'workYears' | 'annualLeaveUsed'>): number {
  const used = Number.isFinite(settings.annualLeaveUsed) ? Math.max(0, settings.annualLeaveUsed) : 0
  return Math.max(0, annualLeaveDays(settings.workYears) - used)
}

/** Day of month of payday (floored, shortened to the month's length), or null when it is off. */
export function paydayIn(paydayOfMonth: number, year: number, month: number): number | null {
  if (!Number.isFinite(paydayOfMonth)) return null
  const day = Math.floor(paydayOfMonth)
  if (day < 1) return null
  return Math.min(day, daysInMonth(year, month))
}

/**
 * Days in a row, back from today, that were workdays or saw overtime (an open session runs to
 * now). Looks back at most 30 days.
 */
export function consecutiveWorkingDays(sessions: readonly OvertimeSession[], now: Date): number {
  const nowMs = now.getTime()
  const y = now.getFullYear()
  const m = now.getMonth()
  const d = now.getDate()
  // Midnights from today back (descending); each session marks the days it overlaps in one step,
  // so the cost grows with the sessions, not with sessions × days.
  const days: Date[] = []
  for (let back = 0; back < STREAK_LOOKBACK_DAYS; back++) days.push(new Date(y, m, d - back))
  const midnights = days.map((day) => day.getTime())
  const last = STREAK_LOOKBACK_DAYS - 1
  /** The newest day whose midnight is before `t` (or at it, with `orAt`). */
  const dayBefore = (t: number, orAt: boolean): number => {
    let lo = 0
    let hi = last + 1
    while (lo < hi) {
      const mid = (lo + hi) >> 1
      if (midnights[mid] < t || (orAt && midnights[mid] === t)) hi = mid
      else lo = mid + 1
    }
    return lo
  }
  const withOvertime = new Array<boolean>(STREAK_LOOKBACK_DAYS).fill(false)
  for (const session of sessions) {
    const start = session.start
    if (!Number.isFinite(start) || start > nowMs) continue
    const end = session.end == null || !Number.isFinite(session.end) ? nowMs : Math.min(session.end, nowMs)
    if (end <= midnights[last] || end <= start) continue
    const newest = dayBefore(end, false)
    const oldest = Math.min(dayBefore(start, true), last)
    for (let back = newest; back <= oldest; back++) withOvertime[back] = true
  }
  let count = 0
  for (let back = 0; back < STREAK_LOOKBACK_DAYS; back++) {
    const day = days[back]
    const working = dayTypeOfParts(day.getFullYear(), day.getMonth(), day.getDate(), day.getDay()) === 'workday'
    if (!working && !withOvertime[back]) break
    count++
  }
  return count
}

/** Every reminder whose condition holds at `now`, in catalogue order. */
export function buildReminders(
  settings: ReminderSettings,
  sessions: readonly OvertimeSession[],
  status: WorkStatus,
  now: Date,
): Reminder[] {
  const out: Reminder[] = []
  const d = dateKey(now)
  const m = d.slice(0, 7)
  const s = secondsOfDay(now)
  const schedule = scheduleOf(settings)
  const { type, phase } = status
  const otSec = status.today.overtimeSec
  const overtimeToday = otSec > 0
  const h = otSec / 3600
  const monthH = status.month.overtimeSec / 3600
  const add = (id: string, level: ReminderLevel, title: string, body: string) => out.push({ id, level, title, body })

  if (phase === 'lunch' && s - schedule.lunchStart < LUNCH_WINDOW_S) {
    add(`${d}:lunch`, 'info', '午休时间', '该吃饭啦，休息一下，下午继续赚钱～')
  }
  if (type === 'workday' && schedule.end <= s && s < schedule.end + OFF_WORK_WINDOW_S && phase !== 'overtime') {
    add(`${d}:offwork`, 'info', '到点下班！',
      `今天已赚 ${formatMoney(status.todayTotal)}。需要加班请点宠物下方「开始加班」，我会按法定倍率计费。`)
  }
  if (phase === 'working' && settings.standUpMinutes >= 1) {
    const interval = settings.standUpMinutes * 60
    const worked = status.today.workSec
    const k = Math.floor(worked / interval)
    if (k >= 1 && worked % interval < STAND_UP_WINDOW_S) {
      add(`${d}:stand:${k}`, 'info', '起来动一动', `已经连续工作约 ${Math.round(worked / 60)} 分钟，喝口水、活动一下颈椎。`)
    }
  }
  if (type === 'workday' && overtimeToday) {
    add(`${d}:ot-start`, 'info', '已进入加班时间',
      `工作日延长工作时间，应不低于小时工资的 ${pct(LaborLaw.OT_MULT_WORKDAY)}%（劳动法第44条）。`)
    if (h >= LaborLaw.OT_DAILY_NORMAL_MAX_H) {
      add(`${d}:ot-1h`, 'warn', `今日加班已超 ${LaborLaw.OT_DAILY_NORMAL_MAX_H} 小时`,
        `一般每日延长工作时间不超过 ${LaborLaw.OT_DAILY_NORMAL_MAX_H} 小时；因特殊原因最多 ${LaborLaw.OT_DAILY_SPECIAL_MAX_H} 小时（劳动法第41条）。`)
    }
    if (h >= LaborLaw.OT_DAILY_SPECIAL_MAX_H) {
      add(`${d}:ot-3h`, 'warn', `今日加班已达 ${LaborLaw.OT_DAILY_SPECIAL_MAX_H} 小时上限`,
        '已达每日延长工作时间的法定上限，建议立即结束加班、保证休息。')
    }
  }
  if (type === 'restday' && overtimeToday) {
    add(`${d}:ot-restday`, 'info', '休息日加班', settings.restDayCompTime
      ? '你选择了补休：不计加班费，请确认公司已安排等时补休。'
      : `休息日加班又不补休的，应支付不低于 ${pct(LaborLaw.OT_MULT_RESTDAY)}% 的报酬。`)
  }
  if (type === 'holiday' && overtimeToday) {
    add(`${d}:ot-holiday`, 'warn', '法定节假日加班', `应支付不低于 ${pct(LaborLaw.OT_MULT_HOLIDAY)}% 的报酬，且不能以补休代替。`)
  }
  if (monthH >= MONTH_NEAR_LIMIT_H) {
    const max = LaborLaw.OT_MONTHLY_MAX_H
    add(`${m}:ot-30h`, 'warn', '本月加班接近上限',
      `本月累计加班 ${monthH.toFixed(1)} 小时，距每月 ${max} 小时上限只剩 ${Math.max(0, max - monthH).toFixed(1)} 小时。`)
  }
  if (monthH >= LaborLaw.OT_MONTHLY_MAX_H) {
    add(`${m}:ot-36h`, 'warn', `本月加班已超 ${LaborLaw.OT_MONTHLY_MAX_H} 小时`,
      '已超过《劳动法》第41条规定的每月延长工作时间上限，请注意保存加班证据并与公司沟通。')
  }
  if (type === 'workday' || overtimeToday) {
    const n = consecutiveWorkingDays(sessions, now)
    if (n >= STREAK_MIN_DAYS) {
      add(`${d}:streak`, 'warn', `已连续工作 ${n} 天`, '劳动者每周至少应休息 1 天（劳动法第38条），记得安排休息或补休。')
    }
  }
  const r = untakenLeaveDays(settings)
  if (now.getMonth() >= 9 && r > 0) {
    add(`${m}:leave`, 'info', `还剩 ${r} 天年假没休`,
      `年底前尽量休完。未休且公司未安排的，可主张日工资 ${pct(LaborLaw.UNUSED_LEAVE_MULT - 1)}% 的额外补偿，约 ${formatMoney(unusedLeaveCompensation(settings.monthlySalary, r))}。`)
  }
  const payday = paydayIn(settings.paydayOfMonth, now.getFullYear(), now.getMonth())
  if (payday !== null && now.getDate() === payday) {
    add(`${m}:payday`, 'info', '今天发薪日', '记得核对工资条：基本工资、加班费是否与你的记录一致。')
  }
  if (payday !== null && now.getDate() === payday - 1) {
    add(`${m}:payday-eve`, 'info', '明天发薪日', '提前核对一下本月加班记录吧。')
  }
  return out
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** The stored fired map; anything but an object of instants reads as empty. */
export function readFiredMap(value: unknown): FiredReminders {
  if (!isPlainObject(value)) return {}
  const out: FiredReminders = {}
  for (const [id, ts] of Object.entries(value)) if (typeof ts === 'number' && Number.isFinite(ts)) out[id] = ts
  return out
}

export function hasFired(fired: FiredReminders, id: string): boolean {
  return Object.prototype.hasOwnProperty.call(fired, id)
}

/** The map with `ids` marked at `now` and every entry older than 70 days dropped. */
export function markFired(fired: FiredReminders, ids: readonly string[], now: number): FiredReminders {
  const out: FiredReminders = {}
  for (const [id, ts] of Object.entries(fired)) if (now - ts <= FIRED_KEEP_MS) out[id] = ts
  for (const id of ids) out[id] = now
  return out
}

function isLogEntry(value: unknown): value is ReminderLogEntry {
  return isPlainObject(value) && typeof value.id === 'string' && typeof value.title === 'string'
    && typeof value.body === 'string' && typeof value.ts === 'number'
}

/** The stored log; anything but a list reads as empty, and entries of the wrong shape are left out. */
export function readReminderLog(value: unknown): ReminderLogEntry[] {
  return Array.isArray(value) ? value.filter(isLogEntry) : []
}

/** The log with the reminders added in front, in the order given (the first ends up newest), at most 50. */
export function appendReminderLog(log: readonly ReminderLogEntry[], reminders: readonly Reminder[], ts: number): ReminderLogEntry[] {
  const added = reminders.map((r) => ({ id: r.id, level: r.level, title: r.title, body: r.body, ts }))
  return [...added.reverse(), ...log].slice(0, REMINDER_LOG_MAX)
}
