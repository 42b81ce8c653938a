// The attendance ledger in the store. Every write goes through the shared-record helper: the
// change is computed on the newest copy and re-applied when another window got there first, and
// it touches only the entries it owns. The record map and the cleared list change together.
import type { HostClient, Unlisten } from '../host'
import type { LocalStoreClient } from '../store/localStore'
import { updateMany } from '../store/sharedRecord'
import { StorageKeys } from '../settings/storageKeys'
import {
  readAttendanceMap, readClearedList, stampRecord, withCleared, withoutCleared, type AttendanceMap, type AttendanceRecord,
} from '../engine/attendance'
import type { AttendanceChanges } from '../engine/attendanceTracker'

export const ATTENDANCE_CHANGED = 'ruvo:attendance-changed'

export interface ScheduleBounds {
  workStart: string
  workEnd: string
}

/** The stored ledger as an object, or null when the text is there but is not one. */
function parseLedger(text: string | null): Record<string, unknown> | null {
  if (text === null) return {}
  try {
    const value: unknown = JSON.parse(text)
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null
  } catch {
    return null
  }
}

function parseCleared(text: string | null): string[] {
  if (text === null) return []
  try {
    return readClearedList(JSON.parse(text))
  } catch {
    return []
  }
}

// The pet window reads the ledger on every idle tick and it changes about once a minute: the
// parse of the last text read is kept. Callers treat what they get as read-only.
let lastRead: { text: string | null; start: string; end: string; raw: Record<string, unknown> | null; map: AttendanceMap } | null = null

function readLedger(text: string | null, schedule: ScheduleBounds): { raw: Record<string, unknown> | null; map: AttendanceMap } {
  if (lastRead && lastRead.text === text && lastRead.start === schedule.workStart && lastRead.end === schedule.workEnd) return lastRead
  const raw = parseLedger(text)
  const map = readAttendanceMap(raw, schedule.workStart, schedule.workEnd)
  lastRead = { text, start: schedule.workStart, end: schedule.workEnd, raw, map }
  return lastRead
}

/** The records; an unreadable ledger reads as empty. */
export function loadAttendance(store: LocalStoreClient, schedule: ScheduleBounds): AttendanceMap {
  return readLedger(store.get(StorageKeys.attendance), schedule).map
}

export function loadCleared(store: LocalStoreClient): string[] {
  return parseCleared(store.get(StorageKeys.attendanceCleared))
}

/** On unless the flag says exactly "false". */
export function isAutoAttendanceOn(store: LocalStoreClient): boolean {
  return store.get(StorageKeys.attendanceAuto) !== 'false'
}

export async function setAutoAttendance(store: LocalStoreClient, on: boolean): Promise<void> {
  await store.set(StorageKeys.attendanceAuto, on ? 'true' : 'false')
}

/** Tells every window, this one included; the payload is only a hint, listeners re-read. */
function announce(store: LocalStoreClient, host: HostClient, schedule: ScheduleBounds): void {
  try {
    host.emit(ATTENDANCE_CHANGED, readLedger(store.get(StorageKeys.attendance), schedule).raw ?? {})
  } catch {
    // The store's own change notice still reaches the other windows.
  }
}

type LedgerEdit = (map: AttendanceMap, cleared: string[]) => {
  /** Records to store under their dates. */
  put?: AttendanceChanges
  /** Dates whose records go. */
  remove?: string[]
  /** The new cleared list, when it changes. */
  cleared?: string[]
} | null

/**
 * Applies an edit to the newest copy of the ledger and the cleared list, in one transaction.
 * `automatic` edits never replace a ledger that does not parse. Resolves true when it wrote.
 */
export async function editAttendance(
  store: LocalStoreClient,
  host: HostClient,
  schedule: ScheduleBounds,
  edit: LedgerEdit,
  automatic: boolean,
): Promise<boolean> {
  let wrote = false
  await updateMany(
    [StorageKeys.attendance, StorageKeys.attendanceCleared],
    (current) => {
      wrote = false
      const { raw, map } = readLedger(current[StorageKeys.attendance], schedule)
      if (raw === null && automatic) return undefined
      const base = raw ?? {}
      const cleared = parseCleared(current[StorageKeys.attendanceCleared])
      const result = edit(map, cleared)
      if (!result) return undefined
      const out: Record<string, string | null> = {}
      const put = Object.entries(result.put ?? {})
      const removed = (result.remove ?? []).filter((date) => Object.prototype.hasOwnProperty.call(base, date))
      if (put.length > 0 || removed.length > 0) {
        const next: Record<string, unknown> = { ...base }
        const nextMap: AttendanceMap = { ...map }
        for (const date of removed) {
          delete next[date]
          delete nextMap[date]
        }
        for (const [date, record] of put) next[date] = nextMap[date] = record
        const text = JSON.stringify(next)
        out[StorageKeys.attendance] = text
        // What we write is what the next tick reads: no need to parse it again.
        lastRead = { text, start: schedule.workStart, end: schedule.workEnd, raw: next, map: nextMap }
      }
      if (result.cleared) out[StorageKeys.attendanceCleared] = JSON.stringify(result.cleared)
      if (Object.keys(out).length === 0) return undefined
      wrote = true
      return out
    },
    store,
  )
  if (wrote) announce(store, host, schedule)
  return wrote
}

/** Stores automatic records computed on the newest copy (tracker tick, back-fill). */
export function applyAutomatic(
  store: LocalStoreClient,
  host: HostClient,
  schedule: ScheduleBounds,
  compute: (map: AttendanceMap, cleared: string[]) => AttendanceChanges,
): Promise<boolean> {
  return editAttendance(store, host, schedule, (map, cleared) => {
    const put = compute(map, cleared)
    // A record the user saved meanwhile is theirs: the tracker never touches it.
    for (const date of Object.keys(put)) if (map[date]?.source === 'manual') delete put[date]
    return Object.keys(put).length > 0 ? { put } : null
  }, true)
}

/** Saves a record the user edited; the day is no longer cleared. */
export function upsertAttendance(
  store: LocalStoreClient,
  host: HostClient,
  schedule: ScheduleBounds,
  record: Omit<AttendanceRecord, 'updatedAt' | 'source'>,
  now: number,
): Promise<boolean> {
  const stored = stampRecord({ ...record, source: 'manual' }, now, schedule.workStart, schedule.workEnd)
  return editAttendance(store, host, schedule, (_map, cleared) => ({
    put: { [stored.date]: stored },
    cleared: cleared.includes(stored.date) ? withoutCleared(cleared, stored.date) : undefined,
  }), false)
}

/** Deletes a day's record and remembers that the user cleared it, in one write. */
export function clearAttendance(store: LocalStoreClient, host: HostClient, schedule: ScheduleBounds, date: string): Promise<boolean> {
  return editAttendance(store, host, schedule, (_map, cleared) => ({ remove: [date], cleared: withCleared(cleared, date) }), false)
}

/** Calls back on "ruvo:attendance-changed" and on every store change of the ledger's keys. */
export function subscribeAttendance(store: LocalStoreClient, host: HostClient, callback: () => void): Unlisten {
  const offs = [
    host.listen(ATTENDANCE_CHANGED, () => callback()),
    store.subscribe(StorageKeys.attendance, () => callback()),
    store.subscribe(StorageKeys.attendanceCleared, () => callback()),
    store.subscribe(StorageKeys.attendanceAuto, () => callback()),
  ]
  return () => offs.forEach((off) => off())
}
