// The model gateway's own cost, against the stand-in model service on the loopback:
//  1. first-token overhead: page invoke → first delta in the page, minus a direct Node client's
//     request → first "data:" line, with 20 ms of model think time, 200 runs each;
//  2. 20,000 numbered deltas, unthrottled and at 2,000 per second: deltas per second into the
//     page, none lost or reordered, and another window's command round trip meanwhile.
// Run from the checkout root after `make build`: npx vite-node bench/llm/run.ts [runs]
import http from 'node:http'
import { performance } from 'node:perf_hooks'
import { App } from '../../e2e/harness'
import { startCommandProbe } from '../commandProbe'
import { startModelServer } from '../../e2e/fixtures/model-server.mjs'

const runs = Number(process.argv[2] ?? 200)
const server = await startModelServer()
const app = await App.start()
await app.invoke('settings', 'close_awakening_window')

const pct = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]
}
const ms = (v: number) => `${v.toFixed(2)} ms`

/** A plain Node client: time from sending the request to the first "data:" line. */
function directFirstLine(model: string): Promise<number> {
  return new Promise((resolve, reject) => {
    const body = JSON.stringify({ model, stream: true, messages: [{ role: 'user', content: 'bench' }] })
    const started = performance.now()
    const req = http.request(`${server.base}/v1/chat/completions`, { method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: 'Bearer sk-bench' } }, (res) => {
      let seen = ''
      let done = false
      res.on('data', (d: Buffer) => {
        if (done) return
        seen += d.toString()
        if (/(^|\n)data:/.test(seen)) {
          done = true
          resolve(performance.now() - started)
        }
      })
      res.on('end', () => done || reject(new Error('no data line')))
    })
    req.on('error', reject)
    req.end(body)
  })
}

/** In the page: time from invoke to the first delta of this call. */
function pageFirstDelta(model: string, id: string): Promise<number> {
  return app.evaluate<number>(
    'pet-hud',
    `(async () => {
      const h = window.__ruvoTest.host
      let first = null
      const off = h.listen('ruvo:llm-delta', (p) => { if (p.requestId === ${JSON.stringify(id)} && first === null) first = performance.now() })
      const t0 = performance.now()
      await h.invoke('llm_stream', { requestId: ${JSON.stringify(id)}, baseUrl: ${JSON.stringify(server.base)}, apiKey: 'sk-bench', model: ${JSON.stringify(model)}, prompt: 'bench' })
      off()
      return first - t0
    })()`,
  )
}

// 1. First-token overhead
const think = 'numbered:1:0:20'
for (let i = 0; i < 20; i++) {
  await directFirstLine(think)
  await pageFirstDelta(think, `warm${i}`)
}
const direct: number[] = []
const page: number[] = []
for (let i = 0; i < runs; i++) {
  direct.push(await directFirstLine(think))
  page.push(await pageFirstDelta(think, `ft${i}`))
}
const overhead = page.map((p, i) => p - direct[i])
console.log(`first token with 20 ms think time, ${runs} runs each:`)
console.log(`  direct Node client → first data line: median ${ms(pct(direct, 50))}, p90 ${ms(pct(direct, 90))}`)
console.log(`  page invoke → first delta in the page: median ${ms(pct(page, 50))}, p90 ${ms(pct(page, 90))}`)
console.log(`  overhead (paired): median ${ms(pct(overhead, 50))}, p90 ${ms(pct(overhead, 90))} (goal: median < 5 ms)`)

// 2. Throughput, with another window's commands timed meanwhile
async function throughput(rate: number) {
  const count = 20_000
  const id = `tp${rate}`
  const probe = startCommandProbe(app)
  const result = await app.evaluate<{ total: number; span: number; events: number; numbers: number; inOrder: boolean; same: boolean }>(
    'pet-hud',
    `(async () => {
      const h = window.__ruvoTest.host
      let text = '', first = null, last = null, events = 0
      const off = h.listen('ruvo:llm-delta', (p) => { if (p.requestId !== ${JSON.stringify(id)}) return; const t = performance.now(); first ??= t; last = t; text += p.text; events++ })
      const t0 = performance.now()
      const reply = await h.invoke('llm_stream', { requestId: ${JSON.stringify(id)}, baseUrl: ${JSON.stringify(server.base)}, apiKey: '', model: 'numbered:${count}:${rate}', prompt: 'bench' })
      const total = performance.now() - t0
      off()
      const numbers = text.trim().split(' ').map(Number)
      const inOrder = numbers.length === ${count} && numbers.every((n, i) => n === i)
      return { total, span: last - first, events, numbers: numbers.length, inOrder, same: reply === text }
    })()`,
  )
  const rtt = await probe.stop()
  const label = rate === 0 ? 'unthrottled' : `at ${rate}/s`
  console.log(`20,000 numbered deltas ${label}:`)
  console.log(`  ${(result.numbers / (result.total / 1000)).toFixed(0)} deltas/s into the page over the whole call (${ms(result.total)}), ` +
    `${(result.numbers / (result.span / 1000)).toFixed(0)}/s between first and last (goal ≥ 2,000/s)`)
  console.log(`  ${result.numbers} received in ${result.events} events, in order: ${result.inOrder}, reply equals the deltas: ${result.same}`)
  console.log(`  another window's command meanwhile (${rtt.length} calls): median ${ms(pct(rtt, 50))}, p99 ${ms(pct(rtt, 99))} (goal p99 < 10 ms)`)
}
await throughput(0)
await throughput(2000)

await app.stop()
await server.close()
