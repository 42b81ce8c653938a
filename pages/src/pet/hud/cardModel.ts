// The earnings card as data: every text and style the card shows, from the settings, the
// sessions, the todos, the clock and the treat index. The component only draws it.
import type { AppSettings } from '../../settings/settings'
import { validateSettings } from '../../settings/settings'
import { computeWorkStatus, type WorkStatus } from '../../engine/workStatus'
import { formatDuration, formatMoney } from '../../engine/displayFormat'
import { hasOpenSession, type OvertimeSession } from '../../engine/overtimeSession'
import type { WorkPhase } from '../../engine/workPhase'
import type { TodoItem } from '../../engine/todos'

export interface Treat {
  name: string
  price: number
  emoji: string
}

export const TREATS: readonly Treat[] = [
  { name: '奶茶', price: 18, emoji: '🧋' },
  { name: '生椰拿铁', price: 15, emoji: '☕' },
  { name: '工作便当', price: 28, emoji: '🍱' },
  { name: '疯狂星期四', price: 50, emoji: '🍗' },
  { name: '双人电影票', price: 70, emoji: '🎬' },
]

export type Density = 'standard' | 'mini' | 'detail'
export type HudTheme = 'light' | 'dark' | 'glass'

export interface CardModel {
  phase: WorkPhase
  density: Density
  theme: HudTheme
  todoPill: { text: string; tone: 'pending' | 'done' | 'empty' }
  badge: string
  month: string
  rate: string
  rateTone: 'normal' | 'overtime'
  today: string
  countdown: string
  treat: { visible: boolean; text: string }
  otButton: { label: string; active: boolean }
  /** This month's tax and take-home, for the detail density; null when not set up. */
  detail: { tax: string; net: string } | null
  invalid: boolean
}

/** The card before its first refresh. */
export const INITIAL_CARD: CardModel = {
  phase: 'before',
  density: 'standard',
  theme: 'light',
  todoPill: { text: '待办 (0)', tone: 'empty' },
  badge: '准备开工',
  month: '¥0.0000',
  rate: '+¥0.0000/秒',
  rateTone: 'normal',
  today: '¥0.00',
  countdown: '距下班 --:--:--',
  treat: { visible: true, text: '≈ 🧋 0.0 奶茶' },
  otButton: { label: '开始加班', active: false },
  detail: null,
  invalid: false,
}

const PHASE_TEXTS: Record<Exclude<WorkPhase, 'overtime'>, { badge: string; countdown: (s: WorkStatus) => string; button: string }> = {
  working: { badge: '💼 搬砖中', countdown: (s) => `距下班 ${formatDuration(s.secondsToOff ?? 0)}`, button: '🍵 若沃喝水' },
  lunch: { badge: '🍚 午休充能', countdown: () => '午休充能中', button: '🍵 闭目养神' },
  before: { badge: '☕ 准备开工', countdown: (s) => `距打卡 ${formatDuration(s.secondsToOn ?? 0)}`, button: '☕ 提神醒脑' },
  after: { badge: '🎉 自由时光', countdown: () => '今日已下班', button: '🚀 开始加班' },
  restday: { badge: '🛋️ 周末休息', countdown: () => '假日休息中', button: '🚀 周末加班' },
  holiday: { badge: '🎊 节假日', countdown: () => '假日休息中', button: '🚀 周末加班' },
}

export function readDensity(value: unknown): Density {
  return value === 'mini' || value === 'detail' ? value : 'standard'
}

export function readTheme(value: unknown): HudTheme {
  return value === 'dark' || value === 'glass' ? value : 'light'
}

/** The treat at `index`; the user's own name and price replace the first one's when set. */
export function treatAt(settings: AppSettings, index: number): Treat {
  const i = ((Math.trunc(index) % TREATS.length) + TREATS.length) % TREATS.length
  const base = TREATS[i]
  if (i !== 0) return base
  const name = settings.appearance.treatName?.trim()
  const price = settings.appearance.treatPrice
  return {
    ...base,
    name: name ? name : base.name,
    price: typeof price === 'number' && Number.isFinite(price) ? price : base.price,
  }
}

export function todoPill(todos: readonly TodoItem[]): CardModel['todoPill'] {
  const pending = todos.filter((t) => !t.completed).length
  if (pending > 0) return { text: `待办 (${pending})`, tone: 'pending' }
  if (todos.length > 0) return { text: '待办已搞定 ✨', tone: 'done' }
  return { text: '待办 (0)', tone: 'empty' }
}

export interface CardInput {
  settings: AppSettings
  sessions: readonly OvertimeSession[]
  todos: readonly TodoItem[]
  now: Date
  treatIndex: number
}

export function cardModel({ settings, sessions, todos, now, treatIndex }: CardInput): CardModel {
  const density = readDensity(settings.appearance.density)
  const theme = readTheme(settings.appearance.theme)
  const pill = todoPill(todos)
  const open = hasOpenSession(sessions)
  if (validateSettings(settings) !== null) {
    return {
      ...INITIAL_CARD,
      density,
      theme,
      todoPill: pill,
      month: '待设置',
      rate: '请填月薪',
      today: '¥0.00',
      countdown: '点击控制中心',
      badge: '未初始化',
      treat: { visible: false, text: '' },
      otButton: open ? { label: '🛑 结束加班', active: true } : INITIAL_CARD.otButton,
      invalid: true,
    }
  }
  const status = computeWorkStatus(settings, sessions, now)
  const active = status.phase === 'overtime' || open
  const rate = formatMoney(status.ratePerSec, 4)
  const treat = treatAt(settings, treatIndex)
  const count = treat.price > 0 ? (status.todayTotal / treat.price).toFixed(1) : '0'
  const texts = status.phase === 'overtime' ? null : PHASE_TEXTS[status.phase]
  return {
    phase: status.phase,
    density,
    theme,
    todoPill: pill,
    month: formatMoney(status.month.normal + status.month.overtime, 4),
    rate: active ? `🔥 +${rate}/秒` : `+${rate}/秒`,
    rateTone: active ? 'overtime' : 'normal',
    today: formatMoney(status.todayTotal, 2),
    badge: active || !texts ? '🔥 加班中' : texts.badge,
    countdown: active || !texts ? `加班 ${formatDuration(status.today.overtimeSec)}` : texts.countdown(status),
    treat: {
      visible: settings.appearance.treatEnabled !== false,
      text: `≈ ${treat.emoji} ${count} ${treat.name}`,
    },
    otButton: active || !texts ? { label: '🛑 结束加班', active: true } : { label: texts.button, active: false },
    detail: {
      tax: formatMoney(status.compensation.tax.monthlyWithheld, 2),
      net: formatMoney(status.compensation.netMonthly, 2),
    },
    invalid: false,
  }
}
