// The job list's own cost, in the stand-in build against the platform's stand-in over loopback
// HTTPS with kept connections, once over HTTP/2 and once over HTTP/1.1:
//  1. a 9-item answer of about 30 KB: page invoke → answer in the page, minus a direct Node
//     client on its own kept connection, paired runs;
//  2. a 4 MiB answer in 64 KiB writes: answer in the page after the stand-in's last byte, and
//     the host process's peak RSS rise;
//  3. a 10 MB gzip body that inflates to 1 GiB: refused, peak RSS rise, and the stand-in's
//     close after the refusal reached the page;
//  4. 20 searches at once: all answered, and another window's command round trip meanwhile.
// Run from the checkout root after `make build`: npx vite-node bench/jobs/run.ts [runs, default 500]
import http2 from 'node:http2'
import https from 'node:https'
import { readFileSync, writeFileSync } from 'node:fs'
import { performance } from 'node:perf_hooks'
import { App } from '../../e2e/harness'
import { startCommandProbe } from '../commandProbe'
import { standinBinary, standinEnv } from '../../e2e/jobs-helpers'
import { startModelServer } from '../../e2e/fixtures/model-server.mjs'

const runs = Number(process.argv[2] ?? 500)
const server = await startModelServer()
const GiB = 1024 ** 3
process.stdout.write('making the gzip bomb… ')
const bomb = await server.jobs.prepareBomb(GiB)
console.log(`${(bomb.length / 1e6).toFixed(1)} MB inflating to 1 GiB`)
let app: App
let hostPid = 0

const pct = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]
}
const ms = (v: number) => `${v.toFixed(2)} ms`
const mb = (kb: number) => `${(kb / 1024).toFixed(1)} MB`

