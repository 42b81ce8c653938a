// Local calendar dates. Dates are always built from their parts and stepped by calendar day:
// parsing "YYYY-MM-DD" with Date gives UTC midnight, and adding 86,400,000 ms drifts across
// any daylight-saving change.

function pad2(n: number): string {
  return n < 10 ? `0${n}` : String(n)
}

/** YYYY-MM-DD of a year, a 0-based month and a day of month. */
function dateKeyOf(year: number, month: number, day: number): string {
  return `${year}-${pad2(month + 1)}-${pad2(day)}`
}

/** The local date of a moment as YYYY-MM-DD; the key of every ledger. */
export function dateKey(date: Date): string {
  return dateKeyOf(date.getFullYear(), date.getMonth(), date.getDate())
}

/** Local midnight at the start of the moment's day. */
export function startOfLocalDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate())
}

/** Local midnight `days` calendar days after the moment's day. */
export function addLocalDays(date: Date, days: number): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days)
}

/** Number of days of a month (month 0-based). */
export function daysInMonth(year: number, month: number): number {
  return new Date(year, month + 1, 0).getDate()
}

/** Seconds since local midnight, with the milliseconds as a fraction. */
export function secondsOfDay(moment: Date): number {
  return moment.getHours() * 3600 + moment.getMinutes() * 60 + moment.getSeconds() + moment.getMilliseconds() / 1000
}
