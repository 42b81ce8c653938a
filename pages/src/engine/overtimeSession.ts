/** One stretch of overtime, in epoch milliseconds; `end` is absent while it runs. */
export interface OvertimeSession {
  start: number
  end?: number
}

/** A running session; stored records may carry `null` rather than leave `end` out. */
export function isOpenSession(session: OvertimeSession): boolean {
  return session.end == null
}
