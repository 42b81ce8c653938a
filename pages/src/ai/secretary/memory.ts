// The long-term memory bank: entries the user wrote or that came from the profile, put into
// every chat prompt. Model text never becomes an entry.
import type { AppSettings } from '../../settings/settingsDefaults'
import { LocalStore, type LocalStoreClient } from '../../store/localStore'
import { update } from '../../store/sharedRecord'
import { now } from '../../shared/clock'
import { emitInPage, listenInPage, randomSuffix, type MemoryEntry, type MemorySource } from './model'

export const MEMORY_KEY = 'ruvo.memory_bank'
export const MEMORY_CHANGED = 'ruvo:memory-changed'
export const ENTRY_MAX = 500
export const BLOCK_MAX = 3_000

export const MEMORY_CATEGORIES = [
  { id: 'profile', name: '身份称谓', icon: '👤', description: '您的称呼、岗位角色、技术方向及所在团队' },
  { id: 'preference', name: '习惯偏好', icon: '🍵', description: '上下班作息、喝水拉伸节奏与若沃解压偏好' },
  { id: 'taboo', name: '职场禁忌', icon: '🚫', description: '绝对排斥的形式主义、画饼话术与非紧急周末打扰' },
  { id: 'workplace', name: '防坑关注', icon: '🛡️', description: '重点防范的甩锅套路、责任边界与留痕证据' },
  { id: 'instruction', name: '定制指令', icon: '⚙️', description: '专属回答语气、代码规范与周报输出风格' },
] as const
export type MemoryCategory = (typeof MEMORY_CATEGORIES)[number]['id']
export const isKnownCategory = (id: unknown): id is MemoryCategory => MEMORY_CATEGORIES.some((c) => c.id === id)

/**
 * Line breaks and control characters become one blank, so an entry or a nickname can never
 * start a section of its own inside the prompt.
 */
export function foldLine(text: string): string {
  // eslint-disable-next-line no-control-regex
  return text.replace(/[\u0000-\u001f\u007f-\u009f\u2028\u2029]+/g, ' ').trim()
}

export const charCount = (text: string) => [...text].length

/** Why a text cannot become an entry, or null. */
export function entryProblem(text: string): string | null {
  const n = charCount(foldLine(text))
  if (n === 0) return '记忆内容不能为空'
  if (n > ENTRY_MAX) return `单条记忆最多 ${ENTRY_MAX} 字（当前 ${n} 字）`
  return null
}

function isEntry(value: unknown): value is MemoryEntry {
  if (!value || typeof value !== 'object') return false
  const e = value as MemoryEntry
  return typeof e.id === 'string' && typeof e.content === 'string' && typeof e.category === 'string'
}

export interface MemoryRead {
  entries: MemoryEntry[]
  /** A stored value that is there but cannot be read: shown as empty, kept until a reset. */
  unreadable: boolean
}

export function parseMemory(raw: string | null): MemoryRead {
  if (raw === null) return { entries: [], unreadable: false }
  try {
    const value = JSON.parse(raw) as unknown
    if (!Array.isArray(value)) return { entries: [], unreadable: true }
    return { entries: value.filter(isEntry), unreadable: false }
  } catch {
    return { entries: [], unreadable: true }
  }
}

export function loadMemory(store: LocalStoreClient = LocalStore()): MemoryRead {
  return parseMemory(store.get(MEMORY_KEY))
}

/**
 * Writes the bank after applying `change` to the stored copy (never to a list held by a page,
 * which may be older than another window's write), then tells the other pages.
 */
export async function saveMemory(
  change: (entries: MemoryEntry[]) => MemoryEntry[],
  deps: { store?: LocalStoreClient; force?: boolean } = {},
): Promise<MemoryEntry[]> {
  const store = deps.store ?? LocalStore()
  let result: MemoryEntry[] = []
  await update(
    MEMORY_KEY,
    (current) => {
      const read = parseMemory(current)
      if (read.unreadable && !deps.force) throw new Error('记录无法读取')
      result = change(read.entries)
      return JSON.stringify(result)
    },
    store,
  )
  emitInPage(MEMORY_CHANGED, result)
  return result
}

