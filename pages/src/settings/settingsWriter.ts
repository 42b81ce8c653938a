// The control center's editor saves the record 200 ms after the last edit.
export type WriterState = 'idle' | 'pending' | 'saving' | 'saved' | 'failed'

export interface DebouncedWriter<T> {
  /** Marks the value dirty and restarts the timer. */
  schedule(value: T): void
  /** Saves a pending value now. */
  flush(): Promise<void>
  readonly state: WriterState
  /** The text of the last failure, for display. */
  readonly error: string | null
}

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
}

const realTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
}

export function createDebouncedWriter<T>(
  save: (value: T) => Promise<void>,
  onState: (state: WriterState, error: string | null) => void = () => {},
  delayMs = 200,
  timers: Timers = realTimers,
): DebouncedWriter<T> {
  let timer: unknown = null
  let pending: { value: T } | null = null
  let state: WriterState = 'idle'
  let error: string | null = null
  let chain: Promise<void> = Promise.resolve()

  const setState = (next: WriterState, err: string | null = null) => {
    state = next
    error = err
    onState(next, err)
  }

  const run = (): Promise<void> => {
    if (timer !== null) timers.clearTimeout(timer)
    timer = null
    if (!pending) return chain
    const { value } = pending
    pending = null
    // Saves run one after another, so an older record never lands after a newer one.
    chain = chain.then(async () => {
      setState('saving')
      try {
        await save(value)
        setState(pending ? 'pending' : 'saved')
      } catch (e) {
        setState('failed', e instanceof Error ? e.message : String(e))
      }
    })
    return chain
  }

  return {
    schedule(value: T) {
      pending = { value }
      if (timer !== null) timers.clearTimeout(timer)
      timer = timers.setTimeout(() => void run(), delayMs)
      setState('pending')
    },
    flush: run,
    get state() {
      return state
    },
    get error() {
      return error
    },
  }
}
