// What the host's store speaks on the wire. Kept free of imports so that the host client's
// fakes can use it without pulling in the store client.

/** Announced to every window after each committed change. */
export const STORE_CHANGED = 'ruvo:store-changed'
/** Where the host serves every key at once, with the sequence number of the last change. */
export const STORE_SNAPSHOT = '/__store/snapshot'

/** Largest value, in UTF-8 bytes, that rides in an announcement; larger ones are fetched. */
export const INLINE_LIMIT = 64 * 1024
/** Largest value, in UTF-8 bytes, the store accepts. */
export const VALUE_LIMIT = 64 * 1024 * 1024

/**
 * Prefixes of cold keys: large or growing records (chat history, reports) that no window keeps
 * in its copy and that are read on demand. The host's own table is the one in force: it comes
 * with the snapshot; this copy serves the fake host and must list the same prefixes.
 */
export const COLD_PREFIXES: readonly string[] = ['ruvo.chat_log_v2.', 'ruvo.chat_sessions_v2']

export function isColdKey(key: string, prefixes: readonly string[] = COLD_PREFIXES): boolean {
  return prefixes.some((prefix) => key.startsWith(prefix))
}

/**
 * A committed change. `value` is there for removals (null) and for values up to INLINE_LIMIT of
 * keys that are not cold; otherwise only the value's `size` is. `writeId` repeats the one the
 * writer sent with its write.
 */
export interface StoreChange {
  key: string
  seq: number
  value?: string | null
  size?: number
  writeId?: string
}

export interface StoreSnapshot {
  seq: number
  /** The host's cold-key prefixes. */
  cold?: string[]
  /** Every key but the cold ones. */
  entries: Record<string, string>
}

/** The answer of `store_get`: the keys as of change `seq`, null for a key not stored. */
export interface StoreValues {
  seq: number
  values: Record<string, string | null>
}

/** The answer of `store_get_part`: UTF-16 units of one key's value as of change `seq`. */
export interface StorePart {
  seq: number
  /** The key's last change; parts of one version make one value. */
  version: number
  /** The whole value's length in UTF-16 units (0 when the key is not stored). */
  length: number
  /** null when the key is not stored. */
  part: string | null
}

/** UTF-16 units per part when a window reads a large value. */
export const PART_UNITS = 512 * 1024

/** The answer of `store_apply` with `ifUnchangedSince`: written, or refused because a key changed. */
export interface ConditionalOutcome {
  committed: boolean
  /** Written: the sequence number of the write. Refused: the latest change of the keys concerned. */
  seq: number
}
