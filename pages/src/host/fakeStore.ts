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
  let seq = 0
  const apply = (changes: { key: string; value: string | null }[]) => {
    for (const { key } of changes) {
      const reason = options.failWith?.(key)
      if (reason) throw new HostError(reason, 'store_apply')
    }
    for (const { key, value } of changes) {
      if (value === null) entries.delete(key)
      else entries.set(key, value)
      host.emitTo(null, STORE_CHANGED, { key, value, seq: ++seq })
    }
    return seq
  }
  host.serve(STORE_SNAPSHOT, () => ({ seq, entries: Object.fromEntries(entries) }))
  host
    .handle('store_set', (a) => apply([{ key: String(a.key), value: String(a.value) }]))
    .handle('store_remove', (a) => apply([{ key: String(a.key), value: null }]))
    .handle('store_apply', (a) => apply(a.changes as { key: string; value: string | null }[]))
  return { entries }
}
