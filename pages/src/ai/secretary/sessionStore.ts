// Chat sessions in the store. The index "ruvo.chat_sessions_v2" holds every session without its
// messages; the messages live in chunks "ruvo.chat_log_v2.‹id›.‹n›" of CHUNK_SIZE. A send writes
// the last chunk and the index in one transaction, so a long history is never rewritten whole
// and no window but the chat page ever reads it: both are cold keys.
import { LocalStore, type LocalStoreClient } from '../../store/localStore'
import { updateMany } from '../../store/sharedRecord'
import { now } from '../../shared/clock'
import {
  DEFAULT_TITLE,
  GREETING,
  NEW_SESSION_GREETING,
  OLD_GREETINGS,
  emitInPage,
  hhmm,
  randomSuffix,
  type ChatMessage,
  type ChatSession,
  type SessionHead,
} from './model'

export const INDEX_KEY = 'ruvo.chat_sessions_v2'
export const CHUNK_PREFIX = 'ruvo.chat_log_v2.'
/** The earlier single-key form, still what backups of older releases carry. */
export const LEGACY_KEY = 'ruvo.chat_sessions'
export const ACTIVE_KEY = 'ruvo.active_chat_id'
export const CHAT_CHANGED = 'ruvo:chat-changed'
export const CHUNK_SIZE = 200

export const chunkKey = (sessionId: string, n: number) => `${CHUNK_PREFIX}${sessionId}.${n}`

/** The chat's keys, for the backup package and the account vault. */
export const CHAT_KEY_TABLE = {
  index: INDEX_KEY,
  chunkPrefix: CHUNK_PREFIX,
  legacy: LEGACY_KEY,
  active: ACTIVE_KEY,
  memory: 'ruvo.memory_bank',
  /** Whether a key belongs to the chat's group. */
  owns(key: string): boolean {
    return key === INDEX_KEY || key.startsWith(CHUNK_PREFIX) || key === LEGACY_KEY || key === ACTIVE_KEY || key === 'ruvo.memory_bank'
  },
} as const

export interface IndexRead {
  heads: SessionHead[]
  /** Stored but unreadable: a default is shown and nothing is written until the user resets. */
  unreadable: boolean
}

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

function toHead(value: unknown): SessionHead | null {
  if (!value || typeof value !== 'object') return null
  const s = value as Record<string, unknown>
  if (typeof s.id !== 'string' || s.id === '') return null
  const head: SessionHead = {
    id: s.id,
    title: typeof s.title === 'string' ? s.title : '',
    createdAt: isNum(s.createdAt) ? s.createdAt : 0,
    updatedAt: isNum(s.updatedAt) ? s.updatedAt : 0,
    totalTurns: isNum(s.totalTurns) ? s.totalTurns : 1,
    messageCount: isNum(s.messageCount) ? s.messageCount : 0,
    chunkCount: isNum(s.chunkCount) ? s.chunkCount : 0,
  }
  if (typeof s.summary === 'string') head.summary = s.summary
  return head
}

export function parseIndex(raw: string | null): IndexRead {
  if (raw === null) return { heads: [], unreadable: false }
  try {
    const value = JSON.parse(raw) as unknown
    if (!Array.isArray(value)) return { heads: [], unreadable: true }
    const heads = value.map(toHead).filter((h): h is SessionHead => h !== null)
    return { heads, unreadable: false }
  } catch {
    return { heads: [], unreadable: true }
  }
}

function parseChunk(raw: string | null): ChatMessage[] {
  if (raw === null) return []
  try {
    const value = JSON.parse(raw) as unknown
    return Array.isArray(value) ? (value as ChatMessage[]) : []
  } catch {
    return []
  }
}

function greetingMessage(text: string, ms: number): ChatMessage {
  return { id: `msg_${ms}_${randomSuffix()}`, role: 'assistant', content: text, timestamp: ms }
}

export function defaultSession(ms = now()): ChatSession {
  return {
    id: `session_${ms}`,
    title: DEFAULT_TITLE,
    createdAt: ms,
    updatedAt: ms,
    messages: [greetingMessage(GREETING, ms)],
    totalTurns: 1,
  }
}

