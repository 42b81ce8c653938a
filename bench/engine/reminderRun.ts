// Cost of one run of the pet window's once-a-second reminder check: the status snapshot, the
// catalogue and the look-ups in the fired map, with the 62 days of overtime sessions the ledger
// keeps (10 a day) and 70 days of fired ids. Prints figures only.
import { buildReminders, hasFired, markFired, type FiredReminders } from '../../pages/src/engine/reminders'
import type { OvertimeSession } from '../../pages/src/engine/overtimeSession'
import { computeWorkStatus } from '../../pages/src/engine/workStatus'
import { dateKey } from '../../pages/src/engine/localDate'
import { DEFAULT_SETTINGS } from '../../pages/src/settings/settingsDefaults'

process.env.TZ = 'Asia/Shanghai'

const GOAL_US = 150
const CALLS_PER_ROUND = 10_000
const ROUNDS = 7

function sessionsUntil(now: Date): OvertimeSession[] {
  const starts = [6 * 60, 7 * 60 + 30, 12 * 60 + 10, 18 * 60, 18 * 60 + 40, 19 * 60 + 20, 20 * 60, 20 * 60 + 40, 21 * 60 + 20, 23 * 60 + 30]
  const sessions: OvertimeSession[] = []
  for (let back = 61; back >= 0; back--) {
    for (const minute of starts) {
      const start = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back, 0, minute).getTime()
      if (start > now.getTime()) continue
      sessions.push({ start, end: start + 35 * 60_000 })
    }
  }
  sessions[sessions.length - 1] = { start: sessions[sessions.length - 1].start }
  return sessions
}

/** What 70 days of a busy user leave in the map: every day rule and ten stand-ups a day. */
function firedFor(now: Date): FiredReminders {
  let fired: FiredReminders = {}
  for (let back = 69; back >= 0; back--) {
    const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back, 12)
    const d = dateKey(day)
    const ids = ['lunch', 'offwork', 'ot-start', 'ot-1h', 'ot-3h', 'streak', ...Array.from({ length: 10 }, (_, k) => `stand:${k + 1}`)]
      .map((rule) => `${d}:${rule}`)
    ids.push(`${d.slice(0, 7)}:ot-30h`, `${d.slice(0, 7)}:ot-36h`)
    fired = markFired(fired, ids, day.getTime())
  }
  return fired
}

function measure(label: string, run: () => unknown): void {
  for (let i = 0; i < CALLS_PER_ROUND / 4; i++) run()
  const perCall: number[] = []
  for (let round = 0; round < ROUNDS; round++) {
    const t0 = process.hrtime.bigint()
    for (let i = 0; i < CALLS_PER_ROUND; i++) run()
    perCall.push(Number(process.hrtime.bigint() - t0) / 1000 / CALLS_PER_ROUND)
  }
  perCall.sort((a, b) => a - b)
  const median = perCall[Math.floor(ROUNDS / 2)]
  console.log(`${label}: median ${median.toFixed(2)} µs, best ${perCall[0].toFixed(2)} µs per run`
    + ` (${ROUNDS} rounds of ${CALLS_PER_ROUND}; goal < ${GOAL_US} µs: ${median < GOAL_US ? 'met' : 'missed'})`)
}

// Tuesday 31 March 2026 at 21:00, in an evening session: overtime rules, the streak and the
// month's totals are all evaluated.
const now = new Date(2026, 2, 31, 21, 0, 30)
const sessions = sessionsUntil(now)
const fired = firedFor(now)
const settings = structuredClone(DEFAULT_SETTINGS)
settings.monthlySalary = 21_750
settings.standUpMinutes = 45
settings.paydayOfMonth = 31
settings.social.pension.enabled = true
settings.tax.enabled = true

let due = 0
const run = () => {
  const status = computeWorkStatus(settings, sessions, now)
  const list = buildReminders(settings, sessions, status, now)
  for (const r of list) if (!hasFired(fired, r.id)) due++
  return list
}

console.log(`reminder run with ${sessions.length} sessions and ${Object.keys(fired).length} fired ids, now ${now.toString()} (node ${process.version})`)
console.log(`catalogue at that moment: ${run().map((r) => r.id).join(', ')}`)
measure('snapshot + catalogue + fired look-ups', run)
measure('catalogue + look-ups alone          ', (() => {
  const status = computeWorkStatus(settings, sessions, now)
  return () => buildReminders(settings, sessions, status, now).filter((r) => !hasFired(fired, r.id))
})())
void due
