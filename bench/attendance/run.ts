// Attendance figures of the pages' own work: one tracker tick over three years of records, and
// the schedule page's month model with a year of records and 62 days × 10 sessions.
// Run from the checkout root: npx vite-node bench/attendance/run.ts
import { readAttendanceMap } from '../../pages/src/engine/attendance'
import { attendanceTick } from '../../pages/src/engine/attendanceTracker'
import { DEFAULT_SETTINGS } from '../../pages/src/settings/settingsDefaults'
import { FakeHost, installFakeStore } from '../../pages/src/host/testing'
import { LocalStoreClient } from '../../pages/src/store/localStore'
import { runAttendanceTick } from '../../pages/src/attendance/tracking'
import {
  attendanceMonthModel, dayOvertime, sessionList, todayPill,
} from '../../pages/src/control-center/attendance/attendanceModel'
import { ledgerBefore, sessionsBefore } from './fixtures'

process.env.TZ = 'Asia/Shanghai'

function goal(goalMs: number, median: number): string {
  return goalMs === Infinity ? '' : `; goal < ${goalMs} ms: ${median < goalMs ? 'met' : 'missed'}`
}

function measure(label: string, goalMs: number, callsPerRound: number, run: () => unknown): void {
  const rounds = 9
  for (let i = 0; i < callsPerRound; i++) run() // warm-up
  const perCall: number[] = []
  for (let round = 0; round < rounds; round++) {
    const t0 = process.hrtime.bigint()
    for (let i = 0; i < callsPerRound; i++) run()
    perCall.push(Number(process.hrtime.bigint() - t0) / 1e6 / callsPerRound)
  }
  perCall.sort((a, b) => a - b)
  const median = perCall[Math.floor(rounds / 2)]
  console.log(`${label}: median ${(median * 1000).toFixed(1)} µs, best ${(perCall[0] * 1000).toFixed(1)} µs per call`
    + ` (${rounds} rounds of ${callsPerRound}${goal(goalMs, median)})`)
}

const now = new Date(2026, 2, 31, 18, 40) // Tuesday 31 March 2026, after the end of the day
const settings = { ...DEFAULT_SETTINGS, monthlySalary: 21_750 }
const threeYears = ledgerBefore(now, 3 * 365)
const text = JSON.stringify(threeYears)
const oneYear = ledgerBefore(now, 365)
const sessions = sessionsBefore(now)
console.log(`node ${process.version}; ${Object.keys(threeYears).length} records over three years (${(text.length / 1024).toFixed(0)} KiB of JSON), `
  + `${Object.keys(oneYear).length} over one year, ${sessions.length} sessions`)

const schedule = { workStart: settings.workStart, workEnd: settings.workEnd, lunchEnd: settings.lunchEnd }
measure('tracker tick on the parsed ledger', 0.5, 2000, () =>
  attendanceTick({ schedule, now: now.getTime(), idleMs: 2000, map: threeYears, cleared: [] }))
// What a window really does per tick: read the stored text, tick, lay the change over the copy and write the text.
measure('cold: parse the ledger text, tick, write the text (no cache)', Infinity, 200, () => {
  const raw = JSON.parse(text) as Record<string, unknown>
  const map = readAttendanceMap(raw, settings.workStart, settings.workEnd)
  const changes = attendanceTick({ schedule, now: now.getTime(), idleMs: 2000, map, cleared: [] })
  return JSON.stringify({ ...raw, ...changes })
})

// The window's whole tick through its store copy (an in-memory host answering at once): the
// usual tick, whose ledger text is the one it read before and whose minute has not changed, and
// the once-a-minute tick that writes the ledger (JSON of the whole record map, the conditional
// write, the copy's update).
const host = new FakeHost()
installFakeStore(host, { 'ruvo.attendance': text })
const pet = host.client('pet')
const store = new LocalStoreClient(pet)
await store.init()
const today = now.getTime()
await runAttendanceTick(store, pet, settings, today, 2000)
async function measureAsync(label: string, goalMs: number, calls: number, run: (i: number) => Promise<unknown>) {
  const times: number[] = []
  for (let i = 0; i < calls; i++) {
    const t0 = process.hrtime.bigint()
    await run(i)
    times.push(Number(process.hrtime.bigint() - t0) / 1e6)
  }
  times.sort((a, b) => a - b)
  const median = times[calls >> 1]
  console.log(`${label}: median ${(median * 1000).toFixed(1)} µs, p90 ${(times[Math.floor(calls * 0.9)] * 1000).toFixed(1)} µs over ${calls}${goal(goalMs, median).replace(/^; /, ' (') + (goalMs === Infinity ? '' : ')')}`)
}
await measureAsync('idle tick in a window, nothing to write', 0.5, 500, () => runAttendanceTick(store, pet, settings, today + 1000, 2000))
await measureAsync('the minute\'s tick that writes (fake host copying 122 KiB as JSON each way; the program\'s figure is program.ts)', Infinity, 200, (i) =>
  runAttendanceTick(store, pet, settings, today + (i + 1) * 60_000, 2000))

measure('schedule page model (month grid, statistics, day overtime, session list, pill)', 5, 50, () => {
  const t = now.getTime()
  attendanceMonthModel(2026, 3, t, oneYear, sessions, settings)
  dayOvertime('2026-03-31', t, sessions, settings)
  sessionList(sessions, t, settings)
  todayPill(oneYear['2026-03-30'], settings.workStart, settings.workEnd)
})