/** The index entry and the chunks of whole sessions, as values to write. */
export function sessionsToV2(sessions: readonly ChatSession[]): { heads: SessionHead[]; values: Record<string, string> } {
  const heads: SessionHead[] = []
  const values: Record<string, string> = {}
  for (const s of sessions) {
    const messages = Array.isArray(s.messages) ? s.messages : []
    const chunkCount = Math.max(1, Math.ceil(messages.length / CHUNK_SIZE))
    for (let n = 0; n < chunkCount; n++) values[chunkKey(s.id, n)] = JSON.stringify(messages.slice(n * CHUNK_SIZE, (n + 1) * CHUNK_SIZE))
    const { messages: _dropped, ...rest } = s
    heads.push({ ...rest, messageCount: messages.length, chunkCount })
  }
  values[INDEX_KEY] = JSON.stringify(heads)
  return { heads, values }
}

function headChunkKeys(heads: readonly SessionHead[]): string[] {
  return heads.flatMap((h) => Array.from({ length: Math.max(h.chunkCount, 1) }, (_, n) => chunkKey(h.id, n)))
}

/** Sessions of an import or a legacy value: the array's well-formed sessions, ids made unique. */
export function normaliseSessions(value: unknown): ChatSession[] | null {
  if (!Array.isArray(value)) return null
  const seen = new Set<string>()
  const out: ChatSession[] = []
  for (const item of value) {
    const head = toHead(item)
    if (!head) continue
    let id = head.id
    while (seen.has(id)) id = `${head.id}_${randomSuffix()}`
    seen.add(id)
    const raw = (item as { messages?: unknown }).messages
    // Sessions without messages are kept as they are: empty in view and prompt.
    const messages = (Array.isArray(raw) ? raw : []).map((m) =>
      m && typeof m === 'object' && (m as ChatMessage).role === 'assistant' && OLD_GREETINGS.includes((m as ChatMessage).content as string)
        ? { ...(m as ChatMessage), content: GREETING }
        : (m as ChatMessage),
    )
    const { messageCount: _c, chunkCount: _n, ...rest } = head
    out.push({ ...rest, id, messages })
  }
  return out
}

/**
 * Runs a write whose keys depend on the index: reads the index, lets `plan` name the keys and
 * the change, and starts over when the index moved before the write.
 */
async function withIndex(
  store: LocalStoreClient,
  plan: (heads: SessionHead[], unreadable: boolean) => {
    keys: string[]
    change: (current: Record<string, string | null>, heads: SessionHead[]) => Record<string, string | null> | undefined
  } | null,
): Promise<SessionHead[] | null> {
  for (let attempt = 0; attempt < 8; attempt++) {
    const raw = await store.getCold(INDEX_KEY)
    const read = parseIndex(raw)
    const step = plan(read.heads, read.unreadable)
    if (!step) return null
    let moved = false
    let written: SessionHead[] | null = null
    await updateMany(
      [INDEX_KEY, ...step.keys.filter((k) => k !== INDEX_KEY)],
      (current) => {
        if (current[INDEX_KEY] !== raw) {
          moved = true
          return undefined
        }
        moved = false
        const result = step.change(current, read.heads)
        written = result && typeof result[INDEX_KEY] === 'string' ? parseIndex(result[INDEX_KEY]).heads : null
        return result
      },
      store,
    )
    if (!moved) {
      if (written) emitInPage(CHAT_CHANGED, written)
      return written
    }
  }
  throw new Error('保存失败：会话记录正被其他窗口连续修改，请稍后再试')
}

export interface SessionsLoad extends IndexRead {
  /** A legacy value that could not be read and was left as it is. */
  legacyUnreadable?: boolean
}

/**
 * The session list. First run: the default session, stored. A legacy single-key list becomes
 * the chunked form in one transaction. Unreadable data: a default, not stored.
 */
