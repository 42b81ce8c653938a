import { dayTypeOf, type DayType } from './holidayCalendar'
import { dateKey, daysInMonth } from './localDate'

export interface MonthGridCell {
  dateStr: string
  dayNum: number
  isToday: boolean
  isCurrentMonth: boolean
  dayType: DayType
}

/**
 * Cells of a Monday-first month calendar for a 0-based month: the tail of the previous month,
 * the month itself, then the next month's first days up to whole weeks and at least five rows.
 */
export function monthGrid(year: number, month: number, now: Date): MonthGridCell[] {
  const todayKey = dateKey(now)
  const firstWeekday = new Date(year, month, 1).getDay() || 7
  const leading = firstWeekday - 1
  const days = daysInMonth(year, month)
  const total = Math.max(35, Math.ceil((leading + days) / 7) * 7)
  const cells: MonthGridCell[] = []
  // Day offsets relative to the 1st; the Date constructor rolls them into the neighbouring months.
  for (let offset = -leading; cells.length < total; offset++) {
    const date = new Date(year, month, 1 + offset)
    const dateStr = dateKey(date)
    cells.push({
      dateStr,
      dayNum: date.getDate(),
      isToday: dateStr === todayKey,
      isCurrentMonth: offset >= 0 && offset < days,
      dayType: dayTypeOf(date),
    })
  }
  return cells
}
