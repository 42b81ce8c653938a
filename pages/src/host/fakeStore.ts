// The store commands of the host, in memory, for the fake host.
import { HostError } from './types'
import type { FakeHost } from './fake'
import { COLD_PREFIXES, INLINE_LIMIT, STORE_CHANGED, STORE_SNAPSHOT, VALUE_LIMIT, isColdKey } from '../store/protocol'

export interface FakeStoreOptions {
  /** Makes a write fail with this text while it returns one. */
  failWith?: (key: string) => string | null
}

type Changes = { key: string; value: string | null }[]

const utf8Size = (text: string) => new TextEncoder().encode(text).length
/** With the u flag only a surrogate without its partner matches. */
const loneSurrogate = /[\uD800-\uDFFF]/u

/** Where a part ends; never between the halves of a surrogate pair, as in the host. */
function partEnd(value: string, offset: number, count: number): number {
  const end = Math.min(value.length, offset + count)
  const code = value.charCodeAt(end - 1)
  return end > offset && end < value.length && code >= 0xd800 && code <= 0xdbff ? end + 1 : end
}

export function installFakeStore(host: FakeHost, initial: Record<string, string> = {}, options: FakeStoreOptions = {}) {
  const entries = new Map(Object.entries(initial))
  /** Sequence number of each key's last change; absent: unchanged since the start. */
  const changedAt = new Map<string, number>()
  /** Every key a store_get asked for, with the window that asked. */
  const reads: { key: string; from: string }[] = []
  let seq = 0
  const apply = (changes: Changes, writeId?: string) => {
    for (const { key, value } of changes) {
      if (key === '') throw new HostError('写入数据存储失败: 键不能为空', 'store_apply')
      if (loneSurrogate.test(key)) throw new HostError('写入数据存储失败: 键含有不成对的代理字符，不是有效的文本', 'store_apply')
      if (value !== null && loneSurrogate.test(value)) {
        throw new HostError(`写入数据存储失败: ${key} 的值含有不成对的代理字符，不是有效的文本`, 'store_apply')
      }
      if (value !== null && utf8Size(value) > VALUE_LIMIT) {
        throw new HostError(`写入数据存储失败: ${key} 的值超过单个值 64 MB 的上限`, 'store_apply')
      }
      const reason = options.failWith?.(key)
      if (reason) throw new HostError(reason, 'store_apply')
    }
    for (const { key, value } of changes) {
      if (value === null) entries.delete(key)
      else entries.set(key, value)
      changedAt.set(key, ++seq)
      const size = value === null ? 0 : utf8Size(value)
      const announced: Record<string, unknown> = { key, seq }
      if (value === null || (size <= INLINE_LIMIT && !isColdKey(key))) announced.value = value
      else announced.size = size
      if (writeId !== undefined) announced.writeId = writeId
      host.emitTo(null, STORE_CHANGED, announced)
    }
    return seq
  }
  const applyIf = (changes: Changes, since: number, readKeys: string[], writeId?: string) => {
    const latest = Math.max(0, ...[...readKeys, ...changes.map((c) => c.key)].map((key) => changedAt.get(key) ?? 0))
    if (latest > since) return { committed: false, seq: latest }
    return { committed: true, seq: apply(changes, writeId) }
  }
  const id = (a: Record<string, unknown>) => (typeof a.writeId === 'string' ? a.writeId : undefined)
  host.serve(STORE_SNAPSHOT, () => ({
    seq,
    cold: [...COLD_PREFIXES],
    entries: Object.fromEntries([...entries].filter(([key]) => !isColdKey(key))),
  }))
  host
    .handle('store_set', (a) => apply([{ key: String(a.key), value: String(a.value) }], id(a)))
    .handle('store_remove', (a) => apply([{ key: String(a.key), value: null }], id(a)))
    .handle('store_apply', (a) => {
      const changes = a.changes as Changes
      return typeof a.ifUnchangedSince === 'number'
        ? applyIf(changes, a.ifUnchangedSince, (a.readKeys as string[] | undefined) ?? [], id(a))
        : apply(changes, id(a))
    })
    .handle('store_get_part', (a, from) => {
      const key = String(a.key)
      const value = entries.get(key)
      const offset = Number(a.offset)
      if (offset === 0) reads.push({ key, from })
      return {
        seq,
        version: changedAt.get(key) ?? 0,
        length: value?.length ?? 0,
        part: value === undefined ? null : value.slice(offset, partEnd(value, offset, Number(a.count))),
      }
    })
    .handle('store_get', (a, from) => {
      const keys = a.keys as string[]
      reads.push(...keys.map((key) => ({ key, from })))
      return { seq, values: Object.fromEntries(keys.map((key) => [key, entries.get(key) ?? null])) }
    })
  return { entries, reads }
}
