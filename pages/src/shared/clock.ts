// The pages' one clock. Everything that asks "what time is it" for the work day reads `now()`,
// so the end-to-end tests can stand the whole page at a chosen instant (a workday at 12:00:30)
// without touching the machine's clock. Only the test build of the host exposes the setter.
import { exposeTestHandle } from '../host'

let offsetMs = 0
let frozenAt: number | null = null

/** Epoch milliseconds as the pages should see them. */
export function now(): number {
  return frozenAt ?? Date.now() + offsetMs
}

/** The same instant as a `Date`. */
export function nowDate(): Date {
  return new Date(now())
}

/** What the end-to-end tests may do with the clock (exposed only under RUVO_E2E=1). */
export interface ClockControl {
  /** Stands the clock at `ms`; it keeps running from there unless `frozen`. */
  set(ms: number, frozen?: boolean): void
  /** Back to the machine's clock. */
  reset(): void
  now(): number
}

export const clockControl: ClockControl = {
  set(ms, frozen = false) {
    if (!Number.isFinite(ms)) throw new Error('clock: not a finite instant')
    if (frozen) {
      frozenAt = ms
      offsetMs = 0
    } else {
      frozenAt = null
      offsetMs = ms - Date.now()
    }
  },
  reset() {
    frozenAt = null
    offsetMs = 0
  },
  now,
}

interface E2eClockWindow {
  __RUVO_E2E__?: boolean
  /** Set by the host from RUVO_E2E_NOW: how far the test run's clock is ahead of the machine's. */
  __RUVO_E2E_CLOCK_OFFSET__?: number
}

const testWindow = globalThis as E2eClockWindow
if (testWindow.__RUVO_E2E__ === true && Number.isFinite(testWindow.__RUVO_E2E_CLOCK_OFFSET__)) {
  offsetMs = testWindow.__RUVO_E2E_CLOCK_OFFSET__ as number
}
exposeTestHandle('clock', clockControl)
