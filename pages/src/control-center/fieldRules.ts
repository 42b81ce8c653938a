// What the control center's fields accept. Input that breaks a rule stays in the field with its
// message and is not saved.
export interface NumberRule {
  min: number
  max: number
  /** The minimum itself is refused (paid days must be above 0). */
  minExclusive?: boolean
  integer?: boolean
  /** Shown when the number is outside the range. */
  message: string
}

export const NOT_A_NUMBER = '请输入数字'

export const Rules = {
  money: { min: 0, max: 10_000_000, message: '金额需在 0 到 10,000,000 元之间' },
  salary: { min: 0, max: 10_000_000, message: '月工资需在 0 到 10,000,000 元之间' },
  rate: { min: 0, max: 100, message: '比例需在 0% 到 100% 之间' },
  count: { min: 1, max: 10, integer: true, message: '人数需为 1 到 10 的整数' },
  paidDays: { min: 0, max: 31, minExclusive: true, message: '计薪天数需大于 0 且不超过 31' },
  months: { min: 0, max: 36, message: '月数需在 0 到 36 之间' },
  years: { min: 0, max: 60, message: '年限需在 0 到 60 之间' },
  payday: { min: 0, max: 31, integer: true, message: '发薪日需为 0 到 31 的整数（0 表示关闭）' },
  previewMonth: { min: 0, max: 12, integer: true, message: '月份需为 0 到 12 的整数（0 表示当前月）' },
  startDelay: { min: 0, max: 720, integer: true, message: '需为 0 到 720 的整数' },
  activeWindow: { min: 1, max: 720, integer: true, message: '需为 1 到 720 的整数' },
  idleEnd: { min: 3, max: 720, integer: true, message: '需为 3 到 720 的整数' },
  standUp: { min: 0, max: 480, integer: true, message: '需为 0 到 480 的整数（0 表示关闭）' },
  treatPrice: { min: 1, max: 100_000, message: '单价不能低于 1 元' },
} satisfies Record<string, NumberRule>

export type ParsedNumber = { ok: true; value: number } | { ok: false; error: string }

/** Reads a number typed by the user (full-width digits and thousands separators allowed). */
export function parseNumberInput(text: string, rule: NumberRule): ParsedNumber {
  const cleaned = text
    .replace(/[０-９]/g, (d) => String.fromCharCode(d.charCodeAt(0) - 0xfee0))
    .replace(/[．。]/g, '.')
    .replace(/[,，\s]/g, '')
  if (cleaned === '' || !/^[-+]?(\d+\.?\d*|\.\d+)$/.test(cleaned)) return { ok: false, error: NOT_A_NUMBER }
  const value = Number(cleaned)
  if (!Number.isFinite(value)) return { ok: false, error: NOT_A_NUMBER }
  const belowMin = rule.minExclusive ? value <= rule.min : value < rule.min
  if (belowMin || value > rule.max || (rule.integer && !Number.isInteger(value))) return { ok: false, error: rule.message }
  return { ok: true, value }
}

export const CLOCK_MESSAGE = '请输入 HH:MM 格式的时间（如 09:00）'

/** "9:05", "09:05" and "0905" read as "09:05"; null when it is no time of day. */
export function parseClockInput(text: string): string | null {
  const t = text.trim().replace('：', ':')
  const m = /^(\d{1,2}):(\d{2})$/.exec(t) ?? /^(\d{2})(\d{2})$/.exec(t)
  if (!m) return null
  const h = Number(m[1])
  const min = Number(m[2])
  if (h > 23 || min > 59) return null
  return `${String(h).padStart(2, '0')}:${String(min).padStart(2, '0')}`
}

export const PET_NAME_MAX = 8
export const PET_NAME_MESSAGE = `桌宠名字最多 ${PET_NAME_MAX} 个字`
export const TREAT_NAME_MESSAGE = '请填写物品名称'

/** Characters as the user counts them (an emoji is one). */
export function textLength(text: string): number {
  return [...text].length
}
