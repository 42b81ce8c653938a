// Store figures: loading 2,000 keys holding 20 MB at page start, acknowledged writes of 1 KB and
// 1 MB, and a 30 MB write while another window keeps calling the host.
// Run from the checkout root: npx vite-node bench/store/run.ts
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

// A 30 MB write from the control center while the pet window calls the host every 50 ms: the
// time to the acknowledgement, the pet's slowest round trip while the write was under way and
// in the seconds after it (when the other windows read the new value), and when the pet has it.
// Once as an ordinary key, which every window reads in parts, once as a cold key, which none does.
async function bigWrite(key: string, cold: boolean) {
  await app.evaluate('pet', `(() => { const t = window.__ruvoTest; t.polls = [];
    t.poller = setInterval(async () => { const s = performance.timeOrigin + performance.now();
      await t.host.invoke('get_data_dir'); t.polls.push([s, performance.timeOrigin + performance.now() - s]) }, 50);
    return true })()`)
  await new Promise((r) => setTimeout(r, 500))
  const big = await app.evaluate<{ start: number; acked: number }>(
    'settings',
    `(async () => { const v = 'x'.repeat(30 * 1024 * 1024); const start = performance.timeOrigin + performance.now();
       await window.__ruvoTest.LocalStore.set(${JSON.stringify(key)}, v);
       return { start, acked: performance.timeOrigin + performance.now() } })()`,
  )
  const seenByPet = cold
    ? null
    : await app.evaluate<number>(
        'pet',
        `new Promise(r => { const f = () => window.__ruvoTest.LocalStore.get(${JSON.stringify(key)})?.length === 30 * 1024 * 1024
           ? r(performance.timeOrigin + performance.now()) : setTimeout(f, 5); f() })`,
      )
  await new Promise((r) => setTimeout(r, 3000))
  const polls = await app.evaluate<[number, number][]>('pet', `(clearInterval(window.__ruvoTest.poller), window.__ruvoTest.polls)`)
  // A call that started before the acknowledgement counts for the write, even if it ended later.
  const during = polls.filter(([s]) => s >= big.start - 50 && s < big.acked).map(([, d]) => d)
  const after = polls.filter(([s]) => s >= big.acked).map(([, d]) => d)
  const worst = (list: number[]) => (list.length ? Math.max(...list).toFixed(1) : '–')
  const shown = seenByPet === null ? 'read by no other window' : `in the pet window ${(seenByPet - big.start).toFixed(0)} ms after the call`
  console.log(`30 MB write, ${cold ? 'cold' : 'ordinary'} key: acknowledged after ${(big.acked - big.start).toFixed(0)} ms (goal < 1000 ms); ${shown}`)
  console.log(`  pet round trips every 50 ms: worst ${worst(during)} ms over ${during.length} calls during the write (goal < 100 ms), worst ${worst(after)} ms over ${after.length} calls after it`)
}
await bigWrite('bench.big', false)
await bigWrite('ruvo.chat_log_v2.bench', true)
await app.stop()
