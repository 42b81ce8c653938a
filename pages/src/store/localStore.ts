// The pages' persistent key-value store. The host keeps it (SQLite, committed before a write
// is acknowledged); every window holds a copy it reads synchronously and keeps in step with the
// host's change announcements, applied in commit order.
import type { HostClient, Unlisten } from '../host'
import { STORE_CHANGED, STORE_SNAPSHOT, type StoreChange, type StoreSnapshot } from './protocol'

export { STORE_CHANGED, STORE_SNAPSHOT, type StoreChange, type StoreSnapshot } from './protocol'

/** `remote` is true when the change came from another window (or a restore), false for our own write. */
export type ChangeHandler = (key: string, value: string | null, remote: boolean) => void

export class StoreWriteError extends Error {
  constructor(
    readonly key: string,
    message: string,
  ) {
    super(message)
    this.name = 'StoreWriteError'
  }
}

export class LocalStoreClient {
  private readonly values = new Map<string, string>()
  /** What the host last committed for each key, to fall back to when our write fails. */
  private readonly committed = new Map<string, string>()
  /** Writes of this window still waiting for the host, per key. */
  private readonly inFlight = new Map<string, number>()
  /** The newest committed change of a key seen while our own write of it was in flight. */
  private readonly heldBack = new Map<string, StoreChange>()
  private readonly handlers = new Map<string | null, Set<ChangeHandler>>()
  private readonly errorHandlers = new Set<(error: StoreWriteError) => void>()
  private appliedSeq = 0
  private ready = false
  private stopListening: Unlisten | null = null

  constructor(private readonly host: HostClient) {}

  /** Loads every key; the page mounts after this resolves. */
  async init(): Promise<void> {
    if (this.ready) return
    const early: StoreChange[] = []
    this.stopListening = this.host.listen<StoreChange>(STORE_CHANGED, (change) =>
      this.ready ? this.applyCommitted(change) : early.push(change),
    )
    let snapshot: StoreSnapshot
    try {
      snapshot = await this.host.fetchData<StoreSnapshot>(STORE_SNAPSHOT)
    } catch (error) {
      this.stopListening?.()
      this.stopListening = null
      throw error
    }
    for (const [key, value] of Object.entries(snapshot.entries)) {
      this.values.set(key, value)
      this.committed.set(key, value)
    }
    this.appliedSeq = snapshot.seq
    this.ready = true
    for (const change of early) this.applyCommitted(change)
  }

  dispose(): void {
    this.stopListening?.()
  }

  get(key: string): string | null {
    return this.values.get(key) ?? null
  }

  /** The parsed value, or `fallback` when the key is missing or does not hold JSON. */
  getJson<T>(key: string, fallback: T): T {
    const text = this.values.get(key)
    if (text === undefined) return fallback
    try {
      return JSON.parse(text) as T
    } catch {
      return fallback
    }
  }

  keys(): string[] {
    return [...this.values.keys()]
  }

  set(key: string, value: string): Promise<void> {
    return this.write([{ key, value }])
  }

  setJson(key: string, value: unknown): Promise<void> {
    return this.set(key, JSON.stringify(value))
  }

  remove(key: string): Promise<void> {
    return this.write([{ key, value: null }])
  }

  /** Several keys in one transaction: all are committed or none. */
  setMany(changes: { key: string; value: string | null }[]): Promise<void> {
    return this.write(changes)
  }

  /** Called on every change of a key's value in this window; `null` key: every key. */
  subscribe(key: string | null, handler: ChangeHandler): Unlisten {
    let set = this.handlers.get(key)
    if (!set) this.handlers.set(key, (set = new Set()))
    set.add(handler)
    return () => set!.delete(handler)
  }

  /** Called for every write the host could not commit. */
  onWriteError(handler: (error: StoreWriteError) => void): Unlisten {
    this.errorHandlers.add(handler)
    return () => this.errorHandlers.delete(handler)
  }

  private async write(changes: { key: string; value: string | null }[]): Promise<void> {
    if (!this.ready) throw new Error('LocalStore used before init()')
    for (const { key, value } of changes) {
      this.inFlight.set(key, (this.inFlight.get(key) ?? 0) + 1)
      this.show(key, value, false)
    }
    let seq: number | null = null
    let failure: unknown = null
    try {
      seq = changes.length === 1 && changes[0].value !== null
        ? await this.host.invoke<number>('store_set', { key: changes[0].key, value: changes[0].value })
        : changes.length === 1
          ? await this.host.invoke<number>('store_remove', { key: changes[0].key })
          : await this.host.invoke<number>('store_apply', { changes })
    } catch (error) {
      failure = error
    }
    for (const { key } of changes) this.settle(key, seq)
    if (failure !== null) {
      const message = failure instanceof Error ? failure.message : String(failure)
      const error = new StoreWriteError(changes.map((c) => c.key).join(', '), message)
      this.errorHandlers.forEach((h) => h(error))
      throw error
    }
  }

  /** Our write of `key` finished: committed at `seq`, or failed (null). */
  private settle(key: string, seq: number | null): void {
    const left = (this.inFlight.get(key) ?? 1) - 1
    if (left > 0) {
      this.inFlight.set(key, left)
      return
    }
    this.inFlight.delete(key)
    const later = this.heldBack.get(key)
    this.heldBack.delete(key)
    if (later && (seq === null || later.seq > seq)) {
      this.show(key, later.value, true)
    } else if (seq === null) {
      // Nothing newer arrived: show what the host holds, not the value it refused.
      this.show(key, this.committed.get(key) ?? null, true)
    }
  }

  private applyCommitted(change: StoreChange): void {
    if (change.seq <= this.appliedSeq) return
    this.appliedSeq = change.seq
    if (change.value === null) this.committed.delete(change.key)
    else this.committed.set(change.key, change.value)
    if (this.inFlight.has(change.key)) {
      this.heldBack.set(change.key, change)
      return
    }
    this.show(change.key, change.value, true)
  }

  private show(key: string, value: string | null, remote: boolean): void {
    if ((this.values.get(key) ?? null) === value) return
    if (value === null) this.values.delete(key)
    else this.values.set(key, value)
    for (const handler of [...(this.handlers.get(key) ?? []), ...(this.handlers.get(null) ?? [])]) {
      try {
        handler(key, value, remote)
      } catch (error) {
        console.error(`store listener of ${key} failed`, error)
      }
    }
  }
}

let instance: LocalStoreClient | null = null

/** The window's store; `initLocalStore` runs before any page mounts. */
export function LocalStore(): LocalStoreClient {
  if (!instance) throw new Error('LocalStore not initialised')
  return instance
}

export async function initLocalStore(host: HostClient): Promise<LocalStoreClient> {
  instance ??= new LocalStoreClient(host)
  await instance.init()
  return instance
}
