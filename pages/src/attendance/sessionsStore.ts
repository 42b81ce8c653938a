// The overtime ledger in the store. Writes are computed on the newest copy through the
// shared-record helper, pruned, and announced with "ruvo:changed".
import type { HostClient } from '../host'
import type { LocalStoreClient } from '../store/localStore'
import { update } from '../store/sharedRecord'
import { SETTINGS_CHANGED, StorageKeys } from '../settings/storageKeys'
import type { OvertimeSession } from '../engine/overtimeSession'
import {
  closeStaleSessions, deleteSession, endSessionAt, pruneSessions, readSessions, startSessionAt, type ActivityRuns,
} from '../engine/overtimeLedger'

/** The parsed ledger, or null when the stored text is not a list. */
function parseSessions(text: string | null): OvertimeSession[] | null {
  if (text === null) return []
  try {
    const value: unknown = JSON.parse(text)
    return Array.isArray(value) ? readSessions(value) : null
  } catch {
    return null
  }
}

/** The sessions; an unreadable ledger reads as empty. */
export function loadSessions(store: LocalStoreClient): OvertimeSession[] {
  return parseSessions(store.get(StorageKeys.overtime)) ?? []
}

/**
 * Applies `change` to the newest copy, prunes, and saves when anything changed. `automatic`
 * changes (closing stale sessions) never replace a ledger that does not parse. Resolves true
 * when it wrote.
 */
export async function editSessions(
  store: LocalStoreClient,
  host: HostClient,
  change: (sessions: OvertimeSession[]) => OvertimeSession[] | null,
  now: number,
  automatic: boolean,
): Promise<boolean> {
  let wrote = false
  await update(
    StorageKeys.overtime,
    (current) => {
      wrote = false
      const parsed = parseSessions(current)
      if (parsed === null && automatic) return undefined
      const changed = change(parsed ?? [])
      if (changed === null) return undefined
      const text = JSON.stringify(pruneSessions(changed, now))
      if (text === current) return undefined
      wrote = true
      return text
    },
    store,
  )
  if (wrote) {
    try {
      host.emit(SETTINGS_CHANGED)
    } catch {
      // The store's change notice still reaches the other windows.
    }
  }
  return wrote
}

/** Replaces the ledger with `sessions`, pruned. */
export function saveSessions(store: LocalStoreClient, host: HostClient, sessions: readonly OvertimeSession[], now: number): Promise<boolean> {
  return editSessions(store, host, () => [...sessions], now, false)
}

/** Opens a session at `at` unless one is open. */
export function startSession(store: LocalStoreClient, host: HostClient, at: number, now = at): Promise<boolean> {
  return editSessions(store, host, (list) => startSessionAt(list, at), now, false)
}

/** Closes the open session at `at`; with `sessionStart` only the session that began then. */
export function endSession(store: LocalStoreClient, host: HostClient, at: number, now = at, sessionStart?: number): Promise<boolean> {
  return editSessions(store, host, (list) => endSessionAt(list, at, sessionStart), now, false)
}

/** Removes the session with that start and end, wherever it is in the list now. */
export function removeSession(store: LocalStoreClient, host: HostClient, session: OvertimeSession, now: number): Promise<boolean> {
  return editSessions(store, host, (list) => deleteSession(list, session), now, false)
}

/** Closes sessions left open from an earlier day (see `closeStaleSessions`). */
export function closeStoredStaleSessions(store: LocalStoreClient, host: HostClient, now: number, runs?: ActivityRuns): Promise<boolean> {
  return editSessions(store, host, (list) => {
    const out = closeStaleSessions(list, now, runs)
    return out.changed ? out.sessions : null
  }, now, true)
}
