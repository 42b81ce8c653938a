import { describe, expect, it } from 'vitest'
import {
  INITIAL_DETECTOR_STATE, activityRuns, detectorAnswer, detectorStep, type DetectorInput, type DetectorParams,
  type OvertimeDetectorState,
} from '../../src/engine/overtimeDetector'

const at = (h: number, m: number, s = 0, day = 14) => new Date(2026, 11, day, h, m, s).getTime()
const MIN = 60_000
const params: DetectorParams = {
  enabled: true, startDelayMin: 0, activeWindowMin: 5, idleEndMin: 10, restdayAsk: false, reaskAfterDecline: false,
  workEndSec: 18 * 3600,
}

/** Ticks every 6 s from `from` to `to` with the idle time `idle(t)`; returns the actions and the last state. */
function run(
  from: number, to: number, idle: (t: number) => number, state: OvertimeDetectorState = INITIAL_DETECTOR_STATE,
  extra: Partial<DetectorInput> = {}, p: DetectorParams = params,
) {
  const actions: { t: number; action: ReturnType<typeof detectorStep>['action'] }[] = []
  for (let t = from; t <= to; t += 6000) {
    const out = detectorStep(p, state, { now: t, idleMs: idle(t), sessionActive: false, dayType: 'workday', ...extra })
    state = out.state
    if (out.action.kind !== 'none') actions.push({ t, action: out.action })
  }
  return { actions, state }
}

describe('detectorStep', () => {
  it('asks at the first tick at or after 18:03 for activity since 17:58', () => {
    const { actions } = run(at(17, 58), at(18, 10), () => 0)
    expect(actions).toEqual([{ t: at(18, 3), action: { kind: 'ask-start', offTimeMs: at(18, 0) } }])
  })

  it.each([
    ['a short streak', at(18, 1), { activeWindowMin: 5 }, 0],
    ['the start delay', at(17, 0), { startDelayMin: 30 }, at(18, 30)],
    ['a disabled detector', at(17, 0), { enabled: false }, 0],
  ])('waits for %s', (_, from, patch, firstAsk) => {
    const { actions } = run(from, at(18, 40), () => 0, INITIAL_DETECTOR_STATE, {}, { ...params, ...patch })
    expect(actions[0]?.t ?? 0).toBe(firstAsk === 0 && from === at(18, 1) ? at(18, 6) : firstAsk)
  })

  it('asks on rest days only with restdayAsk, and then without an off time', () => {
    expect(run(at(10, 0), at(11, 0), () => 0, INITIAL_DETECTOR_STATE, { dayType: 'restday' }).actions).toEqual([])
    const { actions } = run(at(10, 0), at(11, 0), () => 0, INITIAL_DETECTOR_STATE, { dayType: 'holiday' }, { ...params, restdayAsk: true })
    expect(actions[0]).toEqual({ t: at(10, 5), action: { kind: 'ask-start', offTimeMs: null } })
  })

  it('offers the start no earlier than the end of a session that ended today', () => {
    const { actions } = run(at(20, 0), at(20, 10), () => 0, INITIAL_DETECTOR_STATE, { latestEndTodayMs: at(19, 30) })
    expect(actions[0].action).toEqual({ kind: 'ask-start', offTimeMs: at(19, 30) })
  })

  it('breaks the streak after two idle minutes', () => {
    // Active 18:00–18:02, away 18:02–18:07, back: the streak restarts and asks five minutes later.
    const idle = (t: number) => (t < at(18, 2) ? 0 : t < at(18, 7) ? t - at(18, 2) : 0)
    const { actions } = run(at(18, 0), at(18, 20), idle)
    expect(actions.map((a) => a.t)).toEqual([at(18, 12)])
  })

  it('keeps one question out at a time, and lets an unanswered one lapse after 30 minutes', () => {
    const first = run(at(18, 0), at(18, 30), () => 0)
    expect(first.actions).toHaveLength(1)
    expect(first.state.pending).toBe('start')
    const later = run(at(18, 30, 6), at(18, 40), () => 0, first.state)
    expect(later.actions.map((a) => a.t)).toEqual([at(18, 35)])
  })

  it('drops a start question once a session was started elsewhere, and asks about that session later', () => {
    const asked = run(at(18, 0), at(18, 6), () => 0).state
    expect(asked.pending).toBe('start')
    const sessionStart = at(18, 7)
    const idle = (t: number) => (t < at(18, 30) ? 0 : t - at(18, 30))
    const { actions, state } = run(at(18, 7), at(18, 45), idle, asked, { sessionActive: true, sessionStart })
    expect(actions).toEqual([{ t: at(18, 40), action: { kind: 'ask-end', endAtMs: at(18, 30), sessionStart } }])
    expect(state.pending).toBe('end')
    // That session ends from the tray: the end question is gone and starting is possible again.
    const after = run(at(18, 45, 6), at(18, 52), () => 0, state)
    expect(after.state.pending).toBe('start')
  })

  it('drops an end question when another session is open by now', () => {
    const idle = (t: number) => t - at(18, 0)
    const asked = run(at(18, 0), at(18, 10), idle, INITIAL_DETECTOR_STATE, { sessionActive: true, sessionStart: at(17, 0) })
    expect(asked.actions).toHaveLength(1)
    const other = detectorStep(params, asked.state, { now: at(18, 11), idleMs: 11 * MIN, sessionActive: true, sessionStart: at(18, 10, 30), dayType: 'workday' })
    expect(other.action).toEqual({ kind: 'ask-end', endAtMs: at(18, 10, 30), sessionStart: at(18, 10, 30) })
  })

  it('takes a gap between ticks as a break that ended at the earlier tick (a sleep)', () => {
    const before = run(at(20, 0), at(20, 30), () => 0, INITIAL_DETECTOR_STATE, { sessionActive: true, sessionStart: at(19, 0) })
    expect(before.actions).toEqual([])
    // The machine sleeps after the 20:30 tick; the waking key resets X's idle time at 23:00.
    const woke = detectorStep(params, before.state, { now: at(23, 0), idleMs: 2000, sessionActive: true, sessionStart: at(19, 0), dayType: 'workday' })
    expect(woke.action).toEqual({ kind: 'ask-end', endAtMs: at(20, 30), sessionStart: at(19, 0) })
    expect(activityRuns(woke.state, at(23, 0)).lastRun).toEqual({ start: at(20, 0), end: at(20, 30) })
  })

  it('forgets instants after now when the clock goes back', () => {
    const ahead = run(at(18, 0), at(18, 6), () => 0).state
    const quiet = detectorAnswer(params, ahead, 'end-no', at(18, 6))
    expect(quiet.cooldownUntilMs).toBe(at(18, 16))
    // Set back by an hour: the streak, the last tick and the quiet time all lie in the future.
    const back = detectorStep(params, quiet, { now: at(17, 6), idleMs: 0, sessionActive: false, dayType: 'workday' }).state
    expect(back).toMatchObject({ streakStartMs: at(17, 6), lastTickMs: at(17, 6), cooldownUntilMs: 0 })
    // Back at 18:00 the quiet time no longer holds (it would have until 18:16).
    const { actions } = run(at(18, 0), at(18, 6), () => 0, back)
    expect(actions.map((a) => a.t)).toEqual([at(18, 5)])
  })

  it('ignores ticks without an idle time', () => {
    const out = detectorStep(params, INITIAL_DETECTOR_STATE, { now: at(19, 0), idleMs: null, sessionActive: false, dayType: 'workday' })
    expect(out).toEqual({ action: { kind: 'none' }, state: INITIAL_DETECTOR_STATE })
  })
})

