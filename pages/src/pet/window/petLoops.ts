// The pet window's loops: the heartbeat of the work-time engine. Idle ticks from the host drive
// automatic attendance, the close of forgotten sessions and the overtime detector; a 1 s loop
// runs the jobs other areas add (reminders). Events reach the page even while the boss key hides
// it, and every run reads the clock, so nothing here depends on a timer keeping time.
import type { HostClient, Unlisten } from '../../host'
import type { LocalStoreClient } from '../../store/localStore'
import { loadSettings, validateSettings, type AppSettings } from '../../settings/settings'
import { SETTINGS_CHANGED, StorageKeys } from '../../settings/storageKeys'
import { dayTypeOf } from '../../engine/holidayCalendar'
import { latestEndToday, openSession } from '../../engine/overtimeLedger'
import type { OvertimeSession } from '../../engine/overtimeSession'
import {
  INITIAL_DETECTOR_STATE, activityRuns, detectorAnswer, detectorObserve, detectorStep, isDetectorAnswer,
  type DetectorAction, type DetectorParams, type OvertimeDetectorState,
} from '../../engine/overtimeDetector'
import { parseClock } from '../../engine/schedule'
import { readTodoList } from '../../engine/todos'
import { closeStoredStaleSessions, loadSessions } from '../../attendance/sessionsStore'
import {
  IDLE_TICK, askIdleMs, idleFromTick, runAttendanceTick, runBackfill, type IntervalTimers,
} from '../../attendance/tracking'
import { startReminderLoop } from '../../reminders/reminderDelivery'

export const HUD_OT_PROMPT = 'ruvo:hud-ot-prompt'
export const OT_ANSWER = 'ruvo:ot-answer'
export const BOSS = 'ruvo:boss'
export const TODOS_CHANGED = 'ruvo:todos-changed'

export interface PetLoopOptions {
  host: HostClient
  store: LocalStoreClient
  now: () => number
  timers?: IntervalTimers
}

/** A job of the 1 s loop; it gets the instant of that run. */
export type SecondJob = (now: number) => void | Promise<void>

export interface PetLoops {
  /** Resolves when the start sequence is done. */
  readonly started: Promise<void>
  /** Adds a job to the 1 s loop; the returned function removes it. */
  everySecond(job: SecondJob): Unlisten
  /** Resolves when every event handled so far has finished its writes. */
  idle(): Promise<void>
  readonly settings: AppSettings
  readonly sessions: readonly OvertimeSession[]
  readonly todos: readonly unknown[]
  readonly detector: OvertimeDetectorState
  readonly bossHidden: boolean
  stop(): void
}

const realIntervals: IntervalTimers = {
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (h) => globalThis.clearInterval(h as ReturnType<typeof setInterval>),
}

export function detectorParams(settings: AppSettings): DetectorParams {
  return { ...settings.otDetect, workEndSec: parseClock(settings.workEnd) }
}

