// The chat's records, fixed texts and ids.
import { now, nowDate } from '../../shared/clock'

export interface ChatMessage {
  id: string
  role: string
  /** Text for every message we write; older or imported data may hold anything. */
  content: unknown
  timestamp: number
}

export interface ChatSession {
  id: string
  title: string
  createdAt: number
  updatedAt: number
  messages: ChatMessage[]
  totalTurns: number
  summary?: string
}

/** A session as the index keeps it: no messages, but how many and in how many chunks. */
export type SessionHead = Omit<ChatSession, 'messages'> & { messageCount: number; chunkCount: number }

export type MemorySource = 'manual' | 'auto'
export interface MemoryEntry {
  id: string
  category: string
  content: string
  createdAt: number
  updatedAt: number
  source: MemorySource
}

export const DEFAULT_NAME = 'AI狗头军师'
export const DEFAULT_TITLE = '今日工作交流'
export const GREETING =
  '汪！我是你的专属 AI狗头军师～已加载【长期记忆库】与【职场防坑指南】。随时可以跟我聊天、分析职场局势，或点击下方高频胶囊一键生成！'
export const NEW_SESSION_GREETING = '新会话已开启！长期记忆库已全量载入，请随时吩咐～'
/** Greetings of earlier releases that loading rewrites to GREETING. Their texts are not known. */
export const OLD_GREETINGS: readonly string[] = []
export const PLACEHOLDER = '思考中...'
export const NOT_CONFIGURED_REPLY =
  '🔑 尚未配置大模型 API Key（401 Unauthorized / 未配置密钥）：无法连接大模型服务。\n\n请参考下方卡片获取密钥并点击「⚙️ 一键前往设置大模型 API」完成填写保存，之后即可随时使用 AI狗头军师！'
export const replyFailedText = (error: string) => `抱歉，调用返回异常: ${error}`
export const keyringFailedText = (error: string) => `无法读取系统凭据库：${error}`
export const KEEP_ONE_ALERT = '请至少保留一个会话窗口'
export const FEW_MESSAGES_ALERT = '当前会话消息较少，无需压缩上下文'
export const COMPRESS_DONE = '⚡ 上下文压缩完成！老消息已转为核心要点常驻，大幅节省 Token！'
export const compressFailedText = (error: string) => `压缩失败：${error}（对话未改动）`
export const COMPRESS_LOCAL_FALLBACK = '仍用本地摘要压缩'
export const compressLossConfirm = (n: number, k: number) => `将移除 ${n} 条旧消息，其中 ${k} 条未进入摘要`
export const UNREADABLE_CONFIRM = '记录无法读取，重置？'
export const MEMORY_FULL = '记忆库已满'
export const DERIVED_ALERT = '已从您当前填写的昵称、工时作息与月薪设置中自动沉淀提炼长期记忆条目！'
export const INPUT_PLACEHOLDER = '给 AI狗头军师 发消息（如：帮我分析这段对话有没有坑 / 算算年假）...'
/** Longest input the field takes. */
export const INPUT_LIMIT = 20_000

export const QUICK_PROMPTS: readonly { label: string; text: string }[] = [
  { label: ' 🛡️ 防甩锅留痕回复 ', text: '领导在群里口头分配了非我职责的高危任务，如何高情商回复并邮件留痕防甩锅？' },
  { label: ' 🧠 办公室博弈解套 ', text: '遭遇部门同事明褒暗贬挑刺争夺成果，如何用正规流程和数据有理有力破局？' },
  { label: ' 🚫 委婉拒绝加班 ', text: '请帮我写一份体面优雅且无法反驳的拒绝周末无偿加班话术' },
  { label: ' ⚖️ 维权与N+1计算 ', text: '若遇到变相逼退或不合理降薪，劳动法维权需要固定哪些核心证据？N+1如何核算？' },
  { label: ' 🍵 若沃治愈鼓励 ', text: '今天工作压力巨大，用柴犬幽默治愈的口吻开导一下我吧' },
]

const KEY_HELP_PATTERNS = [
  /401\s*Unauthorized/i,
  /HTTP\s*401/i,
  /Authentication\s+Fails/i,
  /authentication_error/i,
  /invalid_api_key/i,
  /incorrect\s+api\s+key/i,
  /尚未配置大模型/,
  /未配置大模型/,
  /未配置\s*API\s*Key/i,
  /调用返回异常/,
  /调用失败/,
  /missing\s+api\s+key/i,
  /无法读取系统凭据库/,
]

/** Whether an assistant message gets the key-help card under it. */
export function needsKeyHelp(text: string): boolean {
  const t = text.trim()
  return KEY_HELP_PATTERNS.some((re) => re.test(t))
}

/** 4 random base-36 characters: ms alone repeats within one ms or after the clock is set back. */
export function randomSuffix(length = 4): string {
  let out = ''
  const bytes = new Uint8Array(length)
  globalThis.crypto.getRandomValues(bytes)
  for (const b of bytes) out += (b % 36).toString(36)
  return out
}

export const userMessageId = (ms = now()) => `msg_${ms}_${randomSuffix()}`
export const botMessageId = (ms = now()) => `msg_bot_${ms}_${randomSuffix()}`

export function hhmm(date: Date = nowDate()): string {
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`
}

/** Messages a view or a prompt shows: text content and a known role. Others are kept, unseen. */
export function isShownMessage(m: unknown): m is ChatMessage & { content: string; role: 'user' | 'assistant' } {
  if (!m || typeof m !== 'object') return false
  const { role, content } = m as ChatMessage
  return (role === 'user' || role === 'assistant') && typeof content === 'string'
}

type PageListener = (payload: unknown) => void
const pageListeners = new Map<string, Set<PageListener>>()

/** "ruvo:chat-changed" and "ruvo:memory-changed" stay in this page; other windows follow the store. */
export function emitInPage(name: string, payload: unknown): void {
  for (const fn of [...(pageListeners.get(name) ?? [])]) fn(payload)
}

export function listenInPage(name: string, fn: PageListener): () => void {
  let set = pageListeners.get(name)
  if (!set) pageListeners.set(name, (set = new Set()))
  set.add(fn)
  return () => set.delete(fn)
}
