// The chat prompt over a long session and a full memory bank, and the store side of a send:
// the index and chunk writes a send makes with 10,000 messages stored, against a fake host.
// Prints figures; asserts nothing.
//   npx vite-node bench/secretary/prompt.ts [runs, default 200]
import { buildSecretaryPromptDetailed } from '../../pages/src/ai/secretary/prompt'
import type { ChatMessage, MemoryEntry } from '../../pages/src/ai/secretary/model'
import { FakeHost, installFakeStore } from '../../pages/src/host/testing'
import { LocalStoreClient } from '../../pages/src/store/localStore'
import { appendMessage, replaceChatSessions } from '../../pages/src/ai/secretary/sessionStore'

const runs = Number(process.argv[2] ?? 200)
const pct = (xs: number[], p: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor((xs.length * p) / 100))]
const fmt = (ms: number) => `${ms.toFixed(3)} ms`

const messages: ChatMessage[] = Array.from({ length: 10_000 }, (_, i) => ({
  id: `msg_${i}_abcd`,
  role: i % 2 ? 'assistant' : 'user',
  content: `第${i}条：${'领导说这个需求今天下班前要，我该怎么回复比较好？'.repeat(1 + (i % 5))}`,
  timestamp: i,
}))
const categories = ['profile', 'preference', 'taboo', 'workplace', 'instruction']
const entries: MemoryEntry[] = Array.from({ length: 100 }, (_, i) => ({
  id: `mem_${i}`,
  category: categories[i % 5],
  content: `记忆条目 ${i}：周末非紧急不打扰，周报用表格`,
  createdAt: i,
  updatedAt: i,
  source: 'manual',
}))

const times: number[] = []
let length = 0
for (let r = 0; r < runs; r++) {
  const t0 = performance.now()
  length = buildSecretaryPromptDetailed('最新的问题', { messages, summary: '要点'.repeat(2_000) }, entries, '旺财').prompt.length
  times.push(performance.now() - t0)
}
console.log(`prompt over 10,000 messages and 100 entries (${length} chars): median ${fmt(pct(times, 50))}, p95 ${fmt(pct(times, 95))}  (goal < 2 ms)`)

const host = new FakeHost()
const backend = installFakeStore(host)
const store = new LocalStoreClient(host.client('control-center'))
await store.init()
await replaceChatSessions([{ id: 's', title: 't', createdAt: 0, updatedAt: 0, totalTurns: 1, messages }], store)
let bytes = 0
const inner = host.commands.get('store_apply')!
host.handle('store_apply', (args, sender) => {
  for (const c of (args.changes as { value: string | null }[]) ?? []) bytes += c.value?.length ?? 0
  return inner(args, sender)
})
const sends: number[] = []
for (let r = 0; r < Math.min(runs, 100); r++) {
  const t0 = performance.now()
  await appendMessage('s', { id: `n${r}`, role: 'user', content: '新的一条', timestamp: r }, store)
  sends.push(performance.now() - t0)
}
const total = [...backend.entries.values()].reduce((n, v) => n + v.length, 0)
console.log(
  `append with 10,000 stored (fake host, page side only): median ${fmt(pct(sends, 50))}, p99 ${fmt(pct(sends, 99))}; ` +
    `${Math.round(bytes / sends.length)} chars written per send of ${total} stored`,
)
