// Cost of one status snapshot on the last day of a month, with the 62 days of overtime
// sessions the ledger keeps (10 a day). The pet window and the HUD recompute it up to ten
// times a second each. Prints figures only.
import { computeWorkStatus } from '../../pages/src/engine/workStatus'
import type { OvertimeSession } from '../../pages/src/engine/overtimeSession'
import { tickerSettings } from '../../pages/tests/engine/fixtures/tickerSettings'

process.env.TZ = 'Asia/Shanghai'

const GOAL_US = 50
const CALLS_PER_ROUND = 20_000
const ROUNDS = 7

/** Ten sessions a day for 62 days up to the moment; the last one still running. */
function sessionsUntil(now: Date): OvertimeSession[] {
  // Minutes of the day: early mornings, lunch breaks, evenings and one past midnight.
  const starts = [6 * 60, 7 * 60 + 30, 12 * 60 + 10, 18 * 60, 18 * 60 + 40, 19 * 60 + 20, 20 * 60, 20 * 60 + 40, 21 * 60 + 20, 23 * 60 + 30]
  const sessions: OvertimeSession[] = []
  for (let back = 61; back >= 0; back--) {
    for (const minute of starts) {
      const start = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back, 0, minute).getTime()
      if (start > now.getTime()) continue
      sessions.push({ start, end: start + 35 * 60_000 })
    }
  }
  // Stored open sessions have no `end` key at all, as they come out of the ledger's JSON.
  sessions[sessions.length - 1] = { start: sessions[sessions.length - 1].start }
  return sessions
}

function measure(label: string, run: () => unknown): void {
  for (let i = 0; i < CALLS_PER_ROUND; i++) run() // warm-up
  const perCall: number[] = []
  for (let round = 0; round < ROUNDS; round++) {
    const t0 = process.hrtime.bigint()
    for (let i = 0; i < CALLS_PER_ROUND; i++) run()
    perCall.push(Number(process.hrtime.bigint() - t0) / 1000 / CALLS_PER_ROUND)
  }
  perCall.sort((a, b) => a - b)
  const median = perCall[Math.floor(ROUNDS / 2)]
  console.log(`${label}: median ${median.toFixed(2)} µs, best ${perCall[0].toFixed(2)} µs per call`
    + ` (${ROUNDS} rounds of ${CALLS_PER_ROUND}; goal < ${GOAL_US} µs: ${median < GOAL_US ? 'met' : 'missed'})`)
}

const now = new Date(2026, 2, 31, 23, 50) // Tuesday 31 March 2026, late in an evening session
const sessions = sessionsUntil(now)
const hourly = tickerSettings((s) => {
  s.monthlySalary = 21_750
  s.social.pension.enabled = true
  s.social.medical.enabled = true
  s.social.housingFund.enabled = true
  s.tax.enabled = true
  s.displayCaliber = 'net'
})
const allDay = tickerSettings((s) => {
  Object.assign(s, hourly)
  s.payMode = 'allday'
})

console.log(`computeWorkStatus with ${sessions.length} sessions, now ${now.toString()} (node ${process.version})`)
measure('working hours, net caliber, tax on', () => computeWorkStatus(hourly, sessions, now))
measure('around the clock                  ', () => computeWorkStatus(allDay, sessions, now))
