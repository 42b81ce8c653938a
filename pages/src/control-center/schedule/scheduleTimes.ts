// The four times of the working day are saved together: none until every one is a time and
// they are in order, so the record never holds a schedule the engine refuses.
import { CLOCK_MESSAGE, parseClockInput } from '../fieldRules'
import { TIME_ORDER_MESSAGE } from '../../settings/settings'
import { parseClock } from '../../settings/settings'

export const TIME_FIELDS = ['workStart', 'lunchStart', 'lunchEnd', 'workEnd'] as const
export type TimeField = (typeof TIME_FIELDS)[number]
export type TimeTexts = Record<TimeField, string>

export interface TimeCheck {
  /** Per field: its own message (not a time). */
  fields: Partial<Record<TimeField, string>>
  /** The order message when every field is a time but they are out of order. */
  order: string | null
  /** The times to save, when all is well. */
  values: TimeTexts | null
}

export function checkTimes(texts: TimeTexts): TimeCheck {
  const fields: Partial<Record<TimeField, string>> = {}
  const values = {} as TimeTexts
  for (const field of TIME_FIELDS) {
    const parsed = parseClockInput(texts[field])
    if (parsed === null) fields[field] = CLOCK_MESSAGE
    else values[field] = parsed
  }
  if (Object.keys(fields).length > 0) return { fields, order: null, values: null }
  const [a, b, c, d] = TIME_FIELDS.map((f) => parseClock(values[f]))
  if (!(a < b && b <= c && c < d)) return { fields, order: TIME_ORDER_MESSAGE, values: null }
  return { fields, order: null, values }
}
