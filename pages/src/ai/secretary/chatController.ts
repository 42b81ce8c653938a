// The chat page's state and actions, apart from the view: sessions, the open session's newest
// chunks, the reply in progress (never stored), compression and the memory bank.
import { ref, shallowRef } from 'vue'
import type { HostClient } from '../../host'
import type { LocalStoreClient } from '../../store/localStore'
import { now } from '../../shared/clock'
import { llmConfigured, readApiKey, type LlmSettings } from '../gateway/llmConfig'
import { LLM_CANCELLED, startLlmStream, type LlmStream } from '../gateway/llmStream'
import { KEEP, compressSession, localSummary, planCompression } from './compress'
import { BLOCK_MAX, entryProblem, loadMemory, memoryInjection, newMemoryEntry, saveMemory, subscribeMemory, deriveProfileMemory } from './memory'
import {
  COMPRESS_DONE,
  FEW_MESSAGES_ALERT,
  KEEP_ONE_ALERT,
  MEMORY_FULL,
  NOT_CONFIGURED_REPLY,
  PLACEHOLDER,
  UNREADABLE_CONFIRM,
  botMessageId,
  compressFailedText,
  compressLossConfirm,
  hhmm,
  keyringFailedText,
  replyFailedText,
  userMessageId,
  type ChatMessage,
  type MemoryEntry,
  type SessionHead,
} from './model'
import { CONTEXT_BUDGET, buildSecretaryPromptDetailed } from './prompt'
import {
  INDEX_KEY,
  appendMessage,
  createSession,
  defaultSession,
  deleteSession,
  loadChatSessions,
  parseIndex,
  readChunk,
  replaceChatSessions,
  rewriteSession,
} from './sessionStore'

export interface ChatDeps {
  host: HostClient
  store: LocalStoreClient
  settings: () => { petName?: string; llm: LlmSettings } & Parameters<typeof deriveProfileMemory>[0]
  alert: (text: string) => void
  confirm: (text: string) => boolean | Promise<boolean>
  notice: (text: string, ms: number) => void
  /** Runs `fn` before the next frame; a hidden window has none, so the final text never waits on it. */
  frame?: (fn: () => void) => void
}

/** Least time between two drawings of a streaming reply. */
export const STREAM_DRAW_GAP_MS = 50

export interface Pending {
  sessionId: string
  text: string
}