function status(field: string): number {
  const m = readFileSync(`/proc/${hostPid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'))
  return Number(m?.[1] ?? NaN)
}
/** Resets the peak RSS and returns the RSS now (kB). */
function resetPeak(): number {
  writeFileSync(`/proc/${hostPid}/clear_refs`, '5')
  return status('VmRSS')
}

type Outcome = { ok: boolean; text: string; length: number; ms: number; at: number }
function pageFetch(label: 'settings' | 'pet-hud', keyword: string, keep = false): Promise<Outcome> {
  return app.evaluate<Outcome>(
    label,
    `(async () => {
      const t0 = performance.now()
      try {
        const v = await window.__ruvoTest.host.invoke('fetch_remote_job_list', { page: 1, pageSize: 9, keyword: ${JSON.stringify(keyword)} })
        const t = performance.now()
        return { ok: true, text: ${keep} ? v : '', length: v.length, ms: t - t0, at: performance.timeOrigin + t }
      } catch (e) {
        const t = performance.now()
        return { ok: false, text: String(e.message ?? e), length: 0, ms: t - t0, at: performance.timeOrigin + t }
      }
    })()`,
  )
}

const session = http2.connect(`https://127.0.0.1:${server.h2Port}`, { ca: server.ca })
const agent = new https.Agent({ keepAlive: true, maxSockets: 1, ca: server.ca })
const headers = { 'content-type': 'application/json;charset=UTF-8', device: 'pc', subsite: 'cujiuye', version: '5.0.0' }
let protocol: 'h2' | 'h1' = 'h2'
/** The same request from a plain Node client on its own kept connection. */
function direct(keyword: string): Promise<number> {
  return new Promise((resolve, reject) => {
    const body = JSON.stringify({ page: 1, page_size: 9, keyword })
    const t0 = performance.now()
    if (protocol === 'h2') {
      const req = session.request({ ':method': 'POST', ':path': '/api/jobs/v1/list', ...headers })
      req.on('data', () => {})
      req.on('end', () => resolve(performance.now() - t0))
      req.on('error', reject)
      req.end(body)
    } else {
      const req = https.request({ host: '127.0.0.1', port: server.port, path: '/api/jobs/v1/list', method: 'POST', agent, headers }, (res) => {
        res.on('data', () => {})
        res.on('end', () => resolve(performance.now() - t0))
      })
      req.on('error', reject)
      req.end(body)
    }
  })
}

for (protocol of ['h2', 'h1'] as const) {
const env = standinEnv(server)
if (protocol === 'h1') env.RUVO_STANDIN_ORIGIN = `https://127.0.0.1:${server.port}`
app = await App.start({ binary: standinBinary, env })
await app.invoke('settings', 'close_awakening_window')
hostPid = app.proc.pid!
console.log(`— over ${protocol === 'h2' ? 'HTTP/2' : 'HTTP/1.1'}`)

// 1. A 30 KB page
const wide = '@wide:30000'
for (let i = 0; i < 30; i++) {
  await direct(wide)
  await pageFetch('settings', wide)
}
server.jobs.reset()
const directMs: number[] = []
const pageMs: number[] = []
let bytes = 0
for (let i = 0; i < runs; i++) {
  directMs.push(await direct(wide))
  const got = await pageFetch('settings', wide)
  if (!got.ok) throw new Error(got.text)
  bytes = got.length
  pageMs.push(got.ms)
  if (i % 100 === 99) server.jobs.reset() // the log keeps raw bodies
}
const overhead = pageMs.map((p, i) => p - directMs[i])
console.log(`a 9-item answer of ${bytes} characters, ${runs} runs each:`)
console.log(`  direct Node client (${protocol === 'h2' ? 'HTTP/2' : 'HTTP/1.1'}, kept connection): median ${ms(pct(directMs, 50))}, p99 ${ms(pct(directMs, 99))}`)
console.log(`  page invoke → answer in the page: median ${ms(pct(pageMs, 50))}, p99 ${ms(pct(pageMs, 99))}`)
console.log(`  overhead (paired): median ${ms(pct(overhead, 50))}, p99 ${ms(pct(overhead, 99))} (goal: median < 3 ms, p99 < 10 ms)`)

// 2. 4 MiB in 64 KiB writes
{
  server.jobs.reset()
  const base = resetPeak()
  const got = await pageFetch('settings', `@big:${4 * 1024 * 1024}`)
  const peak = status('VmHWM')
  const entry = server.jobs.log.at(-1)
  console.log(`a 4 MiB answer in 64 KiB writes: ${got.ok ? `answered, ${got.length} characters` : got.text}`)
  console.log(`  answer in the page ${ms(got.at - entry.closedAt)} after the stand-in's last byte (goal < 150 ms); whole call ${ms(got.ms)}`)
  console.log(`  host peak RSS rise ${mb(peak - base)} (goal < 48 MB)`)
}

// 3. The gzip bomb
{
  server.jobs.reset()
  await new Promise((r) => setTimeout(r, 500))
  const base = resetPeak()
  const got = await pageFetch('settings', `@gzip-bomb:${GiB}`)
  await new Promise((r) => setTimeout(r, 500))
  const peak = status('VmHWM')
  const entry = server.jobs.log[0]
  console.log(`a ${(bomb.length / 1e6).toFixed(1)} MB gzip body inflating to 1 GiB: ${got.ok ? 'ACCEPTED' : got.text}`)
  console.log(`  refused after ${ms(got.ms)}; the stand-in saw its stream close ${ms(entry.closedAt - got.at)} after the refusal reached the page ` +
    `(goal < 200 ms after crossing the cap); response completed: ${entry.completed}`)
  console.log(`  host peak RSS rise ${mb(peak - base)} (goal < 16 MB)`)
}

// 4. 20 searches at once, another window's command meanwhile
{
  server.jobs.reset()
  const probe = startCommandProbe(app)
  // Ten rounds, so that the other window gets enough calls in.
  const rounds: { ok: number; ms: number[] }[] = []
  for (let round = 0; round < 10; round++) {
    rounds.push(await app.evaluate<{ ok: number; ms: number[] }>(
      'settings',
      `(async () => {
        const h = window.__ruvoTest.host
        const one = async (i) => { const t = performance.now(); const v = await h.invoke('fetch_remote_job_list', { page: 1 + (i % 3), pageSize: 9, keyword: '@wide:30000' }); return [v.length > 0, performance.now() - t] }
        const r = await Promise.all(Array.from({ length: 20 }, (_, i) => one(i)))
        return { ok: r.filter(([ok]) => ok).length, ms: r.map(([, t]) => t) }
      })()`,
    ))
  }
  const rtt = await probe.stop()
  const slowest = rounds.map((r) => Math.max(...r.ms))
  console.log(`20 searches of about 30 KB at once, 10 rounds: ${rounds.map((r) => r.ok).join(', ')} of 20 answered; ` +
    `last answer of a round median ${ms(pct(slowest, 50))}, worst ${ms(Math.max(...slowest))}`)
  console.log(`  another window's command meanwhile (${rtt.length} calls): median ${ms(pct(rtt, 50))}, p99 ${ms(pct(rtt, 99))} (goal p99 < 10 ms)`)
}

await app.stop()
}
session.close()
agent.destroy()
await server.close()
