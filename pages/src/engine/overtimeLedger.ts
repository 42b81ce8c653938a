// The overtime ledger's pure edits: reading, opening and closing at a given instant, pruning,
// closing sessions forgotten overnight, and the pay estimate of a session.
import { computeCompensation } from './compensation'
import type { TickerSettings } from './engineInputs'
import { dayTypeOf } from './holidayCalendar'
import { LaborLaw } from './laborLaw'
import { startOfLocalDay } from './localDate'
import type { OvertimeSession } from './overtimeSession'
import { overtimeMultiplier, paidDays } from './payRates'

export const PRUNE_AFTER_MS = 62 * 86_400_000
export const STALE_AFTER_MS = 2 * 3_600_000

/** Sessions of a parsed ledger value; entries without a finite start are skipped, a bad end is read as open. */
export function readSessions(value: unknown): OvertimeSession[] {
  if (!Array.isArray(value)) return []
  const out: OvertimeSession[] = []
  for (const item of value) {
    if (typeof item !== 'object' || item === null) continue
    const { start, end } = item as { start?: unknown; end?: unknown }
    if (typeof start !== 'number' || !Number.isFinite(start)) continue
    out.push(typeof end === 'number' && Number.isFinite(end) ? { start, end } : { start })
  }
  return out
}

/** The running session, or null. */
export function openSession(sessions: readonly OvertimeSession[]): OvertimeSession | null {
  for (let i = sessions.length - 1; i >= 0; i--) if (sessions[i].end === undefined) return sessions[i]
  return null
}

/** A session opened at `at`, unless one runs already (then the list is returned as it is). */
export function startSessionAt(sessions: readonly OvertimeSession[], at: number): OvertimeSession[] {
  if (openSession(sessions)) return [...sessions]
  return [...sessions, { start: at }]
}

/**
 * Closes the running session at `at` (never before its start). With `sessionStart`, only the
 * session that began then: a question asked about one session never closes another.
 */
export function endSessionAt(sessions: readonly OvertimeSession[], at: number, sessionStart?: number): OvertimeSession[] {
  const open = openSession(sessions)
  if (!open || (sessionStart !== undefined && open.start !== sessionStart)) return [...sessions]
  return sessions.map((s) => (s === open ? { start: s.start, end: Math.max(s.start, at) } : s))
}

/** The ledger without the session that started and ended at those instants (the first such one). */
export function deleteSession(sessions: readonly OvertimeSession[], target: OvertimeSession): OvertimeSession[] {
  const index = sessions.findIndex((s) => s.start === target.start && s.end === target.end)
  return index < 0 ? [...sessions] : [...sessions.slice(0, index), ...sessions.slice(index + 1)]
}

/** Drops sessions whose end (now while open) lies more than 62 days back. */
export function pruneSessions(sessions: readonly OvertimeSession[], now: number): OvertimeSession[] {
  return sessions.filter((s) => now - (s.end ?? now) <= PRUNE_AFTER_MS)
}

/** What the activity monitor knows about the user's current and last run of activity. */
export interface ActivityRuns {
  /** Start of the run still going on now, or null. */
  ongoingSince: number | null
  /** The last run that ended, or null. */
  lastRun: { start: number; end: number } | null
}

export const NO_RUNS: ActivityRuns = { ongoingSince: null, lastRun: null }

/**
 * Closes a session left open from an earlier day once two hours have passed since its start: at
 * start + 2 h, or where the user's run of activity that was going on then ended. A run still
 * going on keeps the session open. The end lies between the start and now.
 */
export function closeStaleSessions(
  sessions: readonly OvertimeSession[],
  now: number,
  runs: ActivityRuns = NO_RUNS,
): { sessions: OvertimeSession[]; changed: boolean } {
  const midnight = startOfLocalDay(new Date(now)).getTime()
  let changed = false
  const out = sessions.map((s) => {
    if (s.end !== undefined || s.start >= midnight) return s
    const deadline = s.start + STALE_AFTER_MS
    if (deadline > now) return s
    if (runs.ongoingSince !== null && runs.ongoingSince <= deadline) return s
    let end = deadline
    if (runs.lastRun && runs.lastRun.start <= deadline && runs.lastRun.end > deadline) end = runs.lastRun.end
    changed = true
    return { start: s.start, end: Math.min(now, Math.max(s.start, end)) }
  })
  return { sessions: out, changed }
}

/** The latest end of a session that ended today, or null. */
export function latestEndToday(sessions: readonly OvertimeSession[], now: number): number | null {
  const midnight = startOfLocalDay(new Date(now)).getTime()
  let latest: number | null = null
  for (const s of sessions) {
    if (s.end !== undefined && s.end >= midnight && s.end <= now && (latest === null || s.end > latest)) latest = s.end
  }
  return latest
}

/** Seconds of a session, a running one counted until now. */
export function sessionSeconds(session: OvertimeSession, now: number): number {
  return Math.max(0, ((session.end ?? now) - session.start) / 1000)
}

/**
 * Estimated pay of a session in yuan: hours × the overtime base per paid hour × the statutory
 * multiplier of the day it started, the same rate the ticker pays it at.
 */
export function sessionPay(
  settings: TickerSettings,
  session: OvertimeSession,
  now: number,
  base = computeCompensation(settings, new Date(session.start)).overtimeBase,
): number {
  const startDate = new Date(session.start)
  const hourly = base / paidDays(settings) / LaborLaw.STD_DAILY_HOURS
  return sessionSeconds(session, now) / 3600 * hourly * overtimeMultiplier(dayTypeOf(startDate), settings.restDayCompTime)
}
