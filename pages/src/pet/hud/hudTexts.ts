// Fixed texts of the HUD's cards, the overtime question as the pet window sends it, and the
// order of the todo popover.
import type { SecretaryMode } from '../../ai/secretaryRouting'
import type { TodoItem } from '../../engine/todos'

export const SECRETARY_MODE_TEXTS: Record<SecretaryMode, { badge: string; placeholder: string; send: string; tooltip: string }> = {
  auto: {
    badge: '✨智能',
    placeholder: '记待办或闲聊 (Tab切模式)...',
    send: '发送',
    tooltip: '当前：智能分流（自动区分记待办与闲聊；点击或按 Tab 切换模式）',
  },
  todo: {
    badge: '📝待办',
    placeholder: '直接记入待办 (如: 订单002)...',
    send: '记入',
    tooltip: '当前：纯待办模式（所有输入 100% 记入待办；点击或按 Tab 切换模式）',
  },
  chat: {
    badge: '💬闲聊',
    placeholder: '聊一聊 (#开头可快捷记待办)...',
    send: '发送',
    tooltip: '当前：纯闲聊模式（输入 #内容 可快捷记待办；点击或按 Tab 切换模式）',
  },
}

export type PromptKind = 'ask-start' | 'ask-end'

export interface OvertimePrompt {
  kind: PromptKind
  /** ask-start: where the session starts on the primary answer. */
  offTimeMs?: number
  /** ask-end: where the session ends on the primary answer. */
  endAtMs?: number
  /** ask-end: the session the question is about. */
  sessionStart?: number
}

export const PROMPT_TEXTS: Record<PromptKind, { title: string; text: string; primary: string; secondary: string | null; cancel: string }> = {
  'ask-start': {
    title: '⏰ 检测到你在用电脑',
    text: '已过下班时间，要开始记录加班费吗？',
    primary: '从下班时间算起',
    secondary: '从现在开始算',
    cancel: '只是玩电脑 / 暂不记',
  },
  'ask-end': {
    title: '🍵 检测到已离开电脑',
    text: '加班是否已结束？可自动回溯离开时间。',
    primary: '是的，已下班',
    secondary: null,
    cancel: '还在加班中',
  },
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

/** The question in a "ruvo:hud-ot-prompt" payload; null for "none" and anything unknown. */
export function readPrompt(payload: unknown): OvertimePrompt | null {
  if (typeof payload !== 'object' || payload === null) return null
  const p = payload as Record<string, unknown>
  if (p.kind === 'ask-start') {
    return finite(p.offTimeMs) ? { kind: 'ask-start', offTimeMs: p.offTimeMs } : { kind: 'ask-start' }
  }
  if (p.kind === 'ask-end') {
    const out: OvertimePrompt = { kind: 'ask-end' }
    if (finite(p.endAtMs)) out.endAtMs = p.endAtMs
    if (finite(p.sessionStart)) out.sessionStart = p.sessionStart
    return out
  }
  return null
}

/** An instant from the question, or now when it is missing or lies in the future. */
export function instantOrNow(value: number | undefined, now: number): number {
  return value !== undefined && Number.isFinite(value) && value <= now ? value : now
}

export const COMPLETED_SHOWN = 6
const PRIORITY_RANK: Record<string, number> = { high: 0, medium: 1, low: 2 }

/** Pending todos by priority (stable), then the first completed ones in stored order. */
export function popoverRows(todos: readonly TodoItem[]): TodoItem[] {
  const pending = todos
    .map((t, i) => ({ t, i }))
    .filter(({ t }) => !t.completed)
    .sort((a, b) => (PRIORITY_RANK[a.t.priority] ?? 1) - (PRIORITY_RANK[b.t.priority] ?? 1) || a.i - b.i)
    .map(({ t }) => t)
  const done = todos.filter((t) => t.completed).slice(0, COMPLETED_SHOWN)
  return [...pending, ...done]
}

export function priorityTag(priority: string): string {
  return priority === 'high' ? '紧急' : priority === 'low' ? '低优' : '常规'
}

export function rowTooltip(todo: TodoItem): string {
  return todo.dueDate ? `${todo.title} (${todo.dueDate}) · 点击查看详情` : `${todo.title} · 点击查看详情`
}

export const OT_TIPS = [
  '咕嘟咕嘟～喝杯温水，伸个懒腰，窝囊费正在秒级到账中！',
  '闭目养神30秒，保护颈椎腰椎！身体是打工人最大的资本～',
  '适度若沃让效率更高！放心工作，老板来了快捷键立即隐身～',
  '若沃小贴士：多眨眨眼润眼，站起来接杯咖啡走动一下吧～',
]

export const AUTO_INSTRUCTION =
  '如果用户这句话本质上是要记录一项工作任务/提醒/待办（而非单纯闲聊），请务必在回答最开头输出 `[TODO: 简洁待办内容]`，再紧跟一句简短确认；如果是纯闲聊或提问，则不要输出 `[TODO:...]`，直接用2句话以内回复。'
export const PLAIN_INSTRUCTION = '请用符合人设的亲切、幽默、可爱的语气简短回答（2句话以内）。'

/** The one-message prompt of the secretary box. */
export function secretaryPrompt(skinName: string, mode: SecretaryMode, text: string): string {
  const instruction = mode === 'auto' ? AUTO_INSTRUCTION : PLAIN_INSTRUCTION
  return `你是用户的桌面职场 AI狗头军师（${skinName}）。${instruction}\n用户输入：${text}`
}
