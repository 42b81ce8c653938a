// The overtime detector: watches runs of activity after the end of the working day and asks
// whether overtime started, or whether a running session has ended. Pure: the pet window keeps
// the state in memory and feeds it the idle ticks.
import type { DayType } from './holidayCalendar'
import { dateKey, startOfLocalDay } from './localDate'
import type { ActivityRuns } from './overtimeLedger'

export interface DetectorParams {
  enabled: boolean
  startDelayMin: number
  activeWindowMin: number
  idleEndMin: number
  restdayAsk: boolean
  reaskAfterDecline: boolean
  /** `workEnd` in seconds since midnight. */
  workEndSec: number
}

export interface OvertimeDetectorState {
  /** Start of the current run of activity, or null. */
  streakStartMs: number | null
  pending: null | 'start' | 'end'
  /** When the pending question was asked. */
  pendingSinceMs: number | null
  /** The session an "end" question is about. */
  pendingSessionStart: number | null
  declinedDay: string | null
  cooldownUntilMs: number
  /** When the quiet time began, so that a clock set back can undo it. */
  cooldownFromMs: number
  /** The instant of the previous idle tick. */
  lastTickMs: number | null
  /** The last run of activity that ended. */
  lastRun: { start: number; end: number } | null
}

export const INITIAL_DETECTOR_STATE: OvertimeDetectorState = Object.freeze({
  streakStartMs: null,
  pending: null,
  pendingSinceMs: null,
  pendingSessionStart: null,
  declinedDay: null,
  cooldownUntilMs: 0,
  cooldownFromMs: 0,
  lastTickMs: null,
  lastRun: null,
}) as OvertimeDetectorState

export type DetectorAction =
  | { kind: 'none' }
  | { kind: 'ask-start'; offTimeMs: number | null }
  | { kind: 'ask-end'; endAtMs: number; sessionStart: number }

export const DETECTOR_ANSWERS = ['start-from-off', 'start-from-now', 'end-yes', 'decline', 'end-no'] as const
export type DetectorAnswer = (typeof DETECTOR_ANSWERS)[number]

export function isDetectorAnswer(value: unknown): value is DetectorAnswer {
  return typeof value === 'string' && (DETECTOR_ANSWERS as readonly string[]).includes(value)
}

/** Idle below this is part of a run of activity. */
export const RUN_IDLE_MS = 120_000
/** Ticks further apart than this mean the machine slept or the clock jumped: a break. */
export const TICK_GAP_MS = 60_000
/** An unanswered question is given up after this long. */
export const PENDING_LAPSE_MS = 30 * 60_000
export const REASK_AFTER_DECLINE_MS = 30 * 60_000

export interface DetectorInput {
  now: number
  idleMs: number | null
  sessionActive: boolean
  /** Start of the open session, when one is open. */
  sessionStart?: number | null
  dayType: DayType
  /** The latest end of a session that ended today: overtime after it is not paid twice. */
  latestEndTodayMs?: number | null
}

export interface Observation {
  state: OvertimeDetectorState
  /** The earlier tick of a gap, where the run broke off; null without a gap. */
  gapFromMs: number | null
}

const NONE: DetectorAction = { kind: 'none' }

/**
 * Feeds one idle tick into the run bookkeeping: the streak of activity, the last run that ended,
 * gaps between ticks (a sleep, which X's idle time cannot show) and clocks set back.
 */
export function detectorObserve(state: OvertimeDetectorState, now: number, idleMs: number): Observation {
  const next: OvertimeDetectorState = { ...state }
  if (next.lastTickMs !== null && next.lastTickMs > now) {
    // The clock went back: what we remember of a later "now" means nothing any more.
    next.lastTickMs = null
    if (next.streakStartMs !== null && next.streakStartMs > now) next.streakStartMs = null
    if (next.lastRun && next.lastRun.end > now) next.lastRun = null
    if (next.pendingSinceMs !== null && next.pendingSinceMs > now) next.pendingSinceMs = now
    if (next.cooldownFromMs > now) {
      next.cooldownFromMs = 0
      next.cooldownUntilMs = 0
    }
  }
  let gapFromMs: number | null = null
  if (next.lastTickMs !== null && now - next.lastTickMs > TICK_GAP_MS) {
    gapFromMs = next.lastTickMs
    if (next.streakStartMs !== null) next.lastRun = { start: next.streakStartMs, end: gapFromMs }
    next.streakStartMs = null
  }
  if (idleMs < RUN_IDLE_MS) {
    if (next.streakStartMs === null) next.streakStartMs = Math.max(now - idleMs, gapFromMs ?? -Infinity)
  } else if (next.streakStartMs !== null) {
    next.lastRun = { start: next.streakStartMs, end: Math.max(next.streakStartMs, now - idleMs) }
    next.streakStartMs = null
  }
  next.lastTickMs = now
  return { state: next, gapFromMs }
}

