// Todo items: reading what plain Chinese says about the due date and time, making new items, and
// the list operations every window applies by id to the newest copy of the list. Pure: the clock
// and the random source come in as parameters.
import { addLocalDays, dateKey } from './localDate'

export type TodoPriority = 'high' | 'medium' | 'low'

export interface TodoItem {
  /** "todo_" + creation epoch ms + "_" + 5 random base-36 characters. */
  id: string
  title: string
  completed: boolean
  priority: TodoPriority
  /** YYYY-MM-DD */
  dueDate: string
  /** HH:MM, when the text named a time. */
  dueTime?: string
  createdAt: number
  completedAt?: number
}

export interface ParsedTodo {
  cleanTitle: string
  dueDate?: string
  dueTime?: string
  /** The date came from a relative time ("30分钟后"), which no page's chosen day replaces. */
  relative?: boolean
  /** The time was "晚上12点": midnight, the day after the date it belongs to. */
  nextDay?: boolean
}

const pad2 = (n: number) => (n < 10 ? `0${n}` : String(n))
const clockOf = (date: Date) => `${pad2(date.getHours())}:${pad2(date.getMinutes())}`

// Numbers are taken whole, decimals included, and never from the tail of a longer number
// ("订单1.5小时后" is no "5小时后").
const NUMBER = String.raw`(?<![\d.])(\d+(?:\.\d+)?)`
const HALF_HOUR = /半小时后|半个钟后/
const MINUTES_LATER = new RegExp(`${NUMBER}\\s*(?:分钟后|分后)`)
const HOURS_LATER = new RegExp(`${NUMBER}\\s*(?:小时后|个钟后)`)
// "点半" before "点", so that "3点半" is half past three and not three o'clock plus a stray "半".
const CLOCK = /(上午|下午|晚上|中午)?\s*(?<!\d)(\d{1,2})(?:(点半|[:点时])(\d{1,2})?分?)?(?!\d)/g
const LEADING_WORD = /^(?:待办[:：]|todo\s+|记得|要做|提醒我)\s*/i

function cut(text: string, index: number, length: number): string {
  return text.slice(0, index) + text.slice(index + length)
}

/**
 * Due date and time named in a todo's text, and the text without them. `now` is the moment the
 * text was typed; relative times and date words count from it in local time.
 */
export function parseTodoText(text: string, now: Date): ParsedTodo {
  const input = text.trim()
  let t = input
  let dueDate: string | undefined
  let dueTime: string | undefined
  let relative = false
  let nextDay = false

  const later = (ms: number, match: RegExpExecArray) => {
    const due = new Date(now.getTime() + ms)
    if (Number.isNaN(due.getTime())) return
    dueDate = dateKey(due)
    dueTime = clockOf(due)
    relative = true
    t = cut(t, match.index, match[0].length)
  }

  const half = HALF_HOUR.exec(t)
  if (half) later(30 * 60_000, half)
  if (dueTime === undefined) {
    const match = MINUTES_LATER.exec(t)
    const minutes = match ? Number(match[1]) : 0
    if (match && minutes > 0) later(minutes * 60_000, match)
  }
  if (dueTime === undefined) {
    const match = HOURS_LATER.exec(t)
    const hours = match ? Number(match[1]) : 0
    if (match && hours > 0) later(hours * 3_600_000, match)
  }

  if (dueDate === undefined) {
    // "大后天" before "后天", which it contains.
    const words: [RegExp, number][] = [[/明天\s*/g, 1], [/大后天\s*/g, 3], [/后天\s*/g, 2], [/今天\s*/g, 0]]
    for (const [word, days] of words) {
      if (!word.test(t)) continue
      dueDate = dateKey(addLocalDays(now, days))
      t = t.replace(word, '')
      break
    }
  }

  if (dueTime === undefined) {
    for (const match of t.matchAll(CLOCK)) {
      const [whole, period, hourText, separator, minuteText] = match
      if (!period && !separator) continue // a bare number is not a time
      let hour = Number(hourText)
      const minute = separator === '点半' ? 30 : minuteText === undefined ? 0 : Number(minuteText)
      if ((period === '下午' || period === '晚上') && hour < 12) hour += 12
      else if (period === '中午' && hour < 11) hour += 12
      else if (period === '晚上' && hour === 12) {
        // Twelve at night is the midnight that ends the evening, not noon.
        hour = 0
        nextDay = true
      }
      if (hour <= 23 && minute <= 59) {
        dueTime = `${pad2(hour)}:${pad2(minute)}`
        const base = dueDate ?? dateKey(now)
        if (nextDay) {
          const [y, m, d] = base.split('-').map(Number)
          dueDate = dateKey(new Date(y, m - 1, d + 1))
        } else {
          dueDate = base
        }
        t = cut(t, match.index!, whole.length)
      } else {
        nextDay = false
      }
      break
    }
  }

  t = t.trim().replace(LEADING_WORD, '')
  const cleanTitle = t.trim() || input
  const parsed: ParsedTodo = { cleanTitle }
  if (dueDate !== undefined) parsed.dueDate = dueDate
  if (dueTime !== undefined) parsed.dueTime = dueTime
  if (relative) parsed.relative = true
  if (nextDay) parsed.nextDay = true
  return parsed
}

