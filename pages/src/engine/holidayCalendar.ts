import { addLocalDays } from './localDate'

export type DayType = 'workday' | 'restday' | 'holiday'

/** "MM-DD" of the first and last day, inclusive; a single day is written as one text. */
type MonthDayRange = string | readonly [string, string]

interface HolidayYearTable {
  readonly statutory: readonly MonthDayRange[]
  readonly off: readonly MonthDayRange[]
  readonly makeup: readonly string[]
}

// The published calendars. Later years fall back to the weekday rule until they are added here.
const HOLIDAY_TABLES: Readonly<Record<number, HolidayYearTable>> = {
  2026: {
    statutory: ['01-01', ['02-16', '02-19'], '04-05', ['05-01', '05-02'], '06-19', '09-25', ['10-01', '10-03']],
    off: [
      ['01-01', '01-03'], ['02-15', '02-23'], ['04-04', '04-06'], ['05-01', '05-05'],
      ['06-19', '06-21'], ['09-25', '09-27'], ['10-01', '10-07'],
    ],
    makeup: ['01-04', '02-14', '02-28', '05-09', '09-20', '10-10'],
  },
  2027: {
    statutory: ['01-01', ['02-05', '02-08'], '04-05', ['05-01', '05-02'], '06-09', '09-15', ['10-01', '10-03']],
    off: [
      ['01-01', '01-03'], ['02-05', '02-13'], ['04-03', '04-05'], ['05-01', '05-05'],
      '06-09', '09-15', ['10-01', '10-07'],
    ],
    makeup: ['01-31', '02-14', '05-08', '09-26', '10-09'],
  },
}

function monthDayOf(year: number, monthDay: string): Date {
  const [month, day] = monthDay.split('-').map(Number)
  return new Date(year, month - 1, day)
}

/** A local date as one number, YYYYMMDD: the status snapshot looks up every day of the month. */
function dayNumber(year: number, month: number, day: number): number {
  return year * 10_000 + (month + 1) * 100 + day
}

function markRanges(marks: Map<number, DayType>, year: number, ranges: readonly MonthDayRange[], type: DayType): void {
  for (const range of ranges) {
    const [from, to] = typeof range === 'string' ? [range, range] : range
    const last = monthDayOf(year, to).getTime()
    for (let day = monthDayOf(year, from); day.getTime() <= last; day = addLocalDays(day, 1)) {
      marks.set(dayNumber(day.getFullYear(), day.getMonth(), day.getDate()), type)
    }
  }
}

// Days the calendar decides, whatever their weekday. Marked from the weakest rule to the
// strongest, so a statutory day (also a day off) ends up a holiday and a makeup day a workday.
const CALENDAR_DAYS: ReadonlyMap<number, DayType> = (() => {
  const marks = new Map<number, DayType>()
  for (const [year, table] of Object.entries(HOLIDAY_TABLES)) {
    const y = Number(year)
    markRanges(marks, y, table.off, 'restday')
    markRanges(marks, y, table.makeup, 'workday')
    markRanges(marks, y, table.statutory, 'holiday')
  }
  return marks
})()

/** Monday to Friday. */
export function isWeekday(date: Date): boolean {
  const day = date.getDay()
  return day >= 1 && day <= 5
}

/**
 * Kind of day of a local date given by its parts (month 0-based, weekday 0 = Sunday), for
 * callers that walk a month without building a Date for each day.
 */
export function dayTypeOfParts(year: number, month: number, day: number, weekday: number): DayType {
  return CALENDAR_DAYS.get(dayNumber(year, month, day)) ?? (weekday === 0 || weekday === 6 ? 'restday' : 'workday')
}

/** Kind of day of a local date: the holiday calendar first, then the weekday. */
export function dayTypeOf(date: Date): DayType {
  return dayTypeOfParts(date.getFullYear(), date.getMonth(), date.getDate(), date.getDay())
}