/** The runs as the stale-session rule reads them; a run not seen for over a minute has ended. */
export function activityRuns(state: OvertimeDetectorState, now: number): ActivityRuns {
  if (state.lastTickMs === null || state.lastTickMs > now) return { ongoingSince: null, lastRun: state.lastRun }
  if (now - state.lastTickMs > TICK_GAP_MS) {
    return {
      ongoingSince: null,
      lastRun: state.streakStartMs !== null ? { start: state.streakStartMs, end: state.lastTickMs } : state.lastRun,
    }
  }
  return { ongoingSince: state.streakStartMs, lastRun: state.lastRun }
}

function withoutPending(state: OvertimeDetectorState): OvertimeDetectorState {
  return { ...state, pending: null, pendingSinceMs: null, pendingSessionStart: null }
}

/** One step on an idle tick. */
export function detectorStep(
  params: DetectorParams,
  state: OvertimeDetectorState,
  input: DetectorInput,
): { action: DetectorAction; state: OvertimeDetectorState } {
  const { now, idleMs } = input
  // 1.
  if (idleMs === null || !Number.isFinite(idleMs) || idleMs < 0 || !Number.isFinite(now)) return { action: NONE, state }
  // 2.
  const observed = detectorObserve(state, now, idleMs)
  let next = observed.state
  if (!params.enabled) return { action: NONE, state: next }

  // A question nobody answered lapses, and so does one whose premise is gone.
  const openStart = input.sessionActive ? input.sessionStart ?? null : null
  if (next.pending !== null) {
    const lapsed = next.pendingSinceMs === null || now - next.pendingSinceMs >= PENDING_LAPSE_MS
    const premiseGone = next.pending === 'start'
      ? input.sessionActive
      : !input.sessionActive || (openStart !== null && openStart !== next.pendingSessionStart)
    if (lapsed || premiseGone) next = withoutPending(next)
  }
  // 3.
  if (next.pending !== null || now < next.cooldownUntilMs) return { action: NONE, state: next }

  // 4.
  if (input.sessionActive) {
    let awayMs = idleMs
    let awayFrom = now - idleMs
    if (observed.gapFromMs !== null && now - observed.gapFromMs > awayMs) {
      awayMs = now - observed.gapFromMs
      awayFrom = observed.gapFromMs
    }
    if (awayMs < params.idleEndMin * 60_000) return { action: NONE, state: next }
    const sessionStart = openStart ?? awayFrom
    next = { ...next, pending: 'end', pendingSinceMs: now, pendingSessionStart: sessionStart }
    return { action: { kind: 'ask-end', endAtMs: Math.max(sessionStart, awayFrom), sessionStart }, state: next }
  }

  // 5.
  const today = dateKey(new Date(now))
  const workday = input.dayType === 'workday'
  if (!workday && !params.restdayAsk) return { action: NONE, state: next }
  if (next.declinedDay === today && !params.reaskAfterDecline) return { action: NONE, state: next }

  // 6.
  let offTimeMs: number | null = null
  if (workday) {
    offTimeMs = startOfLocalDay(new Date(now)).getTime() + params.workEndSec * 1000
    if (now < offTimeMs + params.startDelayMin * 60_000) return { action: NONE, state: next }
  }
  // Hours already paid by a session that ended today are not offered again.
  const latestEnd = input.latestEndTodayMs ?? null
  if (offTimeMs !== null && latestEnd !== null && latestEnd > offTimeMs) offTimeMs = latestEnd

  // 7.
  if (next.streakStartMs !== null && idleMs < RUN_IDLE_MS && now - next.streakStartMs >= params.activeWindowMin * 60_000) {
    next = { ...next, pending: 'start', pendingSinceMs: now, pendingSessionStart: null }
    return { action: { kind: 'ask-start', offTimeMs }, state: next }
  }
  return { action: NONE, state: next }
}

/** The HUD's answer to the question; an unknown answer changes nothing. */
export function detectorAnswer(
  params: DetectorParams,
  state: OvertimeDetectorState,
  answer: unknown,
  now: number,
): OvertimeDetectorState {
  if (!isDetectorAnswer(answer)) return state
  const next = withoutPending(state)
  switch (answer) {
    case 'start-from-off':
    case 'start-from-now':
    case 'end-yes':
      return { ...next, streakStartMs: null }
    case 'decline':
      if (params.reaskAfterDecline) {
        return { ...next, streakStartMs: null, cooldownFromMs: now, cooldownUntilMs: now + REASK_AFTER_DECLINE_MS }
      }
      return { ...next, streakStartMs: null, declinedDay: dateKey(new Date(now)) }
    case 'end-no':
      return { ...next, cooldownFromMs: now, cooldownUntilMs: now + params.idleEndMin * 60_000 }
  }
}