function shiftDate(key: string, days: number): string {
  const [y, m, d] = key.split('-').map(Number)
  return dateKey(new Date(y, m - 1, d + days))
}

/** A new todo id: creation instant and five random base-36 characters. */
export function todoId(now: number, random: () => number): string {
  let tail = ''
  for (let i = 0; i < 5; i++) tail += Math.min(35, Math.floor(random() * 36)).toString(36)
  return `todo_${now}_${tail}`
}

/**
 * A new item from typed text (not stored yet), or null for blank text. A `dueDate` override (the
 * control center's chosen day) replaces a date word but not the date of a relative time.
 */
export function createTodo(
  text: string,
  overrides: Partial<TodoItem>,
  now: number,
  random: () => number,
): TodoItem | null {
  const trimmed = text.trim()
  if (!trimmed) return null
  const parsed = parseTodoText(trimmed, new Date(now))
  const { dueDate: dateOverride, ...rest } = overrides
  let dueDate = parsed.dueDate ?? dateKey(new Date(now))
  if (dateOverride !== undefined && !parsed.relative) dueDate = parsed.nextDay ? shiftDate(dateOverride, 1) : dateOverride
  const item: TodoItem = {
    id: todoId(now, random),
    title: parsed.cleanTitle || trimmed,
    completed: false,
    priority: overrides.priority ?? 'medium',
    dueDate,
    createdAt: now,
  }
  const dueTime = overrides.dueTime ?? parsed.dueTime
  if (dueTime !== undefined) item.dueTime = dueTime
  return { ...item, ...rest, dueDate }
}

// The stored list is kept as it is: items written by older versions or by hand keep every field
// they have, and an operation touches only the item it names.

type Stored = Record<string, unknown>

function isItem(value: unknown): value is Stored & { id: string } {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && typeof (value as Stored).id === 'string'
}

/** The stored list, or an empty one when the value is not a list. */
export function readTodoList(value: unknown): unknown[] {
  return Array.isArray(value) ? value : []
}

const DATE_KEY = /^\d{4}-\d{2}-\d{2}$/

/**
 * How an item shows: an unknown priority reads as "medium", a missing or malformed due date as
 * the day it was created. Null for entries that are no todo at all.
 */
export function viewTodo(value: unknown): TodoItem | null {
  if (!isItem(value)) return null
  const createdAt = typeof value.createdAt === 'number' && Number.isFinite(value.createdAt) ? value.createdAt : NaN
  const stamp = /^todo_(\d+)_/.exec(value.id)
  const created = Number.isFinite(createdAt) ? createdAt : stamp ? Number(stamp[1]) : NaN
  const dueDate = typeof value.dueDate === 'string' && DATE_KEY.test(value.dueDate)
    ? value.dueDate
    : Number.isFinite(created) ? dateKey(new Date(created)) : ''
  const priority = value.priority === 'high' || value.priority === 'low' ? value.priority : 'medium'
  const item: TodoItem = {
    id: value.id,
    title: typeof value.title === 'string' ? value.title : String(value.title ?? ''),
    completed: value.completed === true,
    priority,
    dueDate,
    createdAt: created,
  }
  if (typeof value.dueTime === 'string' && value.dueTime) item.dueTime = value.dueTime
  if (typeof value.completedAt === 'number') item.completedAt = value.completedAt
  return item
}

/** The items of a stored list as they show, in list order. */
export function viewTodos(list: readonly unknown[]): TodoItem[] {
  const out: TodoItem[] = []
  for (const value of list) {
    const item = viewTodo(value)
    if (item) out.push(item)
  }
  return out
}

/** The list with a new item in front. */
export function addTodo(list: readonly unknown[], item: TodoItem): unknown[] {
  return [item, ...list]
}

/** The list with one item changed, or undefined when no item has that id (nothing to write). */
function changeItem(list: readonly unknown[], id: string, change: (item: Stored) => Stored): unknown[] | undefined {
  const index = list.findIndex((value) => isItem(value) && value.id === id)
  if (index < 0) return undefined
  const out = list.slice()
  out[index] = change(list[index] as Stored)
  return out
}

/** Completes an item, or re-opens it (which drops its completion time). */
export function setTodoCompleted(list: readonly unknown[], id: string, completed: boolean, now: number): unknown[] | undefined {
  return changeItem(list, id, (item) => {
    if (completed) return { ...item, completed: true, completedAt: now }
    const { completedAt: _dropped, ...open } = item
    return { ...open, completed: false }
  })
}

/** Flips an item between done and open. */
export function toggleTodo(list: readonly unknown[], id: string, now: number): unknown[] | undefined {
  const item = list.find((value) => isItem(value) && value.id === id) as Stored | undefined
  return item ? setTodoCompleted(list, id, item.completed !== true, now) : undefined
}

export function removeTodo(list: readonly unknown[], id: string): unknown[] | undefined {
  const out = list.filter((value) => !(isItem(value) && value.id === id))
  return out.length === list.length ? undefined : out
}
