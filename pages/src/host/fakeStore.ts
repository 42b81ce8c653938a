// The store commands of the host, in memory, for the fake host.
import { HostError } from './types'
import type { FakeHost } from './fake'
import { STORE_CHANGED, STORE_SNAPSHOT } from '../store/protocol'


export interface FakeStoreOptions {
  /** Makes a write fail with this text while it returns one. */
  failWith?: (key: string) => string | null
}

export function installFakeStore(host: FakeHost, initial: Record<string, string> = {}, options: FakeStoreOptions = {}) {
  const entries = new Map(Object.entries(initial))
  /** Sequence number of each key's last change; absent: unchanged since the start. */
  const changedAt = new Map<string, number>()
  let seq = 0
  const apply = (changes: { key: string; value: string | null }[]) => {
    for (const { key } of changes) {
      const reason = options.failWith?.(key)
      if (reason) throw new HostError(reason, 'store_apply')
    }
    for (const { key, value } of changes) {
      if (value === null) entries.delete(key)
      else entries.set(key, value)
      changedAt.set(key, ++seq)
      host.emitTo(null, STORE_CHANGED, { key, value, seq })
    }
    return seq
  }
  const applyIf = (changes: { key: string; value: string | null }[], since: number, readKeys: string[]) => {
    const latest = Math.max(0, ...[...readKeys, ...changes.map((c) => c.key)].map((key) => changedAt.get(key) ?? 0))
    if (latest > since) return { committed: false, seq: latest }
    return { committed: true, seq: apply(changes) }
  }
  host.serve(STORE_SNAPSHOT, () => ({ seq, entries: Object.fromEntries(entries) }))
  host
    .handle('store_set', (a) => apply([{ key: String(a.key), value: String(a.value) }]))
    .handle('store_remove', (a) => apply([{ key: String(a.key), value: null }]))
    .handle('store_apply', (a) => {
      const changes = a.changes as { key: string; value: string | null }[]
      return typeof a.ifUnchangedSince === 'number'
        ? applyIf(changes, a.ifUnchangedSince, (a.readKeys as string[] | undefined) ?? [])
        : apply(changes)
    })
  return { entries }
}
