// Loading, completing, checking and saving the shared settings record.
import type { HostClient, Unlisten } from '../host'
import type { LocalStoreClient } from '../store/localStore'
import { scheduleOf } from '../engine/schedule'
import { DEFAULT_SETTINGS, type AppSettings } from './settingsDefaults'
import { SETTINGS_CHANGED, StorageKeys } from './storageKeys'

export { DEFAULT_SETTINGS, type AppSettings } from './settingsDefaults'
export { parseClock, scheduleOf } from '../engine/schedule'

type Json = unknown

function isRecord(value: Json): value is Record<string, Json> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/**
 * Lays a stored value over its default, level by level. A field keeps its stored value only
 * when it has the default's kind (a finite number for a number, and so on); anything else,
 * text in a number field or NaN included, takes the default, so that nothing malformed reaches
 * the salary arithmetic. Stored fields the defaults do not know are kept.
 */
function complete<T>(fallback: T, stored: Json): T {
  if (isRecord(fallback)) {
    if (!isRecord(stored)) return structuredClone(fallback)
    const out: Record<string, Json> = { ...stored }
    for (const [key, def] of Object.entries(fallback)) out[key] = complete(def, stored[key])
    return out as T
  }
  switch (typeof fallback) {
    case 'number':
      return (typeof stored === 'number' && Number.isFinite(stored) ? stored : fallback) as T
    case 'string':
      return (typeof stored === 'string' ? stored : fallback) as T
    case 'boolean':
      return (typeof stored === 'boolean' ? stored : fallback) as T
    default:
      return (stored === undefined ? fallback : stored) as T
  }
}

/** The stored record completed with every default. */
export function completeSettings(stored: Json): AppSettings {
  return complete(DEFAULT_SETTINGS, stored)
}

export const TIME_ORDER_MESSAGE = '时间需满足：上班 < 午休开始 ≤ 午休结束 < 下班（午休可设为同一时刻表示无午休）'
export const SALARY_MESSAGE = '请填写大于 0 的月工资'

/** Why the engine cannot run with these settings, or null when it can. */
export function validateSettings(settings: AppSettings): string | null {
  const s = scheduleOf(settings)
  if (!(s.start < s.lunchStart && s.lunchStart <= s.lunchEnd && s.lunchEnd < s.end)) return TIME_ORDER_MESSAGE
  if (!(settings.monthlySalary > 0)) return SALARY_MESSAGE
  return null
}

export function loadSettings(store: LocalStoreClient): AppSettings {
  return completeSettings(store.getJson<Json>(StorageKeys.settings, {}))
}

/** Writes the whole record, then tells every window. Rejects when the host could not commit it. */
export async function saveSettings(store: LocalStoreClient, host: HostClient, settings: AppSettings): Promise<void> {
  await store.setJson(StorageKeys.settings, settings)
  try {
    host.emit(SETTINGS_CHANGED)
  } catch {
    // The record is saved; other windows still learn of it from the store's own notice.
  }
}

/** Calls back on every store change and every "ruvo:changed"; the callback re-reads what it needs. */
export function subscribeSettings(store: LocalStoreClient, host: HostClient, callback: () => void): Unlisten {
  const offStore = store.subscribe(null, () => callback())
  const offEvent = host.listen(SETTINGS_CHANGED, () => callback())
  return () => {
    offStore()
    offEvent()
  }
}
