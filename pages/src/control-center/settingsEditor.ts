// The control center's one editor of "ruvo.settings". Views change the record only through
// `edit`, with a change made to named fields; the editor keeps those changes until the host
// has committed them, so a record written meanwhile by another window (a restore, an account
// switch) is adopted with the pending changes laid over it instead of being overwritten.
import { reactive, ref, type InjectionKey, type Ref } from 'vue'
import type { HostClient } from '../host'
import type { LocalStoreClient } from '../store/localStore'
import { completeSettings, type AppSettings } from '../settings/settings'
import { SETTINGS_CHANGED, StorageKeys } from '../settings/storageKeys'

/** The shared-record helper's contract: a conditional write that re-applies `change` on conflict. */
export type RecordUpdate = (
  key: string,
  change: (current: string | null) => string | null | undefined,
  store?: LocalStoreClient,
) => Promise<unknown>

export type SettingsChange = (settings: AppSettings) => void

/** synced: what is shown is committed; pending: a save is due or running; failed: the last save was refused. */
export type EditorStatus = 'synced' | 'pending' | 'failed'

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
}

const realTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
}

export const SAVE_DELAY_MS = 200

function parse(text: string | null): unknown {
  if (text === null) return {}
  try {
    return JSON.parse(text)
  } catch {
    return {}
  }
}

export class SettingsEditor {
  /** The record as this window shows it: the stored one with the pending changes over it. */
  readonly settings: AppSettings
  readonly status: Ref<EditorStatus> = ref('synced')
  readonly error: Ref<string | null> = ref(null)
  /** Fields holding input that cannot be saved; while any does the header says "未保存". */
  readonly invalidFields = reactive(new Set<string>())

  private pending: SettingsChange[] = []
  private timer: unknown = null
  private running: Promise<void> | null = null
  private readonly offStore: () => void

  constructor(
    private readonly store: LocalStoreClient,
    private readonly host: HostClient,
    private readonly update: RecordUpdate,
    private readonly timers: Timers = realTimers,
  ) {
    this.settings = reactive(this.readStored()) as AppSettings
    this.offStore = store.subscribe(StorageKeys.settings, (_key, _value, remote) => {
      if (remote) this.rebase()
    })
  }

  private readStored(): AppSettings {
    return completeSettings(parse(this.store.get(StorageKeys.settings)))
  }

  /** The stored record with every pending change applied, shown in place of the old copy. */
  private rebase(): void {
    const next = this.readStored()
    for (const change of this.pending) change(next)
    Object.assign(this.settings, next)
    for (const key of Object.keys(this.settings)) if (!(key in next)) delete (this.settings as unknown as Record<string, unknown>)[key]
  }

  /** Applies a change now and saves it 200 ms after the last one. */
  edit(change: SettingsChange): void {
    change(this.settings)
    this.pending.push(change)
    this.status.value = 'pending'
    this.error.value = null
    this.restartTimer()
  }

  /** A field reports whether it holds input that cannot be saved. */
  holdInvalid(field: string, invalid: boolean): void {
    if (invalid) this.invalidFields.add(field)
    else this.invalidFields.delete(field)
  }

  get hasInvalid(): boolean {
    return this.invalidFields.size > 0
  }

  private restartTimer(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer)
    this.timer = this.timers.setTimeout(() => {
      this.timer = null
      void this.flush()
    }, SAVE_DELAY_MS)
  }

  /** Saves the pending changes now (a hidden window, a closing page, the retry button). */
  flush(): Promise<void> {
    if (this.timer !== null) {
      this.timers.clearTimeout(this.timer)
      this.timer = null
    }
    if (this.running) return this.running.then(() => (this.pending.length > 0 ? this.flush() : undefined))
    if (this.pending.length === 0) return Promise.resolve()
    const batch = [...this.pending]
    this.running = this.save(batch).finally(() => {
      this.running = null
    })
    return this.running
  }

  private async save(batch: SettingsChange[]): Promise<void> {
    try {
      await this.update(
        StorageKeys.settings,
        (current) => {
          const record = completeSettings(parse(current))
          for (const change of batch) change(record)
          return JSON.stringify(record)
        },
        this.store,
      )
    } catch (e) {
      this.status.value = 'failed'
      this.error.value = e instanceof Error ? e.message : String(e)
      return
    }
    // Committed: these changes are in the stored record now; later edits stay pending.
    this.pending = this.pending.slice(batch.length)
    try {
      this.host.emit(SETTINGS_CHANGED)
    } catch {
      // Other windows still hear the store's own change notice.
    }
    // Our own write may have merged with a newer record from another window: show what is stored.
    this.rebase()
    if (this.pending.length > 0) {
      this.status.value = 'pending'
      if (this.timer === null) this.restartTimer()
    } else {
      this.status.value = 'synced'
      this.error.value = null
    }
  }

  retry(): Promise<void> {
    this.status.value = 'pending'
    this.error.value = null
    return this.flush()
  }

  /** After a restore or an account switch: pending edits are dropped, the stored record shown. */
  reload(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer)
    this.timer = null
    this.pending = []
    this.invalidFields.clear()
    this.status.value = 'synced'
    this.error.value = null
    this.rebase()
  }

  get pendingCount(): number {
    return this.pending.length
  }

  dispose(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer)
    this.offStore()
  }
}

/** What the header says about the record. */
export function savingText(status: EditorStatus, error: string | null, hasInvalid: boolean): string {
  if (status === 'failed') return `保存失败：${(error ?? '').replace(/^保存失败：/, '')}`
  if (hasInvalid) return '未保存'
  if (status === 'pending') return '正在保存...'
  return '配置已实时同步'
}

export const SETTINGS_EDITOR: InjectionKey<SettingsEditor> = Symbol('settings-editor')
