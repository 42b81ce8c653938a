// What the monitor threads cost: CPU of the three named threads over a stretch with the
// cursor at rest, and the requests each thread sends to the X server, plus the click-through
// changes asked of the pet window, while the cursor hovers over the pet and while it crosses a
// hit region's edge. Prints figures only.
// Run from the checkout root: npx vite-node bench/monitors/run.ts [rest seconds, default 60]
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { App } from '../../e2e/harness'

const restSeconds = Number(process.argv[2] ?? 60)
const hoverSeconds = 10
const threads = ['ruvo-activity', 'ruvo-input', 'ruvo-clickthru'] as const
type Thread = (typeof threads)[number]

/** CPU time in ns of each named thread (schedstat is in ns; stat's ticks are the fallback). */
function cpuNs(pid: number): Record<Thread, number> {
  const out = Object.fromEntries(threads.map((t) => [t, 0])) as Record<Thread, number>
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    const dir = `/proc/${pid}/task/${tid}`
    let name: string
    try {
      name = readFileSync(`${dir}/comm`, 'utf8').trim()
    } catch {
      continue
    }
    if (!(threads as readonly string[]).includes(name)) continue
    if (existsSync(`${dir}/schedstat`)) {
      out[name as Thread] += Number(readFileSync(`${dir}/schedstat`, 'utf8').split(' ')[0])
    } else {
      const fields = readFileSync(`${dir}/stat`, 'utf8').split(') ')[1].split(' ')
      out[name as Thread] += (Number(fields[11]) + Number(fields[12])) * 10_000_000 // USER_HZ 100
    }
  }
  return out
}

/** The counters the host writes once a second when RUVO_MONITOR_STATS names a file. */
function stats(file: string): Record<string, number> {
  const text = readFileSync(file, 'utf8')
  return Object.fromEntries(text.trim().split('\n').map((l) => l.split(' ')).map(([k, v]) => [k, Number(v)]))
}

async function freshStats(file: string): Promise<Record<string, number>> {
  // The host rewrites the file every second: wait for the next write so the figures are current.
  const before = readFileSync(file, 'utf8')
  const end = Date.now() + 3000
  while (Date.now() < end && readFileSync(file, 'utf8') === before) await sleep(20)
  return stats(file)
}

const work = mkdtempSync(join(tmpdir(), 'ruvo-bench-monitors-'))
const statsFile = join(work, 'stats')
const app = await App.start({ env: { RUVO_CLICKTHROUGH: '1', RUVO_MONITOR_STATS: statsFile } })
const pid = app.proc.pid!
try {
  const pet = app.geometry('pet')!
  // The pet page declares a region, so the click-through thread has a decision to make.
  await app.invoke('pet', 'p0_set_hit_regions', { rects: [{ x: 20, y: 20, w: 100, h: 100 }] })

  // --- cursor at rest, away from the pet
  app.xdotool('mousemove', '200', '200')
  await sleep(2000)
  let s0 = await freshStats(statsFile)
  let c0 = cpuNs(pid)
  let t0 = performance.now()
  await sleep(restSeconds * 1000)
  let s1 = await freshStats(statsFile)
  let c1 = cpuNs(pid)
  let secs = (performance.now() - t0) / 1000
  const line = (label: string, ns: number) =>
    `  ${label.padEnd(16)} ${((ns / 1e9 / secs) * 100).toFixed(4)} % of a core (${(ns / 1e6 / secs).toFixed(3)} ms CPU per s)`
  console.log(`cursor at rest, ${secs.toFixed(1)} s:`)
  let total = 0
  for (const t of threads) {
    total += c1[t] - c0[t]
    console.log(line(t, c1[t] - c0[t]))
  }
  console.log(line('all three', total))
  const rate = (key: string) => ((s1[key] - s0[key]) / secs).toFixed(2)
  console.log(`  X requests per s: activity ${rate('activity_x_requests')}, input ${rate('input_x_requests')}, click-through ${rate('clickthrough_x_requests')}`)
  console.log(`  click-through window calls per s: ${rate('clickthrough_window_calls')}`)

  // --- hovering over a region of the pet: small moves, the decision stays "catch"
  app.xdotool('mousemove', String(pet.x + 70), String(pet.y + 70))
  await sleep(500)
  s0 = await freshStats(statsFile)
  c0 = cpuNs(pid)
  t0 = performance.now()
  for (let i = 0; performance.now() - t0 < hoverSeconds * 1000; i++) {
    app.xdotool('mousemove', String(pet.x + 50 + (i % 40)), String(pet.y + 60 + (i % 7)))
    await sleep(50)
  }
  s1 = await freshStats(statsFile)
  c1 = cpuNs(pid)
  secs = (performance.now() - t0) / 1000
  console.log(`hovering over the pet's region, ${secs.toFixed(1)} s:`)
  console.log(`  click-through window calls per s: ${rate('clickthrough_window_calls')}`)
  console.log(`  X requests per s: click-through ${rate('clickthrough_x_requests')} (its polls: ${rate('clickthrough_rounds')} per s), input ${rate('input_x_requests')}`)
  console.log(line('all three', threads.reduce((sum, t) => sum + c1[t] - c0[t], 0)))

  // --- crossing the region's edge twice a second: one window call per crossing
  s0 = await freshStats(statsFile)
  t0 = performance.now()
  let crossings = 0
  for (let i = 0; performance.now() - t0 < hoverSeconds * 1000; i++) {
    const inside = i % 2 === 0
    app.xdotool('mousemove', String(pet.x + (inside ? 70 : 132)), String(pet.y + 70))
    crossings++
    await sleep(500)
  }
  s1 = await freshStats(statsFile)
  secs = (performance.now() - t0) / 1000
  console.log(`crossing a region's edge every 500 ms, ${secs.toFixed(1)} s:`)
  console.log(`  ${crossings} crossings, ${s1.clickthrough_window_calls - s0.clickthrough_window_calls} window calls (${rate('clickthrough_window_calls')} per s)`)
} finally {
  await app.stop()
  rmSync(work, { recursive: true, force: true })
}
