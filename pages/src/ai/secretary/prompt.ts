// The one prompt of the chat page (and of the model card's test button).
import { foldLine, memoryPromptBlock } from './memory'
import { DEFAULT_NAME, isShownMessage, type ChatMessage, type MemoryEntry } from './model'

/** Characters of context sent at most: the newest whole messages that fit. */
export const CONTEXT_BUDGET = 8_000
/** Characters of the summary sent at most: its newest part. */
export const SUMMARY_BUDGET = 2_000

const GUIDELINES = [
  '【职场防坑与博弈生存智囊准则】:',
  '1. 防甩锅与证据留痕：',
  '   - 敏锐识别“口头交代、事后推诿、责任模糊”等高危信号。',
  '   - 指导打工人用“邮件/IM会议纪要闭环”、“@多方确认”、“附件版本留底”等正当合规方式固定事实证据。',
  '2. 办公室政治与博弈分析：',
  '   - 遇到站队、边缘化、无端挑刺或PUA时，保持客观冷静，不被情绪消耗。',
  '   - 提供“就事论事拉齐标准”、“借助公司制度与公域流程防私域小动作”的博弈破局策略。',
  '3. 劳动法与权益底线：',
  '   - 牢记劳动法第41条（36小时加班上限）、第44条（法定加班费倍率）及第39/40/46/47条（解除合同经济补偿金）。',
  '   - 面对变相逼退、不合理调岗降薪时，指引合法维权取证路径。',
].join('\n')

export function secretaryName(petName: string | null | undefined): string {
  const name = foldLine(petName ?? '')
  return name === '' ? DEFAULT_NAME : name
}

const length = (text: string) => text.length

/**
 * The newest whole messages that fit `budget` characters, oldest first. The last `always`
 * messages (the new question and the reply placeholder) go in whatever their size.
 */
export function newestWithin<T extends { content: string }>(messages: readonly T[], budget: number, always = 0): T[] {
  let used = 0
  let from = messages.length
  for (let i = messages.length - 1; i >= 0; i--) {
    const cost = length(messages[i].content) + 1
    if (i < messages.length - always && used + cost > budget) break
    used += cost
    from = i
  }
  return messages.slice(from)
}

/** The newest part of a summary, starting after a line break when one is near. */
export function summaryWithin(summary: string, budget = SUMMARY_BUDGET): string {
  const text = summary.trim()
  if (text.length <= budget) return text
  let tail = text.slice(text.length - budget)
  const cut = tail.indexOf('\n')
  if (cut >= 0 && cut < budget / 4) tail = tail.slice(cut + 1)
  return tail.trim()
}

export interface SecretaryPrompt {
  prompt: string
  /** The oldest message the context holds; the chat marks it. Null without context. */
  oldestSentId: string | null
}

export interface PromptSession {
  messages: readonly ChatMessage[]
  summary?: string
}

/**
 * `session.messages` may be only the newest part of a long session: the context never reaches
 * further back than CONTEXT_BUDGET characters. When the chat page calls this, the session ends
 * with the new question and the placeholder, which always go in.
 */
export function buildSecretaryPromptDetailed(
  input: string,
  session: PromptSession | null,
  entries: readonly MemoryEntry[],
  petName?: string | null,
  always = 2,
): SecretaryPrompt {
  const name = secretaryName(petName)
  const parts = [
    `你是打工人的专属职场智囊【${name}】（AI狗头军师）。性格机敏幽默、温暖治愈，深谙现代职场生存智慧、懂劳动法、懂技术与业务，擅长高情商沟通与防坑甩锅博弈。`,
    GUIDELINES,
  ]
  const memory = memoryPromptBlock(entries)
  if (memory !== '') parts.push(memory)
  const summary = typeof session?.summary === 'string' ? summaryWithin(session.summary) : ''
  if (summary !== '') parts.push(`【前序历史对话要点压缩摘要】:\n${summary}`)
  const shown = (session?.messages ?? []).filter(isShownMessage)
  const context = newestWithin(shown, CONTEXT_BUDGET, always)
  if (context.length > 0) {
    parts.push('【近期上下文记录】:')
    for (const m of context) parts.push(`${m.role === 'user' ? '主人' : name}: ${m.content}`)
  }
  parts.push(`主人当前输入: ${input}\n请以【${name}】的身份做出亲切、高情商且具有实质帮助的回答：`)
  return { prompt: parts.join('\n\n'), oldestSentId: context[0]?.id ?? null }
}

export function buildSecretaryPrompt(
  input: string,
  session: PromptSession | null,
  entries: readonly MemoryEntry[],
  petName?: string | null,
): string {
  return buildSecretaryPromptDetailed(input, session, entries, petName).prompt
}