export async function loadChatSessions(store: LocalStoreClient = LocalStore()): Promise<SessionsLoad> {
  const raw = await store.getCold(INDEX_KEY)
  const read = parseIndex(raw)
  if (read.unreadable) return { heads: sessionsToV2([defaultSession()]).heads, unreadable: true }
  if (raw !== null && read.heads.length > 0) return read
  const legacyRaw = store.get(LEGACY_KEY)
  let legacy: ChatSession[] | null = null
  let legacyUnreadable = false
  if (legacyRaw !== null) {
    try {
      legacy = normaliseSessions(JSON.parse(legacyRaw))
    } catch {
      legacy = null
    }
    if (!legacy || legacy.length === 0) {
      legacyUnreadable = legacy === null
      legacy = null
    }
  }
  if (legacyUnreadable) return { heads: sessionsToV2([defaultSession()]).heads, unreadable: false, legacyUnreadable }
  const sessions = legacy ?? [defaultSession()]
  const heads = await replaceChatSessions(sessions, store, legacy ? [LEGACY_KEY] : [])
  return { heads: heads ?? sessionsToV2(sessions).heads, unreadable: false }
}

/** One chunk of a session's messages, as stored (unknown content kept). */
export async function readChunk(sessionId: string, n: number, store: LocalStoreClient = LocalStore()): Promise<ChatMessage[]> {
  return parseChunk(await store.getCold(chunkKey(sessionId, n)))
}

export async function readSession(sessionId: string, store: LocalStoreClient = LocalStore()): Promise<ChatSession | null> {
  const head = parseIndex(await store.getCold(INDEX_KEY)).heads.find((h) => h.id === sessionId)
  if (!head) return null
  const keys = headChunkKeys([head])
  const answer = await store.read(keys)
  const messages = keys.flatMap((k) => parseChunk(answer.values[k] ?? null))
  const { messageCount: _c, chunkCount: _n, ...rest } = head
  return { ...rest, messages }
}

/** Every session with its messages, newest first: what the backup package carries. */
export async function exportChatSessions(store: LocalStoreClient = LocalStore()): Promise<ChatSession[]> {
  const heads = parseIndex(await store.getCold(INDEX_KEY)).heads
  const keys = headChunkKeys(heads)
  const answer = keys.length > 0 ? await store.read(keys) : { values: {} as Record<string, string | null> }
  return heads.map(({ messageCount: _c, chunkCount, ...rest }) => {
    const messages = Array.from({ length: Math.max(chunkCount, 1) }, (_, n) => parseChunk(answer.values[chunkKey(rest.id, n)] ?? null)).flat()
    return { ...rest, messages }
  })
}

/**
 * Replaces every session (restore, account switch, reset of unreadable data) in one
 * transaction; chunks of sessions that go away are removed. `alsoRemove` names more keys to drop.
 */
export async function replaceChatSessions(
  sessions: readonly ChatSession[],
  store: LocalStoreClient = LocalStore(),
  alsoRemove: string[] = [],
): Promise<SessionHead[] | null> {
  const clean = normaliseSessions(sessions) ?? []
  const next = sessionsToV2(clean.length > 0 ? clean : [defaultSession()])
  return withIndex(store, (heads) => {
    const old = headChunkKeys(heads)
    const keys = [...new Set([...old, ...Object.keys(next.values), ...alsoRemove])]
    return {
      keys,
      change: () => {
        const out: Record<string, string | null> = {}
        for (const k of keys) out[k] = null
        return Object.assign(out, next.values)
      },
    }
  })
}

export type AppendOutcome = 'ok' | 'gone'

/**
 * Adds a message to the end of a session, by id, on the stored copy, and sets `updatedAt`.
 * 'gone' when the session no longer exists (deleted, restored over, other account).
 */