export function startPetLoops({ host, store, now, timers = realIntervals }: PetLoopOptions): PetLoops {
  let settings = loadSettings(store)
  let sessions = loadSessions(store)
  let todos = readTodoList(store.getJson<unknown>(StorageKeys.todos, []))
  let detector: OvertimeDetectorState = INITIAL_DETECTOR_STATE
  let bossHidden = false
  let stopped = false
  const jobs = new Set<SecondJob>()

  // Every handler runs after the previous one finished its writes, in arrival order.
  let chain: Promise<void> = Promise.resolve()
  const queue = (work: () => Promise<void> | void, what: string): Promise<void> => {
    chain = chain.then(async () => {
      if (stopped) return
      try {
        await work()
      } catch (error) {
        console.error(`pet loop: ${what} failed`, error)
      }
    })
    return chain
  }

  const reload = () => {
    settings = loadSettings(store)
    sessions = loadSessions(store)
  }

  /** Closes sessions forgotten overnight, judged by what the ticks saw of the user. */
  const closeStale = async (runsFrom: OvertimeDetectorState, t: number) => {
    if (await closeStoredStaleSessions(store, host, t, activityRuns(runsFrom, t))) sessions = loadSessions(store)
  }

  const onIdleTick = async (idleMs: number) => {
    const t = now()
    if (validateSettings(settings) === null) await runAttendanceTick(store, host, settings, t, idleMs)
    const observed = detectorObserve(detector, t, idleMs).state
    await closeStale(observed, t)
    if (bossHidden) {
      // Hidden: attendance goes on, the detector only keeps count of the user's activity.
      detector = observed
      return
    }
    const open = openSession(sessions)
    const step = detectorStep(detectorParams(settings), detector, {
      now: t,
      idleMs,
      sessionActive: open !== null,
      sessionStart: open?.start ?? null,
      dayType: dayTypeOf(new Date(t)),
      latestEndTodayMs: latestEndToday(sessions, t),
    })
    detector = step.state
    if (step.action.kind !== 'none') sendPrompt(step.action)
  }

  const sendPrompt = (action: DetectorAction) => {
    try {
      host.emit(HUD_OT_PROMPT, action)
    } catch {
      // The HUD may be gone; the question lapses on its own.
    }
  }

  const started = queue(async () => {
    await closeStale(detector, now())
    if (validateSettings(settings) === null) {
      await runBackfill(store, host, settings, now(), sessions, todos)
      // The idle time the host has now; without one only earlier days are closed.
      await runAttendanceTick(store, host, settings, now(), await askIdleMs(host))
    }
  }, 'start')

  const offs: Unlisten[] = [
    host.listen(IDLE_TICK, (payload) => {
      const idleMs = idleFromTick(payload)
      if (idleMs !== null) void queue(() => onIdleTick(idleMs), 'idle tick')
    }),
    host.listen(OT_ANSWER, (payload) => {
      const answer = typeof payload === 'object' && payload !== null ? (payload as { answer?: unknown }).answer : undefined
      if (!isDetectorAnswer(answer)) return
      void queue(() => {
        detector = detectorAnswer(detectorParams(settings), detector, answer, now())
        reload()
      }, 'answer')
    }),
    host.listen(BOSS, (payload) => {
      if (typeof payload === 'boolean') bossHidden = payload
    }),
    host.listen(SETTINGS_CHANGED, () => void queue(async () => {
      reload()
      await closeStale(detector, now())
    }, 'reload')),
    // The event is only a hint: a list it carries may be older than another window's commit.
    host.listen(TODOS_CHANGED, () => {
      todos = readTodoList(store.getJson<unknown>(StorageKeys.todos, []))
    }),
    store.subscribe(null, (key) => {
      if (key === StorageKeys.todos) todos = readTodoList(store.getJson<unknown>(StorageKeys.todos, []))
      if (key !== StorageKeys.settings && key !== StorageKeys.overtime) return
      void queue(async () => {
        reload()
        await closeStale(detector, now())
      }, 'reload')
    }),
  ]

  let secondBusy = false
  const handle = timers.setInterval(() => {
    if (secondBusy || jobs.size === 0) return
    secondBusy = true
    const t = now()
    void (async () => {
      for (const job of [...jobs]) {
        try {
          await job(t)
        } catch (error) {
          console.error('pet loop: a 1 s job failed', error)
        }
      }
    })().finally(() => (secondBusy = false))
  }, 1000)

  // The reminders join the 1 s loop once the notice permission is answered.
  const stopReminders = startReminderLoop(
    { host, store, now, bossHidden: () => bossHidden, sessions: () => sessions },
    (job) => {
      jobs.add(job)
      return () => jobs.delete(job)
    },
  )

  return {
    started,
    everySecond(job) {
      jobs.add(job)
      return () => jobs.delete(job)
    },
    idle: () => chain,
    get settings() {
      return settings
    },
    get sessions() {
      return sessions
    },
    get todos() {
      return todos
    },
    get detector() {
      return detector
    },
    get bossHidden() {
      return bossHidden
    },
    stop() {
      stopped = true
      stopReminders()
      offs.forEach((off) => off())
      timers.clearInterval(handle)
    },
  }
}