describe('detectorAnswer', () => {
  const asked = run(at(18, 0), at(18, 5), () => 0).state

  it('a decline without re-asking keeps it quiet until midnight', () => {
    const declined = detectorAnswer(params, asked, 'decline', at(18, 5))
    expect(declined.pending).toBeNull()
    expect(run(at(18, 5, 6), at(23, 59, 54), () => 0, declined).actions).toEqual([])
    expect(run(at(18, 0, 0, 15), at(18, 10, 0, 15), () => 0, declined).actions.map((a) => a.t)).toEqual([at(18, 5, 0, 15)])
  })

  it('a decline with re-asking waits 30 minutes, then a fresh five-minute streak', () => {
    const p = { ...params, reaskAfterDecline: true }
    const declined = detectorAnswer(p, asked, 'decline', at(18, 5))
    expect(run(at(18, 5, 6), at(18, 40), () => 0, declined, {}, p).actions.map((a) => a.t)).toEqual([at(18, 35)])
  })

  it('"end-no" keeps it quiet for idleEndMin minutes', () => {
    const idle = (t: number) => t - at(18, 0)
    const asked = run(at(18, 0), at(18, 10), idle, INITIAL_DETECTOR_STATE, { sessionActive: true, sessionStart: at(17, 0) })
    const no = detectorAnswer(params, asked.state, 'end-no', at(18, 10))
    const { actions } = run(at(18, 10, 6), at(18, 25), idle, no, { sessionActive: true, sessionStart: at(17, 0) })
    expect(actions.map((a) => a.t)).toEqual([at(18, 20)])
  })

  it.each(['start-from-off', 'start-from-now', 'end-yes'])('"%s" clears the question and restarts the streak', (answer) => {
    expect(detectorAnswer(params, asked, answer, at(18, 5))).toMatchObject({ pending: null, streakStartMs: null, declinedDay: null })
  })

  it.each([['stop'], [''], [null], [{ answer: 'decline' }]])('ignores the unknown answer %j', (answer) => {
    expect(detectorAnswer(params, asked, answer, at(18, 5))).toBe(asked)
  })
})
