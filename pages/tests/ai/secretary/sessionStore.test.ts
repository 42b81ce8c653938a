import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../../src/host/testing'
import { LocalStoreClient } from '../../../src/store/localStore'
import {
  ACTIVE_KEY,
  CHUNK_SIZE,
  INDEX_KEY,
  LEGACY_KEY,
  appendMessage,
  chunkKey,
  createSession,
  deleteSession,
  exportChatSessions,
  loadChatSessions,
  readSession,
  replaceChatSessions,
} from '../../../src/ai/secretary/sessionStore'
import { GREETING, userMessageId, type ChatMessage, type ChatSession } from '../../../src/ai/secretary/model'
import { clockControl } from '../../../src/shared/clock'

async function setup(initial: Record<string, string> = {}) {
  const host = new FakeHost({ transportDelay: true })
  const backend = installFakeStore(host, initial)
  const store = new LocalStoreClient(host.client('control-center'))
  const other = new LocalStoreClient(host.client('pet'))
  await Promise.all([store.init(), other.init()])
  const applies: string[][] = []
  const inner = host.commands.get('store_apply')!
  host.handle('store_apply', (args, sender) => {
    applies.push(((args.changes as { key: string }[]) ?? []).map((c) => c.key))
    return inner(args, sender)
  })
  return { host, backend, store, other, applies }
}

const msg = (id: string, role = 'user', content: unknown = id): ChatMessage => ({ id, role, content, timestamp: 1 })
const session = (id: string, messages: ChatMessage[], extra: Partial<ChatSession> = {}): ChatSession => ({
  id,
  title: id,
  createdAt: 1,
  updatedAt: 1,
  totalTurns: 1,
  messages,
  ...extra,
})

describe('loading sessions', () => {
  it('stores "今日工作交流" with the greeting at first start, in cold keys only', async () => {
    clockControl.set(1_700_000_000_000, true)
    const { store, other } = await setup()
    const load = await loadChatSessions(store)
    expect(load.heads).toMatchObject([{ id: 'session_1700000000000', title: '今日工作交流', messageCount: 1, totalTurns: 1 }])
    const stored = await readSession('session_1700000000000', store)
    expect(stored!.messages).toMatchObject([{ role: 'assistant', content: GREETING }])
    // No window holds the history in its copy.
    expect(other.keys().some((k) => k.startsWith('ruvo.chat'))).toBe(false)
    clockControl.reset()
  })

  it('moves a legacy list into chunks in one transaction and removes the old key', async () => {
    const many = Array.from({ length: 450 }, (_, i) => msg(`m${i}`))
    const legacy = [session('s1', many, { summary: '要点' }), session('s1', [msg('dup')]), { id: 'nomsg', title: '空', createdAt: 1, updatedAt: 1, totalTurns: 1 }]
    const { store, applies } = await setup({ [LEGACY_KEY]: JSON.stringify(legacy) })
    const load = await loadChatSessions(store)
    expect(applies).toHaveLength(1)
    expect(load.heads.map((h) => [h.messageCount, h.chunkCount])).toEqual([[450, 3], [1, 1], [0, 1]])
    // A repeated id is renamed, not merged.
    expect(load.heads[1].id).toMatch(/^s1_[0-9a-z]{4}$/)
    expect(store.get(LEGACY_KEY)).toBeNull()
    const exported = await exportChatSessions(store)
    expect(exported[0]).toEqual({ ...legacy[0], messages: many })
    expect(exported[2].messages).toEqual([])
  })

  it.each([
    ['unparsable legacy value', { [LEGACY_KEY]: '{oops' }, 'legacy'],
    ['unparsable index', { [INDEX_KEY]: '[{"id":' }, 'index'],
    ['index that is no array', { [INDEX_KEY]: '{"id":"x"}' }, 'index'],
  ])('shows a default for an %s and writes nothing', async (_name, initial, which) => {
    const { store, applies, backend } = await setup(initial as Record<string, string>)
    const load = await loadChatSessions(store)
    expect(load.heads.map((h) => h.title)).toEqual(['今日工作交流'])
    expect(which === 'legacy' ? load.legacyUnreadable : load.unreadable).toBe(true)
    expect(applies).toHaveLength(0)
    expect(Object.fromEntries(backend.entries)).toEqual(initial)
  })
})

describe('appending', () => {
  it('writes only the last chunk and the index, opening a new chunk at 200, and sets updatedAt', async () => {
    const full = Array.from({ length: CHUNK_SIZE }, (_, i) => msg(`m${i}`))
    const { store, applies } = await setup()
    await replaceChatSessions([session('s', full)], store)
    applies.length = 0
    clockControl.set(5_000, true)
    expect(await appendMessage('s', msg('new'), store)).toBe('ok')
    expect(applies).toEqual([[chunkKey('s', 1), INDEX_KEY]])
    const after = await loadChatSessions(store)
    expect(after.heads[0]).toMatchObject({ messageCount: 201, chunkCount: 2, updatedAt: 5_000 })
    expect((await readSession('s', store))!.messages.at(-1)!.id).toBe('new')
    clockControl.reset()
  })

  it('keeps both windows\' appends and refuses a deleted session', async () => {
    const { store, other } = await setup()
    await replaceChatSessions([session('a', [msg('g')]), session('b', [])], store)
    await Promise.all([appendMessage('a', msg('x'), store), appendMessage('a', msg('y'), other)])
    expect((await readSession('a', store))!.messages.map((m) => m.id).sort()).toEqual(['g', 'x', 'y'])
    expect(await deleteSession('a', other)).toBe('ok')
    expect(await appendMessage('a', msg('late'), store)).toBe('gone')
    expect(await store.getCold(chunkKey('a', 0))).toBeNull()
  })

  it('message ids made in one ms differ', () => {
    const ids = new Set(Array.from({ length: 200 }, () => userMessageId(42)))
    expect(ids.size).toBeGreaterThan(190)
    for (const id of ids) expect(id).toMatch(/^msg_42_[0-9a-z]{4}$/)
  })
})

describe('creating and deleting', () => {
  it('puts a new session first, names it by the time and records it as active', async () => {
    clockControl.set(new Date(2026, 0, 5, 9, 7).getTime(), true)
    const { store } = await setup()
    await loadChatSessions(store)
    const made = await createSession(undefined, store)
    expect(made.title).toBe('新对话 09:07')
    expect(store.get(ACTIVE_KEY)).toBe(made.id)
    expect((await loadChatSessions(store)).heads[0].id).toBe(made.id)
    expect(await deleteSession(made.id, store)).toBe('ok')
    const [last] = (await loadChatSessions(store)).heads
    expect(await deleteSession(last.id, store)).toBe('last')
    clockControl.reset()
  })
})

describe('export and replace', () => {
  it('round-trips sessions and drops the chunks of sessions that go away', async () => {
    const { store, backend } = await setup()
    const odd = [msg('u', 'user', '文'), msg('n', 'user', { img: 1 }), msg('r', 'robot', 'x')]
    const first = [session('a', Array.from({ length: 401 }, (_, i) => msg(`a${i}`))), session('b', odd, { summary: 's' })]
    await replaceChatSessions(first, store)
    expect(await exportChatSessions(store)).toEqual(first)
    await replaceChatSessions([session('c', [msg('c1')])], store)
    expect([...backend.entries.keys()].filter((k) => k.startsWith('ruvo.chat_log_v2.'))).toEqual([chunkKey('c', 0)])
  })
})
