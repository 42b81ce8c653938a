// In the real program: the per-minute write of a three-year attendance ledger from the pet
// window, until every one of the four windows has applied it to its copy.
// Run from the checkout root after building: npx vite-node bench/attendance/program.ts [writes, default 40]
import { App, labels } from '../../e2e/harness'
import { ledgerBefore } from './fixtures'

process.env.TZ = 'Asia/Shanghai'
const WRITES = Number(process.argv[2] ?? 40)
const now = new Date(2026, 2, 31, 18, 40)
const ledger = ledgerBefore(now, Number(process.env.BENCH_DAYS ?? 3 * 365))
const today = '2026-03-31'

const app = await App.start({ env: { TZ: 'Asia/Shanghai' } })
try {
  // Each window notes when its copy of the ledger shows a given marker.
  for (const label of labels) {
    await app.evaluate(label, `(() => { const t = window.__ruvoTest; t.applied = {};
      t.LocalStore.subscribe('ruvo.attendance', (key, value) => {
        const m = /"lastActiveHM":"(\\d\\d:\\d\\d)","bench":(\\d+)/.exec(value ?? '');
        if (m) t.applied[m[2]] = performance.timeOrigin + performance.now() });
      return true })()`)
  }
  const text = (i: number) => JSON.stringify({
    ...ledger,
    [today]: { date: today, clockIn: '08:52', status: 'normal', source: 'auto', note: '系统自动记录完整出勤', updatedAt: now.getTime(), lastActiveHM: `18:${String(i % 60).padStart(2, '0')}`, bench: i },
  })
  console.log(`ledger of ${Object.keys(ledger).length + 1} records, ${(text(0).length / 1024).toFixed(0)} KiB; ${WRITES} writes from the pet window`)
  const spans: number[] = []
  const acks: number[] = []
  for (let i = 1; i <= WRITES; i++) {
    const value = text(i)
    const { start, acked } = await app.evaluate<{ start: number; acked: number }>('pet', `(async () => {
      const start = performance.timeOrigin + performance.now();
      await window.__ruvoTest.LocalStore.set('ruvo.attendance', ${JSON.stringify(value)});
      return { start, acked: performance.timeOrigin + performance.now() } })()`)
    let seen: number[] = []
    for (let tries = 0; tries < 200; tries++) {
      seen = await Promise.all(labels.map((l) => app.evaluate<number | null>(l, `window.__ruvoTest.applied[${i}] ?? null`))) as number[]
      if (seen.every((t) => t !== null)) break
      await new Promise((r) => setTimeout(r, 10))
    }
    if (seen.some((t) => t === null)) throw new Error(`write ${i} did not reach every window`)
    spans.push(Math.max(...seen) - start)
    acks.push(acked - start)
    await new Promise((r) => setTimeout(r, 100))
  }
  const med = (list: number[]) => [...list].sort((a, b) => a - b)[list.length >> 1]
  const p90 = (list: number[]) => [...list].sort((a, b) => a - b)[Math.floor(list.length * 0.9)]
  console.log(`write acknowledged: median ${med(acks).toFixed(1)} ms, p90 ${p90(acks).toFixed(1)} ms`)
  console.log(`applied in all four windows: median ${med(spans).toFixed(1)} ms, p90 ${p90(spans).toFixed(1)} ms (goal < 15 ms median: ${med(spans) < 15 ? 'met' : 'missed'})`)
} finally {
  await app.stop()
}
