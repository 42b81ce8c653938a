// Read-modify-write of records that several windows edit (settings, todos, attendance, sessions).
// The change is applied to this window's copy and written with a condition: the host refuses it
// when one of the keys changed after the copy. Then the newer value reaches the copy and the
// change runs again on it, so two windows editing one record at once both keep their edit.
// A change may therefore run more than once: it must only compute its result from `current`.
// Cold keys work the same way; their current values are read from the host.
import { LocalStore, type LocalStoreClient } from './localStore'

/** Attempts before giving up while other writers keep changing the keys. */
const MAX_ATTEMPTS = 8

/** Every attempt was overtaken by a newer change of one of the keys. */
export class SharedRecordConflict extends Error {
  constructor(readonly keys: string[]) {
    super(`保存失败：${keys.join('、')} 正被其他窗口连续修改，请稍后再试`)
    this.name = 'SharedRecordConflict'
  }
}

/**
 * Applies `change` to the current value of `key` and writes its result: a text to store, null to
 * remove the key, undefined to write nothing.
 */
export async function update(
  key: string,
  change: (current: string | null) => string | null | undefined,
  store: LocalStoreClient = LocalStore(),
): Promise<void> {
  await updateMany(
    [key],
    (current) => {
      const next = change(current[key] ?? null)
      return next === undefined ? undefined : { [key]: next }
    },
    store,
  )
}

/**
 * Reads every key of `keys` from one copy, applies `change` and writes its result in one
 * transaction. The result may name only keys of `keys`; a key it leaves out stays as it is, null
 * removes one; undefined writes nothing.
 */
export async function updateMany(
  keys: string[],
  change: (current: Record<string, string | null>) => Record<string, string | null> | undefined,
  store: LocalStoreClient = LocalStore(),
): Promise<void> {
  if (keys.length === 0) throw new Error('updateMany needs at least one key')
  if (keys.some((key) => key === '')) throw new Error('updateMany: empty key')
  const listed = new Set(keys)
  for (let attempt = 0; attempt < MAX_ATTEMPTS; attempt++) {
    // A write of ours still on its way would make the copy show a value the host may refuse.
    while (keys.some((key) => store.pending(key))) await store.settled(keys)
    let since = store.seq
    const current: Record<string, string | null> = {}
    if (keys.some((key) => store.isCold(key))) {
      // Cold keys are not in the copy: every key comes from the host, as of one change.
      const answer = await store.read(keys)
      since = answer.seq
      for (const key of keys) current[key] = answer.values[key] ?? null
    } else {
      for (const key of keys) current[key] = store.get(key)
    }
    const result = change(current)
    if (result === undefined) return
    const changes = Object.entries(result).map(([key, value]) => {
      if (!listed.has(key)) throw new Error(`updateMany: the change wrote ${key}, which it did not read`)
      if (value !== null && typeof value !== 'string') throw new Error(`updateMany: the value of ${key} is not text`)
      return { key, value }
    })
    if (changes.length === 0) return
    const outcome = await store.writeIfUnchanged(changes, since, keys)
    if (outcome.committed) return
    await store.caughtUp(outcome.seq)
  }
  throw new SharedRecordConflict(keys)
}
