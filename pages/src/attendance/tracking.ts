// Automatic attendance as the windows run it: the tracker tick and the back-fill, each computed
// on the newest copy of the ledger, and the control center's own ticks.
import { exposeTestHandle, type HostClient, type Unlisten } from '../host'
import type { LocalStoreClient } from '../store/localStore'
import { loadSettings, validateSettings, type AppSettings } from '../settings/settings'
import { StorageKeys } from '../settings/storageKeys'
import { attendanceTick, backfillAttendance } from '../engine/attendanceTracker'
import { readTodoList } from '../engine/todos'
import type { OvertimeSession } from '../engine/overtimeSession'
import { applyAutomatic, isAutoAttendanceOn } from './attendanceStore'
import { loadSessions } from './sessionsStore'

/** The latest "ruvo:idle-tick" that carried a sound idle time, or null. */
export function idleFromTick(payload: unknown): number | null {
  if (typeof payload !== 'object' || payload === null) return null
  const idle = (payload as { idle_ms?: unknown }).idle_ms
  return typeof idle === 'number' && Number.isFinite(idle) && idle >= 0 ? idle : null
}

export const IDLE_TICK = 'ruvo:idle-tick'

/** One tracker tick; nothing when tracking is off or the settings are not valid. */
export async function runAttendanceTick(
  store: LocalStoreClient,
  host: HostClient,
  settings: AppSettings,
  now: number,
  idleMs: number | null,
): Promise<boolean> {
  if (!isAutoAttendanceOn(store) || validateSettings(settings) !== null) return false
  return applyAutomatic(store, host, settings, (map, cleared) =>
    attendanceTick({ schedule: settings, now, idleMs, map, cleared }),
  )
}

/** Records the worked days of this month that the history shows; only while tracking is on. */
export async function runBackfill(
  store: LocalStoreClient,
  host: HostClient,
  settings: AppSettings,
  now: number,
  sessions: readonly OvertimeSession[] = loadSessions(store),
  todos: readonly unknown[] = readTodoList(store.getJson<unknown>(StorageKeys.todos, [])),
): Promise<boolean> {
  if (!isAutoAttendanceOn(store) || validateSettings(settings) !== null) return false
  return applyAutomatic(store, host, settings, (map, cleared) =>
    backfillAttendance({ schedule: settings, now, sessions, todos: todos as never[], map, cleared }),
  )
}

/** The host's idle time now, or null when it cannot tell. */
export async function askIdleMs(host: HostClient): Promise<number | null> {
  try {
    const idle = await host.invoke<unknown>('get_idle_ms')
    return typeof idle === 'number' && Number.isFinite(idle) && idle >= 0 ? idle : null
  } catch {
    return null
  }
}

export interface IntervalTimers {
  setInterval(fn: () => void, ms: number): unknown
  clearInterval(handle: unknown): void
}

const realIntervals: IntervalTimers = {
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (h) => globalThis.clearInterval(h as ReturnType<typeof setInterval>),
}

/** An idle tick older than this says nothing about now; the host is asked instead. */
const TICK_FRESH_MS = 60_000

export interface ControlCenterTracking {
  /** One tick now, with the best idle time known. */
  tick(): Promise<void>
  stop(): void
}

/**
 * The control center's share of automatic attendance: a back-fill and a tick at start, then a
 * tick every 60 s. The idle time is the latest idle tick's, grown by the time since it came (a
 * hidden page's timer runs late, its events do not), else the host's answer, else unknown,
 * which closes earlier days only. Nothing runs while the settings are not valid.
 */
export function startControlCenterTracking(
  store: LocalStoreClient,
  host: HostClient,
  now: () => number,
  timers: IntervalTimers = realIntervals,
): ControlCenterTracking {
  let latest: { idleMs: number; at: number } | null = null
  let chain: Promise<void> = Promise.resolve()
  const offTick: Unlisten = host.listen(IDLE_TICK, (payload) => {
    const idleMs = idleFromTick(payload)
    if (idleMs !== null) latest = { idleMs, at: now() }
  })

  const idleNow = async (): Promise<number | null> => {
    const t = now()
    if (latest && t >= latest.at && t - latest.at <= TICK_FRESH_MS) return latest.idleMs + (t - latest.at)
    return askIdleMs(host)
  }

  const tick = (): Promise<void> => {
    chain = chain.then(async () => {
      const idleMs = await idleNow()
      await runAttendanceTick(store, host, loadSettings(store), now(), idleMs).catch(() => false)
    })
    return chain
  }

  chain = chain.then(async () => {
    const settings = loadSettings(store)
    await runBackfill(store, host, settings, now()).catch(() => false)
  })
  void tick()
  const handle = timers.setInterval(() => void tick(), 60_000)
  const tracking: ControlCenterTracking = {
    tick,
    stop() {
      offTick()
      timers.clearInterval(handle)
      if (running === tracking) running = null
    },
  }
  running = tracking
  exposeTestHandle('attendanceTracking', tracking)
  return tracking
}

let running: ControlCenterTracking | null = null

/** The control center's tracking once started (the schedule page ticks through it). */
export function controlCenterTracking(): ControlCenterTracking | null {
  return running
}

/** Starts the control center's tracking unless it runs already. */
export function ensureControlCenterTracking(store: LocalStoreClient, host: HostClient, now: () => number): ControlCenterTracking {
  return running ?? startControlCenterTracking(store, host, now)
}
