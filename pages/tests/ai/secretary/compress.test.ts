import { describe, expect, it } from 'vitest'
import { compressSession, localSummary, planCompression } from '../../../src/ai/secretary/compress'
import type { ChatMessage, ChatSession } from '../../../src/ai/secretary/model'

const msgs = (n: number, from = 0): ChatMessage[] =>
  Array.from({ length: n }, (_, i) => ({ id: `m${from + i}`, role: (from + i) % 2 ? 'assistant' : 'user', content: `内容${from + i}`, timestamp: 1 }))
const session = (n: number, summary?: string): ChatSession => ({ id: 's', title: 't', createdAt: 1, updatedAt: 1, totalTurns: 3, messages: msgs(n), ...(summary ? { summary } : {}) })

describe('planCompression', () => {
  it.each([
    [2, undefined, 'too-few'],
    [2, '旧摘要', 'too-few'],
    [3, undefined, 'run'],
    [3, '旧摘要', 'too-few'],
    [4, undefined, 'run'],
    [4, '旧摘要', 'too-few'],
    [7, undefined, 'run'],
    [7, '旧摘要', 'run'],
  ])('%i messages, summary %j: %s', (n, summary, kind) => {
    expect(planCompression(session(n, summary)).kind).toBe(kind)
  })

  it('builds the transcript within the budget and counts what it could not carry', () => {
    const long = msgs(30).map((m) => ({ ...m, content: '长'.repeat(500) }))
    const plan = planCompression({ messages: long })
    if (plan.kind !== 'run') throw new Error('expected a run')
    expect(plan.prompt.startsWith('请用150字以内精炼浓缩以下对话的核心议题、已达成的决议与打工人的关键诉求，作为后续长期记忆滚动的要点摘要：\n\nAI狗头军师: ')).toBe(true)
    expect(plan.prompt.length).toBeLessThan(8_200)
    expect(plan.cutIds).toHaveLength(26)
    // 15 messages fit the 8,000 characters; 4 of them are the kept ones.
    expect(plan.unsummarised).toBe(26 - 11)
  })
})

describe('compressSession', () => {
  it('with 3 messages replaces the summary and keeps them all', () => {
    const out = compressSession(session(3), '新要点')
    expect(out).toMatchObject({ summary: '新要点', totalTurns: 3 })
    expect(out.messages).toHaveLength(3)
  })

  it('with 7 messages keeps the last 4, appends to the old summary and raises totalTurns', () => {
    const out = compressSession(session(7, '旧摘要'), '  新要点 ')
    expect(out.summary).toBe('旧摘要\n【往期对话核心浓缩】: 新要点')
    expect(out.messages.map((m) => m.id)).toEqual(['m3', 'm4', 'm5', 'm6'])
    expect(out.totalTurns).toBe(4)
  })

  it('cuts by the ids of the start, so messages sent meanwhile stay', () => {
    const start = session(7)
    const plan = planCompression(start)
    if (plan.kind !== 'run') throw new Error('expected a run')
    const now: ChatSession = { ...start, messages: [...start.messages, ...msgs(2, 100)] }
    const out = compressSession(now, '要点', 4, plan.cutIds)
    expect(out.messages.map((m) => m.id)).toEqual(['m3', 'm4', 'm5', 'm6', 'm100', 'm101'])
  })

  it('counts totalTurns from the messages when it is missing', () => {
    const s = { ...session(6), totalTurns: undefined as unknown as number }
    expect(compressSession(s, 'x').totalTurns).toBe(7)
  })

  it('builds the local summary from the last three user messages', () => {
    expect(localSummary(msgs(9))).toBe('前序沟通了打工人重要诉求，重点包含：内容4；内容6；内容8')
  })
})
