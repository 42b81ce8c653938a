// What the host's store speaks on the wire. Kept free of imports so that the host client's
// fakes can use it without pulling in the store client.

/** Announced to every window after each committed change. */
export const STORE_CHANGED = 'ruvo:store-changed'
/** Where the host serves every key at once, with the sequence number of the last change. */
export const STORE_SNAPSHOT = '/__store/snapshot'

export interface StoreChange {
  key: string
  value: string | null
  seq: number
}

export interface StoreSnapshot {
  seq: number
  entries: Record<string, string>
}

/** The answer of `store_apply` with `ifUnchangedSince`: written, or refused because a key changed. */
export interface ConditionalOutcome {
  committed: boolean
  /** Written: the sequence number of the write. Refused: the latest change of the keys concerned. */
  seq: number
}