/** Calls back with the stored bank after every change of it, whatever an event carried. */
export function subscribeMemory(
  onChange: (read: MemoryRead) => void,
  deps: { store?: LocalStoreClient } = {},
): () => void {
  const store = deps.store ?? LocalStore()
  const reread = () => onChange(loadMemory(store))
  const offStore = store.subscribe(MEMORY_KEY, reread)
  const offEvent = listenInPage(MEMORY_CHANGED, reread)
  return () => {
    offStore()
    offEvent()
  }
}

export function newMemoryEntry(category: string, text: string, source: MemorySource = 'manual'): MemoryEntry {
  const ms = now()
  return { id: `mem_${ms}_${randomSuffix(5)}`, category, content: foldLine(text), createdAt: ms, updatedAt: ms, source }
}

type ProfileSettings = Pick<
  AppSettings,
  'workStart' | 'workEnd' | 'lunchStart' | 'lunchEnd' | 'monthlySalary' | 'salaryBasis' | 'payMode'
> & { wechatSync?: { boundAccount?: string } }

/** The three entries that follow the profile, updated in place by their fixed ids. */
export function deriveProfileMemory(settings: ProfileSettings, entries: MemoryEntry[]): MemoryEntry[] {
  const ms = now()
  const out = [...entries]
  const put = (id: string, category: MemoryCategory, content: string, front: boolean) => {
    const at = out.findIndex((e) => e.id === id)
    if (at >= 0) out[at] = { ...out[at], content, updatedAt: ms }
    else {
      const entry: MemoryEntry = { id, category, content, createdAt: ms, updatedAt: ms, source: 'auto' }
      if (front) out.unshift(entry)
      else out.push(entry)
    }
  }
  const nick = foldLine(settings.wechatSync?.boundAccount ?? '')
  if (nick !== '') put('mem_auto_wechat_nick', 'profile', `主人的微信称谓/员工昵称是：${nick}。请在交流时亲切地称呼他。`, true)
  put(
    'mem_auto_schedule',
    'preference',
    `主人日常标准工时安排：${settings.workStart} - ${settings.workEnd}，午休为 ${settings.lunchStart} - ${settings.lunchEnd}。超时工作应依法计入加班。`,
    false,
  )
  if (settings.monthlySalary > 0) {
    put(
      'mem_auto_salary',
      'profile',
      `主人的月薪口径为 ¥${settings.monthlySalary}（${settings.salaryBasis === 'gross' ? '税前总薪资' : '实发到手'}），秒薪计薪模式为 ${settings.payMode === 'workhours' ? '标准工时' : '24小时躺平'}。`,
      false,
    )
  }
  return out
}

export interface MemoryInjection {
  block: string
  /** Ids of the entries the block holds; the others show "未注入". */
  injected: Set<string>
  /** Characters of the block. */
  length: number
}

/**
 * The prompt's memory block. Entries of unknown category or without text stay out; entries
 * that would take the block past BLOCK_MAX stay out too (restored data may hold more).
 */
export function memoryInjection(entries: readonly MemoryEntry[]): MemoryInjection {
  const injected = new Set<string>()
  const head = '【AI狗头军师长期记忆库 (永不遗忘)】:'
  const sections: string[] = []
  let length = charCount(head)
  for (const category of MEMORY_CATEGORIES) {
    const lines: string[] = []
    const title = `· [${category.name}]:`
    for (const entry of entries) {
      if (entry.category !== category.id) continue
      const text = foldLine(entry.content)
      if (text === '') continue
      const line = `  - ${text}`
      const cost = charCount(line) + 1 + (lines.length === 0 ? charCount(title) + 1 : 0)
      if (length + cost > BLOCK_MAX) continue
      length += cost
      lines.push(line)
      injected.add(entry.id)
    }
    if (lines.length > 0) sections.push(title, ...lines)
  }
  if (sections.length === 0) return { block: '', injected, length: 0 }
  return { block: [head, ...sections].join('\n'), injected, length }
}

export function memoryPromptBlock(entries: readonly MemoryEntry[]): string {
  return memoryInjection(entries).block
}
