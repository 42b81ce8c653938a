// The pages' persistent key-value store. The host keeps it (SQLite, committed before a write
// is acknowledged); every window holds a copy it reads synchronously and keeps in step with the
// host's change announcements, applied in commit order. Large values are announced without the
// value and fetched before they are shown; cold keys stay out of the copy and are read on demand.
import type { HostClient, Unlisten } from '../host'
import {
  COLD_PREFIXES,
  PART_UNITS,
  STORE_CHANGED,
  STORE_SNAPSHOT,
  isColdKey,
  type ConditionalOutcome,
  type StoreChange,
  type StorePart,
  type StoreSnapshot,
  type StoreValues,
} from './protocol'

export {
  COLD_PREFIXES,
  STORE_CHANGED,
  STORE_SNAPSHOT,
  type ConditionalOutcome,
  type StoreChange,
  type StoreSnapshot,
  type StoreValues,
} from './protocol'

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

/** A committed change heard from the host, waiting for its turn (or for its value). */
interface Heard {
  key: string
  seq: number
  /** undefined: a large value still to fetch; cold keys carry none. */
  value: string | null | undefined
  cold: boolean
}

/** How long to wait before asking again for a value the host could not read. */
const FETCH_RETRY_MS = 1000

export class LocalStoreClient {
  private readonly values = new Map<string, string>()
  /** What the host last committed for each key, to fall back to when our write fails. */
  private readonly committed = new Map<string, string>()
  /** The sequence number `committed` holds for each key (absent: from the snapshot). */
  private readonly committedSeq = new Map<string, number>()
  /** Writes of this window still waiting for the host, per key. */
  private readonly inFlight = new Map<string, number>()
  /** The newest committed change of a key seen while our own write of it was in flight. */
  private readonly heldBack = new Map<string, { seq: number; value: string | null }>()
  /** Committed changes in order, not applied yet because a value before them is on its way. */
  private readonly queue: Heard[] = []
  private fetching = false
  /** The values of our writes not yet answered, by write id: their announcements omit large ones. */
  private readonly ownWrites = new Map<string, Map<string, string | null>>()
  private readonly writePrefix = `${Math.random().toString(36).slice(2)}-`
  private writeCount = 0
  private readonly handlers = new Map<string | null, Set<ChangeHandler>>()
  private readonly coldHandlers = new Set<(key: string) => void>()
  private readonly errorHandlers = new Set<(error: StoreWriteError) => void>()
  /** Called whenever a write of this window settles or a committed change is applied. */
  private readonly progress = new Set<() => void>()
  private coldPrefixes: readonly string[] = COLD_PREFIXES
  private heardSeq = 0
  private appliedSeq = 0
  private ready = false
  private stopListening: Unlisten | null = null

  constructor(private readonly host: HostClient) {}

  /** Loads every key but the cold ones; the page mounts after this resolves. */
  async init(): Promise<void> {
    if (this.ready) return
    const early: StoreChange[] = []
    this.stopListening = this.host.listen<StoreChange>(STORE_CHANGED, (change) =>
      this.ready ? this.hear(change) : early.push(change),
    )
    let snapshot: StoreSnapshot
    try {
      snapshot = await this.host.fetchData<StoreSnapshot>(STORE_SNAPSHOT)
    } catch (error) {
      this.stopListening?.()
      this.stopListening = null
      throw error
    }
    if (snapshot.cold) this.coldPrefixes = snapshot.cold
    for (const [key, value] of Object.entries(snapshot.entries)) {
      this.values.set(key, value)
      this.committed.set(key, value)
    }
    this.appliedSeq = this.heardSeq = snapshot.seq
    this.ready = true
    for (const change of early) this.hear(change)
  }

  dispose(): void {
    this.stopListening?.()
  }

  /** Whether `key` is a cold key: not in the copy, read with `getCold`. */
  isCold(key: string): boolean {
    return isColdKey(key, this.coldPrefixes)
  }

  get(key: string): string | null {
    if (this.isCold(key)) throw new Error(`LocalStore: ${key} is a cold key, read it with getCold()`)
    return this.values.get(key) ?? null
  }

