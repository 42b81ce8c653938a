import { addLocalDays, dateKey } from './localDate'

export type DayType = 'workday' | 'restday' | 'holiday'

/** One year of the national holiday calendar, as sets of date keys. */
export interface HolidayCalendar {
  /** Statutory public holidays, paid at the holiday overtime rate. */
  readonly statutory: ReadonlySet<string>
  /** Every day off of the holiday periods: statutory days plus bridged weekends and swap days. */
  readonly off: ReadonlySet<string>
  /** Weekend days worked to make up for a bridge. */
  readonly makeup: ReadonlySet<string>
}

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

function expandRanges(year: number, ranges: readonly MonthDayRange[]): Set<string> {
  const keys = new Set<string>()
  for (const range of ranges) {
    const [from, to] = typeof range === 'string' ? [range, range] : range
    const last = monthDayOf(year, to).getTime()
    for (let day = monthDayOf(year, from); day.getTime() <= last; day = addLocalDays(day, 1)) {
      keys.add(dateKey(day))
    }
  }
  return keys
}

const CALENDARS: ReadonlyMap<number, HolidayCalendar> = new Map(
  Object.entries(HOLIDAY_TABLES).map(([year, table]) => {
    const y = Number(year)
    return [y, {
      statutory: expandRanges(y, table.statutory),
      off: expandRanges(y, table.off),
      makeup: expandRanges(y, table.makeup),
    }] as const
  }),
)

/** The built-in calendar of a year, if there is one. */
export function holidayCalendarOf(year: number): HolidayCalendar | undefined {
  return CALENDARS.get(year)
}

/** Monday to Friday. */
export function isWeekday(date: Date): boolean {
  const day = date.getDay()
  return day >= 1 && day <= 5
}

/**
 * Kind of day of a local date. A statutory day is a holiday although it is also a day off,
 * and a makeup day is a workday although it falls on a weekend; hence the order of the checks.
 */
export function dayTypeOf(date: Date): DayType {
  const calendar = CALENDARS.get(date.getFullYear())
  if (calendar) {
    const key = dateKey(date)
    if (calendar.statutory.has(key)) return 'holiday'
    if (calendar.makeup.has(key)) return 'workday'
    if (calendar.off.has(key)) return 'restday'
  }
  return isWeekday(date) ? 'workday' : 'restday'
}