export async function appendMessage(
  sessionId: string,
  message: ChatMessage,
  store: LocalStoreClient = LocalStore(),
): Promise<AppendOutcome> {
  let outcome: AppendOutcome = 'gone'
  await withIndex(store, (heads, unreadable) => {
    const head = heads.find((h) => h.id === sessionId)
    if (unreadable || !head) {
      outcome = 'gone'
      return null
    }
    const last = Math.max(head.chunkCount - 1, 0)
    const keys = [chunkKey(sessionId, last), chunkKey(sessionId, last + 1)]
    return {
      keys,
      change: (current) => {
        const lastChunk = parseChunk(current[keys[0]])
        const full = lastChunk.length >= CHUNK_SIZE
        const target = full ? last + 1 : last
        const chunk = full ? [message] : [...lastChunk, message]
        const nextHeads = heads.map((h) =>
          h.id === sessionId
            ? { ...h, messageCount: h.messageCount + 1, chunkCount: target + 1, updatedAt: Math.max(now(), h.updatedAt) }
            : h,
        )
        outcome = 'ok'
        return { [chunkKey(sessionId, target)]: JSON.stringify(chunk), [INDEX_KEY]: JSON.stringify(nextHeads) }
      },
    }
  })
  return outcome
}

/** A new session at the front, its id in "ruvo.active_chat_id". */
export async function createSession(title?: string, store: LocalStoreClient = LocalStore()): Promise<SessionHead> {
  const ms = now()
  const session: ChatSession = {
    id: `session_${ms}_${randomSuffix()}`,
    title: title ?? `新对话 ${hhmm()}`,
    createdAt: ms,
    updatedAt: ms,
    messages: [greetingMessage(NEW_SESSION_GREETING, ms)],
    totalTurns: 1,
  }
  const v2 = sessionsToV2([session])
  await withIndex(store, (heads) => ({
    keys: [chunkKey(session.id, 0), ACTIVE_KEY],
    change: () => ({
      [chunkKey(session.id, 0)]: v2.values[chunkKey(session.id, 0)],
      [ACTIVE_KEY]: session.id,
      [INDEX_KEY]: JSON.stringify([v2.heads[0], ...heads]),
    }),
  }))
  return v2.heads[0]
}

export type DeleteOutcome = 'ok' | 'last' | 'gone'

export async function deleteSession(sessionId: string, store: LocalStoreClient = LocalStore()): Promise<DeleteOutcome> {
  let outcome: DeleteOutcome = 'gone'
  await withIndex(store, (heads) => {
    const head = heads.find((h) => h.id === sessionId)
    if (!head) return ((outcome = 'gone'), null)
    if (heads.length <= 1) return ((outcome = 'last'), null)
    const keys = headChunkKeys([head])
    return {
      keys,
      change: () => {
        outcome = 'ok'
        const out: Record<string, string | null> = { [INDEX_KEY]: JSON.stringify(heads.filter((h) => h.id !== sessionId)) }
        for (const k of keys) out[k] = null
        return out
      },
    }
  })
  return outcome
}

/**
 * Rewrites one session's messages and head fields in one transaction: `edit` gets the stored
 * messages and head and returns the new ones, or null to write nothing.
 */
export async function rewriteSession(
  sessionId: string,
  edit: (session: ChatSession) => ChatSession | null,
  store: LocalStoreClient = LocalStore(),
): Promise<'ok' | 'gone' | 'unchanged'> {
  let outcome: 'ok' | 'gone' | 'unchanged' = 'gone'
  await withIndex(store, (heads) => {
    const head = heads.find((h) => h.id === sessionId)
    if (!head) return ((outcome = 'gone'), null)
    const oldKeys = headChunkKeys([head])
    // Room for as many chunks as there are now, and one more for a growing rewrite.
    const keys = [...oldKeys, chunkKey(sessionId, oldKeys.length)]
    return {
      keys,
      change: (current) => {
        const { messageCount: _c, chunkCount: _n, ...rest } = head
        const stored: ChatSession = { ...rest, messages: oldKeys.flatMap((k) => parseChunk(current[k])) }
        const next = edit(stored)
        if (!next) return ((outcome = 'unchanged'), undefined)
        const v2 = sessionsToV2([{ ...next, id: sessionId }])
        if (Object.keys(v2.values).length - 1 > keys.length) throw new Error('rewriteSession: the session grew by more than a chunk')
        const out: Record<string, string | null> = {}
        for (const k of keys) out[k] = null
        Object.assign(out, v2.values)
        out[INDEX_KEY] = JSON.stringify(heads.map((h) => (h.id === sessionId ? v2.heads[0] : h)))
        outcome = 'ok'
        return out
      },
    }
  })
  return outcome
}
