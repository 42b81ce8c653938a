// Round-trip latency of a trivial command from a page, and the time to fan an event out to
// the four windows. Run from the checkout root: npx vite-node bench/bridge/run.ts
import { App, labels } from '../../e2e/harness'

const app = await App.start()
const calls = 10_000
const rt = await app.evaluate<number[]>(
  'settings',
  `(async () => { const h = window.__ruvoTest.host; const out = [];
     for (let i = 0; i < 200; i++) await h.invoke('get_data_dir');
     for (let i = 0; i < ${calls}; i++) { const t = performance.now(); await h.invoke('get_data_dir'); out.push(performance.now() - t) }
     return out })()`,
)
rt.sort((a, b) => a - b)
const pct = (p: number) => rt[Math.min(rt.length - 1, Math.floor((p / 100) * rt.length))]
console.log(`command round trip over ${calls} calls: median ${pct(50).toFixed(3)} ms, p99 ${pct(99).toFixed(3)} ms (goal < 0.5 / < 2 ms)`)

// Fan-out: the time from a page's emit until the last of the four windows has it.
for (const label of labels) {
  await app.evaluate(label, `window.__ruvoTest.fan = []; window.__ruvoTest.host.listen('bench-fan', () => window.__ruvoTest.fan.push(performance.timeOrigin + performance.now())); true`)
}
const rounds = 300
const spans: number[] = []
for (let i = 0; i < rounds; i++) {
  const sent = await app.evaluate<number>('pet', `(() => { const t = performance.timeOrigin + performance.now(); window.__ruvoTest.host.emit('bench-fan', ${i}); return t })()`)
  let last = 0
  for (const label of labels) {
    const got = await app.evaluate<number[]>(label, `new Promise(r => { const f = () => window.__ruvoTest.fan.length > ${i} ? r(window.__ruvoTest.fan) : setTimeout(f, 1); f() })`)
    last = Math.max(last, got[i])
  }
  spans.push(last - sent)
}
spans.sort((a, b) => a - b)
console.log(`event fan-out to four windows over ${rounds} events: median ${spans[rounds >> 1].toFixed(3)} ms, p99 ${spans[Math.floor(rounds * 0.99)].toFixed(3)} ms`)
await app.stop()
