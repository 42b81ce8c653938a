// The treat presets of the skins page: what a day's pay buys, in milk teas or movie tickets.
export interface TreatPreset {
  name: string
  price: number
  emoji: string
}

export const DEFAULT_TREATS: readonly TreatPreset[] = [
  { name: '奶茶', price: 18, emoji: '🧋' },
  { name: '生椰拿铁', price: 15, emoji: '☕' },
  { name: '工作便当', price: 28, emoji: '🍱' },
  { name: '疯狂星期四', price: 50, emoji: '🍗' },
  { name: '双人电影票', price: 70, emoji: '🎬' },
  { name: '猫条罐头', price: 12, emoji: '🐱' },
  { name: '养娃奶粉钱', price: 200, emoji: '🍼' },
]
const ALWAYS = DEFAULT_TREATS[DEFAULT_TREATS.length - 1]
export const CUSTOM_TREAT_EMOJI = '🎁'

function isPreset(v: unknown): v is TreatPreset {
  if (typeof v !== 'object' || v === null) return false
  const p = v as Record<string, unknown>
  return typeof p.name === 'string' && p.name.trim() !== '' && typeof p.price === 'number' && Number.isFinite(p.price) && p.price > 0
}

/**
 * The stored list (entries that are not presets dropped), else the defaults; a stored list
 * without "养娃奶粉钱" gets it back at the end.
 */
export function readTreatPresets(text: string | null): TreatPreset[] {
  let stored: unknown = null
  try {
    stored = text === null ? null : JSON.parse(text)
  } catch {
    stored = null
  }
  if (!Array.isArray(stored) || stored.length === 0) return DEFAULT_TREATS.map((t) => ({ ...t }))
  const list = stored.filter(isPreset).map((p) => ({ name: p.name, price: p.price, emoji: typeof p.emoji === 'string' ? p.emoji : CUSTOM_TREAT_EMOJI }))
  if (list.length === 0) return DEFAULT_TREATS.map((t) => ({ ...t }))
  if (!list.some((p) => p.name === ALWAYS.name)) list.push({ ...ALWAYS })
  return list
}

export function withoutPreset(list: readonly TreatPreset[], index: number): TreatPreset[] {
  return list.filter((_, i) => i !== index)
}

/** A custom treat is added at the end with the gift emoji. */
export function withPreset(list: readonly TreatPreset[], name: string, price: number): TreatPreset[] {
  return [...list, { name: name.trim(), price, emoji: CUSTOM_TREAT_EMOJI }]
}
