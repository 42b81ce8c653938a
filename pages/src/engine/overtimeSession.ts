/** One stretch of overtime, in epoch milliseconds; `end` is absent while it runs. */
export interface OvertimeSession {
  start: number
  end?: number
}

/**
 * Whether any session is still running (stored records may carry `null` rather than leave `end`
 * out). Looks from the newest end, where a running one is kept.
 */
export function hasOpenSession(sessions: readonly OvertimeSession[]): boolean {
  for (let i = sessions.length - 1; i >= 0; i--) {
    if (sessions[i].end == null) return true
  }
  return false
}
