// The pages' persistent key-value store. The host keeps it (SQLite, committed before a write
// is acknowledged); every window holds a copy it reads synchronously and keeps in step with the
// host's change announcements, applied in commit order.
import type { HostClient, Unlisten } from '../host'
import { STORE_CHANGED, STORE_SNAPSHOT, type ConditionalOutcome, type StoreChange, type StoreSnapshot } from './protocol'

export { STORE_CHANGED, STORE_SNAPSHOT, type ConditionalOutcome, type StoreChange, type StoreSnapshot } from './protocol'

type Changes = { key: string; value: string | null }[]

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
  /** Called whenever a write of this window settles or a committed change is applied. */
  private readonly progress = new Set<() => void>()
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
  setMany(changes: Changes): Promise<void> {
    return this.write(changes)
  }

  /** The sequence number of the last committed change this window's copy reflects. */
  get seq(): number {
    return this.appliedSeq
  }

  /**
   * Writes `changes` in one transaction unless one of their keys or of `readKeys` changed after
   * `since` (the copy the changes were computed from). A refusal resolves with `committed`
   * false and the newer change's sequence number; only a failed write rejects.
   */
  async writeIfUnchanged(changes: Changes, since: number, readKeys: string[]): Promise<ConditionalOutcome> {
    let outcome: ConditionalOutcome | null = null
    await this.write(changes, async () => {
      outcome = await this.host.invoke<ConditionalOutcome>('store_apply', { changes, ifUnchangedSince: since, readKeys })
      return outcome.committed ? outcome.seq : null
    })
    return outcome!
  }

  /** Whether a write of `key` by this window is still waiting for the host. */
  pending(key: string): boolean {
    return this.inFlight.has(key)
  }

  /** Resolves once none of `keys` has a write of this window waiting for the host. */
  async settled(keys: string[]): Promise<void> {
    await this.until(() => keys.every((key) => !this.inFlight.has(key)))
  }

  /** Resolves once the copy reflects every change up to `seq`. */
  async caughtUp(seq: number): Promise<void> {
    await this.until(() => this.appliedSeq >= seq)
  }

  private until(done: () => boolean): Promise<void> {
    if (done()) return Promise.resolve()
    return new Promise((resolve) => {
      const check = () => {
        if (!done()) return
        this.progress.delete(check)
        resolve()
      }
      this.progress.add(check)
    })
  }

  private progressed(): void {
    for (const check of [...this.progress]) check()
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

  /**
   * Shows `changes` at once and sends them; `send` answers the sequence number they were committed
   * at, or null when the host refused a conditional write (the copy then returns to the host's value).
   */
  private async write(changes: Changes, send: () => Promise<number | null> = () => this.send(changes)): Promise<void> {
    if (!this.ready) throw new Error('LocalStore used before init()')
    for (const { key, value } of changes) {
      this.inFlight.set(key, (this.inFlight.get(key) ?? 0) + 1)
      this.show(key, value, false)
    }
    let seq: number | null = null
    let failure: unknown = null
    try {
      seq = await send()
    } catch (error) {
      failure = error
    }
    for (const { key } of changes) this.settle(key, seq)
    this.progressed()
    if (failure !== null) {
      const message = failure instanceof Error ? failure.message : String(failure)
      const error = new StoreWriteError(changes.map((c) => c.key).join(', '), message)
      this.errorHandlers.forEach((h) => h(error))
      throw error
    }
  }

  private send(changes: Changes): Promise<number> {
    return changes.length === 1 && changes[0].value !== null
      ? this.host.invoke<number>('store_set', { key: changes[0].key, value: changes[0].value })
      : changes.length === 1
        ? this.host.invoke<number>('store_remove', { key: changes[0].key })
        : this.host.invoke<number>('store_apply', { changes })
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
    } else {
      this.show(change.key, change.value, true)
    }
    this.progressed()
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