  /** The parsed value, or `fallback` when the key is missing or does not hold JSON. */
  getJson<T>(key: string, fallback: T): T {
    const text = this.get(key)
    if (text === null) return fallback
    try {
      return JSON.parse(text) as T
    } catch {
      return fallback
    }
  }

  /** Every key of the copy (cold keys are not in it). */
  keys(): string[] {
    return [...this.values.keys()]
  }

  /** Reads a cold key from the host; it reflects every write this window made before. */
  async getCold(key: string): Promise<string | null> {
    if (!this.isCold(key)) throw new Error(`LocalStore: ${key} is not a cold key, read it with get()`)
    const answer = await this.read([key])
    return answer.values[key] ?? null
  }

  /** The host's values of `keys`, all as of one change (`seq`). */
  read(keys: string[]): Promise<StoreValues> {
    return this.host.invoke<StoreValues>('store_get', { keys })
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
    await this.write(changes, async (writeId) => {
      outcome = await this.host.invoke<ConditionalOutcome>('store_apply', { changes, ifUnchangedSince: since, readKeys, writeId })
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

  /** Called on every change of a key's value in this window; `null` key: every key but cold ones. */
  subscribe(key: string | null, handler: ChangeHandler): Unlisten {
    let set = this.handlers.get(key)
    if (!set) this.handlers.set(key, (set = new Set()))
    set.add(handler)
    return () => set!.delete(handler)
  }

  /** Called with the key of every committed change of a cold key, in commit order. */
  onColdChange(handler: (key: string) => void): Unlisten {
    this.coldHandlers.add(handler)
    return () => this.coldHandlers.delete(handler)
  }

  /** Called for every write the host could not commit. */
  onWriteError(handler: (error: StoreWriteError) => void): Unlisten {
    this.errorHandlers.add(handler)
    return () => this.errorHandlers.delete(handler)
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

  /**
   * Shows `changes` at once and sends them; `send` answers the sequence number they were committed
   * at, or null when the host refused a conditional write (the copy then returns to the host's value).
   */
  private async write(
    changes: Changes,
    send: (writeId: string) => Promise<number | null> = (writeId) => this.send(changes, writeId),
  ): Promise<void> {
    if (!this.ready) throw new Error('LocalStore used before init()')
    const writeId = this.writePrefix + ++this.writeCount
    this.ownWrites.set(writeId, new Map(changes.map(({ key, value }) => [key, value])))
    for (const { key, value } of changes) {
      this.inFlight.set(key, (this.inFlight.get(key) ?? 0) + 1)
      if (!this.isCold(key)) this.show(key, value, false)
    }
    let seq: number | null = null
    let failure: unknown = null
    try {
      seq = await send(writeId)
    } catch (error) {
      failure = error
    }
    // The announcements of this write came before its answer: they have taken their values.
    this.ownWrites.delete(writeId)
    for (const { key, value } of changes) this.settle(key, value, seq)
    this.progressed()
    if (failure !== null) {
      const message = failure instanceof Error ? failure.message : String(failure)
      const error = new StoreWriteError(changes.map((c) => c.key).join(', '), message)
      this.errorHandlers.forEach((h) => h(error))
      throw error
    }
  }

  private send(changes: Changes, writeId: string): Promise<number> {
    return changes.length === 1 && changes[0].value !== null
      ? this.host.invoke<number>('store_set', { key: changes[0].key, value: changes[0].value, writeId })
      : changes.length === 1
        ? this.host.invoke<number>('store_remove', { key: changes[0].key, writeId })
        : this.host.invoke<number>('store_apply', { changes, writeId })
  }

  /** Our write of `key` finished: committed at `seq`, or failed or refused (null). */
  private settle(key: string, value: string | null, seq: number | null): void {
    // A cold key's value is never shown again from here, so the window does not keep it.
    if (seq !== null && !this.isCold(key) && seq > (this.committedSeq.get(key) ?? 0)) this.remember(key, value, seq)
    const left = (this.inFlight.get(key) ?? 1) - 1
    if (left > 0) {
      this.inFlight.set(key, left)
      return
    }
    this.inFlight.delete(key)
    if (this.isCold(key)) return
    const later = this.heldBack.get(key)
    this.heldBack.delete(key)
    if (later && (seq === null || later.seq > seq)) {
      this.show(key, later.value, true)
    } else if (seq === null) {
      // Nothing newer arrived: show what the host holds, not the value it refused.
      this.show(key, this.committed.get(key) ?? null, true)
    }
  }

  private remember(key: string, value: string | null, seq: number): void {
    this.committedSeq.set(key, seq)
    if (value === null) this.committed.delete(key)
    else this.committed.set(key, value)
  }

  /** A change announced by the host: queued in commit order, with its value when known. */
  private hear(change: StoreChange): void {
    if (change.seq <= this.heardSeq) return
    this.heardSeq = change.seq
    const cold = this.isCold(change.key)
    let value = change.value
    if (value === undefined && !cold && change.writeId !== undefined) {
      const own = this.ownWrites.get(change.writeId)
      if (own?.has(change.key)) value = own.get(change.key)
    }
    this.queue.push({ key: change.key, seq: change.seq, value, cold })
    this.pump()
  }

  /** Applies queued changes in order until one still lacks its value, which it then fetches. */
  private pump(): void {
    while (this.queue.length > 0) {
      const head = this.queue[0]
      if (!head.cold && head.value === undefined) {
        this.fetch(head.key)
        return
      }
      this.queue.shift()
      this.apply(head)
    }
  }

  private fetch(key: string): void {
    if (this.fetching) return
    this.fetching = true
    this.readInParts(key).then(
      (answer) => {
        this.fetching = false
        // Every change committed before the host read the value was announced before its answer,
        // so the last queued change of the key up to `answer.seq` is the one the value belongs to;
        // earlier changes of the key are superseded and never shown.
        let last = -1
        this.queue.forEach((heard, i) => {
          if (heard.key === key && heard.seq <= answer.seq) last = i
        })
        if (last >= 0) {
          this.queue[last].value = answer.value
          for (let i = last - 1; i >= 0; i--) if (this.queue[i].key === key) this.queue.splice(i, 1)
        }
        this.pump()
      },
      (error) => {
        this.fetching = false
        console.error(`LocalStore could not read ${key}`, error)
        setTimeout(() => this.pump(), FETCH_RETRY_MS)
      },
    )
  }

  /**
   * A large value, read in parts: one answer carrying tens of megabytes would hold the host's
   * event thread (and every window with it) for seconds.
   */
  private async readInParts(key: string): Promise<{ seq: number; value: string | null }> {
    for (;;) {
      const parts: string[] = []
      let offset = 0
      let version: number | null = null
      for (;;) {
        const answer = await this.host.invoke<StorePart>('store_get_part', { key, offset, count: PART_UNITS })
        // Changed while we read: start again on the newer value.
        if (version !== null && answer.version !== version) break
        version = answer.version
        if (answer.part === null) return { seq: answer.seq, value: null }
        parts.push(answer.part)
        offset += answer.part.length
        if (offset >= answer.length || answer.part.length === 0) return { seq: answer.seq, value: parts.join('') }
      }
    }
  }

  private apply(heard: Heard): void {
    this.appliedSeq = heard.seq
    if (heard.cold) {
      for (const handler of [...this.coldHandlers]) {
        try {
          handler(heard.key)
        } catch (error) {
          console.error(`cold-key listener of ${heard.key} failed`, error)
        }
      }
    } else if (heard.seq >= (this.committedSeq.get(heard.key) ?? 0)) {
      // (An older change may come after our own newer write was answered, if a fetch held the
      // queue; it is then no longer the key's value.)
      const value = heard.value as string | null
      this.remember(heard.key, value, heard.seq)
      if (this.inFlight.has(heard.key)) this.heldBack.set(heard.key, { seq: heard.seq, value })
      else this.show(heard.key, value, true)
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