export function createChat(deps: ChatDeps) {
  const heads = ref<SessionHead[]>([])
  const selectedId = ref('')
  /** The open session's loaded chunks, oldest first. */
  const messages = shallowRef<ChatMessage[]>([])
  const loadedFrom = ref(0)
  const pending = ref<Pending | null>(null)
  const busy = ref(false)
  const compressing = ref(false)
  const compressError = ref<string | null>(null)
  const oldestSentId = ref<string | null>(null)
  const sessionsUnreadable = ref(false)
  const memory = ref<MemoryEntry[]>([])
  const memoryUnreadable = ref(false)
  let localFallback: (() => Promise<void>) | null = null
  const watchers = new Set<(heads: SessionHead[]) => void>()
  const offs: (() => void)[] = []

  const selectedHead = () => heads.value.find((h) => h.id === selectedId.value) ?? heads.value[0] ?? null

  /** What the loaded messages were read for: an index change that leaves it alone reads nothing. */
  let loadedFor = ''
  const signature = (h: SessionHead) => JSON.stringify([h.id, h.messageCount, h.chunkCount, h.updatedAt, h.summary ?? ''])

  async function loadTail(head: SessionHead | null) {
    if (!head) {
      messages.value = []
      loadedFor = ''
      return
    }
    const last = Math.max(head.chunkCount - 1, 0)
    // Two chunks when the last one is short, so the view opens with a screenful.
    const from = last > 0 && head.messageCount % 200 < 40 && head.messageCount % 200 !== 0 ? last - 1 : last
    const chunks = await Promise.all(Array.from({ length: last - from + 1 }, (_, i) => readChunk(head.id, from + i, deps.store)))
    if (selectedHead()?.id !== head.id) return
    loadedFrom.value = from
    messages.value = chunks.flat()
    loadedFor = signature(head)
  }

  async function loadOlder(): Promise<boolean> {
    const head = selectedHead()
    if (!head || loadedFrom.value <= 0) return false
    const n = loadedFrom.value - 1
    const older = await readChunk(head.id, n, deps.store)
    if (selectedHead()?.id !== head.id || loadedFrom.value !== n + 1) return false
    loadedFrom.value = n
    messages.value = [...older, ...messages.value]
    return true
  }

  async function readIndex() {
    const read = parseIndex(await deps.store.getCold(INDEX_KEY))
    if (read.unreadable || read.heads.length === 0) return
    heads.value = read.heads
    for (const fn of watchers) fn(read.heads)
    if (!read.heads.some((h) => h.id === selectedId.value)) selectedId.value = read.heads[0].id
    const head = selectedHead()
    if (head && signature(head) === loadedFor) return
    await loadTail(head)
  }

  // A send announces the index twice and refreshes itself too: overlapping calls share one read,
  // and one more runs after it, so the last call still sees the newest index.
  let refreshing: Promise<void> | null = null
  let refreshAgain: Promise<void> | null = null
  function refresh(): Promise<void> {
    if (!refreshing) {
      refreshing = readIndex().finally(() => (refreshing = null))
      return refreshing
    }
    refreshAgain ??= refreshing
      .catch(() => {})
      .then(() => {
        refreshAgain = null
        return refresh()
      })
    return refreshAgain
  }

  async function open() {
    const load = await loadChatSessions(deps.store)
    sessionsUnreadable.value = load.unreadable || load.legacyUnreadable === true
    heads.value = load.heads
    if (load.heads.length === 0) await newSession('默认会话')
    selectedId.value = heads.value[0]?.id ?? ''
    if (sessionsUnreadable.value) messages.value = defaultSession().messages
    else await loadTail(selectedHead())
    const mem = loadMemory(deps.store)
    memory.value = mem.entries
    memoryUnreadable.value = mem.unreadable
    offs.push(
      deps.store.onColdChange((key) => {
        if (key === INDEX_KEY && !sessionsUnreadable.value) void refresh()
      }),
      subscribeMemory(
        (read) => {
          memory.value = read.entries
          memoryUnreadable.value = read.unreadable
        },
        { store: deps.store },
      ),
    )
  }

  function close() {
    offs.splice(0).forEach((off) => off())
  }

  async function select(id: string) {
    selectedId.value = id
    oldestSentId.value = null
    await loadTail(selectedHead())
  }

  async function resetSessions() {
    if (!(await deps.confirm(UNREADABLE_CONFIRM))) return false
    await replaceChatSessions([defaultSession()], deps.store)
    sessionsUnreadable.value = false
    await refresh()
    return true
  }

  async function newSession(title = `对话 ${hhmm()}`) {
    const head = await createSession(title, deps.store)
    await refresh()
    await select(head.id)
  }

  async function removeSession(id: string) {
    const outcome = await deleteSession(id, deps.store)
    if (outcome === 'last') deps.alert(KEEP_ONE_ALERT)
    await refresh()
  }

  /** Stops `stream` when its session leaves the index (deleted, restored over, other account). */
  function cancelWhenGone(sessionId: string, stream: () => LlmStream | null) {
    const state = { gone: false }
    const watch = (list: SessionHead[]) => {
      if (list.some((h) => h.id === sessionId)) return
      state.gone = true
      stream()?.cancel()
    }
    watchers.add(watch)
    return { state, stop: () => watchers.delete(watch) }
  }

  /** The stored messages of a session back to CONTEXT_BUDGET characters, oldest first. */
  async function contextOf(head: SessionHead): Promise<ChatMessage[]> {
    const out: ChatMessage[][] = []
    let size = 0
    for (let n = head.chunkCount - 1; n >= 0 && size < CONTEXT_BUDGET; n--) {
      const chunk = await readChunk(head.id, n, deps.store)
      out.unshift(chunk)
      for (const m of chunk) size += typeof m.content === 'string' ? m.content.length + 1 : 0
    }
    return out.flat()
  }

  async function send(raw: string): Promise<void> {
    const text = raw.trim()
    if (text === '' || busy.value) return
    if (sessionsUnreadable.value && !(await resetSessions())) return
    const head = selectedHead()
    if (!head) return
    busy.value = true
    const sessionId = head.id
    try {
      const question: ChatMessage = { id: userMessageId(), role: 'user', content: text, timestamp: now() }
      if ((await appendMessage(sessionId, question, deps.store)) === 'gone') return
      await refresh()
      const settings = deps.settings()
      let key: string
      try {
        key = await readApiKey(deps.host)
      } catch (error) {
        // A local server needs no key, so an unreadable keyring does not stop it.
        if (settings.llm.provider !== 'ollama') {
          await appendMessage(sessionId, reply(keyringFailedText(errorText(error))), deps.store)
          return
        }
        key = ''
      }
      if (!llmConfigured(settings.llm, key)) {
        await appendMessage(sessionId, reply(NOT_CONFIGURED_REPLY), deps.store)
        return
      }
      pending.value = { sessionId, text: PLACEHOLDER }
      const stored = selectedHead()?.id === sessionId ? selectedHead()! : head
      const context = await contextOf(stored)
      const placeholder: ChatMessage = { id: 'pending', role: 'assistant', content: PLACEHOLDER, timestamp: now() }
      const built = buildSecretaryPromptDetailed(text, { messages: [...context, placeholder], summary: stored.summary }, memory.value, settings.petName)
      oldestSentId.value = built.oldestSentId
      let stream: LlmStream | null = null
      const guard = cancelWhenGone(sessionId, () => stream)
      let latest = ''
      let framed = false
      let drawnAt = 0
      stream = startLlmStream(deps.host, {
        baseUrl: settings.llm.baseUrl,
        apiKey: key,
        model: settings.llm.model,
        prompt: built.prompt,
        onDelta: (_piece, soFar) => {
          latest = soFar
          if (framed || !deps.frame) return
          framed = true
          const frame = deps.frame
          const draw = () => {
            // Each drawing lays out the whole reply again: a long, fast reply is drawn at most
            // every STREAM_DRAW_GAP_MS so that typed keys still get their frames.
            if (performance.now() - drawnAt < STREAM_DRAW_GAP_MS) return frame(draw)
            framed = false
            drawnAt = performance.now()
            if (pending.value?.sessionId === sessionId) pending.value = { sessionId, text: latest }
          }
          frame(draw)
        },
      })
      let answer: ChatMessage
      try {
        answer = reply(await stream.result)
      } catch (error) {
        if (guard.state.gone) return
        answer = reply(replyFailedText(errorText(error)))
      } finally {
        guard.stop()
      }
      if (guard.state.gone) return
      await appendMessage(sessionId, answer, deps.store)
    } finally {
      // The stored reply replaces the streaming row in the same render, and only then may the
      // next question go.
      try {
        await refresh()
      } finally {
        pending.value = null
        busy.value = false
      }
    }
  }

  async function compress(): Promise<void> {
    if (compressing.value) return
    const head = selectedHead()
    if (!head) return
    compressError.value = null
    localFallback = null
    const sessionId = head.id
    const start = await contextOrAll(head)
    const plan = planCompression({ messages: start, summary: head.summary })
    if (plan.kind === 'too-few') return deps.alert(FEW_MESSAGES_ALERT)
    if (plan.unsummarised > 0 && !(await deps.confirm(compressLossConfirm(plan.cutIds.length, plan.unsummarised)))) return
    const apply = async (summary: string) => {
      const outcome = await rewriteSession(sessionId, (s) => compressSession(s, summary, KEEP, plan.cutIds), deps.store)
      await refresh()
      if (outcome === 'ok') deps.notice(COMPRESS_DONE, 4000)
    }
    compressing.value = true
    let stream: LlmStream | null = null
    const guard = cancelWhenGone(sessionId, () => stream)
    try {
      const settings = deps.settings()
      let summary = ''
      let failure: string | null = null
      try {
        const key = await readApiKey(deps.host).catch((error) => {
          throw new Error(keyringFailedText(errorText(error)))
        })
        if (!llmConfigured(settings.llm, key)) throw new Error('尚未配置大模型 API Key')
        stream = startLlmStream(deps.host, { baseUrl: settings.llm.baseUrl, apiKey: key, model: settings.llm.model, prompt: plan.prompt })
        summary = (await stream.result).trim()
        if (summary === '') failure = '模型未返回内容'
      } catch (error) {
        failure = errorText(error)
      }
      if (guard.state.gone) return
      if (failure !== null) {
        compressError.value = compressFailedText(failure === LLM_CANCELLED ? '已取消' : failure)
        localFallback = () => apply(localSummary(start))
        return
      }
      await apply(summary)
    } finally {
      guard.stop()
      compressing.value = false
    }
  }

  /** Compression needs every id it may cut: the whole session. */
  async function contextOrAll(head: SessionHead): Promise<ChatMessage[]> {
    const chunks = await Promise.all(Array.from({ length: Math.max(head.chunkCount, 1) }, (_, n) => readChunk(head.id, n, deps.store)))
    return chunks.flat()
  }

  async function compressLocally() {
    const run = localFallback
    compressError.value = null
    localFallback = null
    await run?.()
  }

  async function changeMemory(change: (entries: MemoryEntry[]) => MemoryEntry[]): Promise<boolean> {
    let force = false
    if (memoryUnreadable.value) {
      if (!(await deps.confirm(UNREADABLE_CONFIRM))) return false
      force = true
    }
    memory.value = await saveMemory(change, { store: deps.store, force })
    memoryUnreadable.value = false
    return true
  }

  /** An error text for the field, or null when the entry was stored. */
  async function addMemory(category: string, text: string): Promise<string | null> {
    const problem = entryProblem(text)
    if (problem) return problem
    const entry = newMemoryEntry(category, text)
    // Full when the new entry, or one that is in the prompt now, would no longer fit.
    const before = memoryInjection(memory.value).injected
    const grown = memoryInjection([entry, ...memory.value])
    if (!grown.injected.has(entry.id) || grown.length > BLOCK_MAX || [...before].some((id) => !grown.injected.has(id))) return MEMORY_FULL
    await changeMemory((entries) => [entry, ...entries])
    return null
  }

  const removeMemory = (id: string) => changeMemory((entries) => entries.filter((e) => e.id !== id))
  const deriveMemory = async () => {
    if (await changeMemory((entries) => deriveProfileMemory(deps.settings(), entries))) deps.alert('已从您当前填写的昵称、工时作息与月薪设置中自动沉淀提炼长期记忆条目！')
  }

  return {
    heads,
    selectedId,
    messages,
    loadedFrom,
    pending,
    busy,
    compressing,
    compressError,
    oldestSentId,
    sessionsUnreadable,
    memory,
    memoryUnreadable,
    open,
    close,
    refresh,
    select,
    loadOlder,
    newSession,
    removeSession,
    resetSessions,
    send,
    compress,
    compressLocally,
    addMemory,
    removeMemory,
    deriveMemory,
    selectedHead,
  }
}

export type Chat = ReturnType<typeof createChat>

function reply(content: string): ChatMessage {
  return { id: botMessageId(), role: 'assistant', content, timestamp: now() }
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message
  return String(error)
}
