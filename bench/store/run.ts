// Store figures: loading 2,000 keys holding 20 MB at page start, and acknowledged writes of
// 1 KB and 1 MB. Run from the checkout root: npx vite-node bench/store/run.ts
import { App } from '../../e2e/harness'

const app = await App.start()
await app.evaluate(
  'settings',
  `(async () => { const h = window.__ruvoTest.host; const value = 'v'.repeat(10_485);
     for (let b = 0; b < 20; b++) {
       const changes = []; for (let i = 0; i < 100; i++) changes.push({ key: 'bench.' + (b * 100 + i), value });
       await h.invoke('store_apply', { changes }) }
     return true })()`,
)
// What a page does before it mounts: one snapshot of every key, parsed into its copy.
const loads = await app.evaluate<number[]>(
  'pet',
  `(async () => { const h = window.__ruvoTest.host; const out = [];
     for (let i = 0; i < 7; i++) { const t = performance.now();
       const snap = await h.fetchData('/__store/snapshot'); const m = new Map(Object.entries(snap.entries));
       if (m.size < 2000) throw new Error('short load ' + m.size); out.push(performance.now() - t) }
     return out })()`,
)
loads.sort((a, b) => a - b)
console.log(`load of 2,000 keys / ${(2000 * 10_485 / 1e6).toFixed(1)} MB: median ${loads[3].toFixed(1)} ms (min ${loads[0].toFixed(1)}, max ${loads[6].toFixed(1)}; goal < 150 ms)`)

for (const [label, size, n] of [['1 KB', 1024, 300], ['1 MB', 1024 * 1024, 30]] as const) {
  const times = await app.evaluate<number[]>(
    'settings',
    `(async () => { const s = window.__ruvoTest.LocalStore; const out = [];
       for (let i = 0; i < ${n}; i++) { const v = String(i % 10).repeat(${size}); const t = performance.now();
         await s.set('bench.write', v); out.push(performance.now() - t) }
       return out })()`,
  )
  times.sort((a, b) => a - b)
  console.log(`acknowledged ${label} write over ${n}: median ${times[n >> 1].toFixed(2)} ms, p90 ${times[Math.floor(n * 0.9)].toFixed(2)} ms`)
}
await app.stop()
