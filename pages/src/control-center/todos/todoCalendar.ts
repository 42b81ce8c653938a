// What the todo page's calendar and list show, computed from the todos and the overtime ledger.
import { dateKey } from '../../engine/localDate'
import type { OvertimeSession } from '../../engine/overtimeSession'
import type { TodoItem } from '../../engine/todos'

export interface DayTally {
  pending: number
  done: number
  /** Overtime sessions started that day. */
  overtimeCount: number
  /** Their length in seconds (a running one up to now). */
  overtimeSec: number
}

const emptyTally = (): DayTally => ({ pending: 0, done: 0, overtimeCount: 0, overtimeSec: 0 })

/** Per date key: the todos dated that day and the overtime sessions started that day. */
export function tallyByDay(todos: readonly TodoItem[], sessions: readonly OvertimeSession[], now: number): Map<string, DayTally> {
  const out = new Map<string, DayTally>()
  const at = (key: string) => {
    let tally = out.get(key)
    if (!tally) out.set(key, (tally = emptyTally()))
    return tally
  }
  for (const todo of todos) {
    if (!todo.dueDate) continue
    const tally = at(todo.dueDate)
    if (todo.completed) tally.done++
    else tally.pending++
  }
  for (const session of sessions) {
    const tally = at(dateKey(new Date(session.start)))
    tally.overtimeCount++
    tally.overtimeSec += Math.max(0, (session.end ?? now) - session.start) / 1000
  }
  return out
}

/** "1.5h" from six minutes on, else whole minutes. */
export function overtimeText(seconds: number): string {
  const hours = seconds / 3600
  return hours >= 0.1 ? `${hours.toFixed(1)}h` : `${Math.round(seconds / 60)}分钟`
}

/** The calendar cell's tooltip: the date, then what the day holds, joined with " · ". */
export function cellTooltip(date: string, tally: DayTally | undefined): string {
  const parts = [date]
  if (tally?.pending) parts.push(`待办 ${tally.pending} 项`)
  if (tally?.done) parts.push(`已完 ${tally.done} 项`)
  if (tally?.overtimeCount) parts.push(`加班 ${tally.overtimeCount} 笔 (${(tally.overtimeSec / 3600).toFixed(1)}h)`)
  if (parts.length === 1) parts.push('暂无记录')
  return parts.join(' · ')
}

export type TodoScope = 'day' | 'all'
export type TodoFilter = 'all' | 'pending' | 'done'

/** The todos of the scope (one day, or every day), in list order. */
export function todosInScope(todos: readonly TodoItem[], scope: TodoScope, day: string): TodoItem[] {
  return scope === 'all' ? todos.slice() : todos.filter((t) => t.dueDate === day)
}

export function applyFilter(todos: readonly TodoItem[], filter: TodoFilter): TodoItem[] {
  if (filter === 'pending') return todos.filter((t) => !t.completed)
  if (filter === 'done') return todos.filter((t) => t.completed)
  return todos.slice()
}

export const PRIORITY_LABELS: Record<TodoItem['priority'], string> = {
  high: '紧急高优',
  medium: '一般常规',
  low: '低优先级',
}
