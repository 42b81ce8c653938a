// The lock's cost in the real control-center page: one passcode check (100,000 rounds of
// PBKDF2-HMAC-SHA-256 through the page's WebCrypto), and the longest main-thread task while a
// tour step re-measures its target for 650 ms after a step change.
// Run from the checkout root: npx vite-node bench/lock/run.ts [runs, default 20]
import { setTimeout as sleep } from 'node:timers/promises'
import { App } from '../../e2e/harness'

const runs = Number(process.argv[2] ?? 20)

const pct = (xs: number[], p: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor((xs.length - 1) * p))]
const fmt = (xs: number[]) =>
  `median ${pct(xs, 0.5).toFixed(1)} ms, p95 ${pct(xs, 0.95).toFixed(1)} ms, min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)} (n=${xs.length})`

async function main() {
  const app = await App.start()
  try {
    await app.evaluate('settings', `window.__ruvoTest.lock.setPasscode('2468', 10, false).then(() => true)`)
    // One warm-up check, then the measured ones.
    await app.evaluate('settings', `window.__ruvoTest.lock.verify('2468')`)
    const verify: number[] = []
    for (let i = 0; i < runs; i++) {
      const { ms, ok } = await app.evaluate<{ ms: number; ok: boolean }>(
        'settings',
        `(async () => { const t = performance.now(); const ok = await window.__ruvoTest.lock.verify(${i % 2 ? "'2468'" : "'1357'"}); return { ms: performance.now() - t, ok } })()`,
      )
      if (ok !== (i % 2 === 1)) throw new Error('verification gave the wrong answer')
      verify.push(ms)
    }
    console.log(`verifyPasscode in the control center (goal median ≤ 150 ms, p95 ≤ 300 ms): ${fmt(verify)}`)

    // Long tasks during each step change of the general tour, over its 650 ms re-measure.
    await app.evaluate(
      'settings',
      `(() => { window.__longTasks = []; new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__longTasks.push({ start: e.startTime, ms: e.duration }) }).observe({ entryTypes: ['longtask'] }); return true })()`,
    )
    await app.evaluate('settings', `window.__ruvoTest.tours.start('global', true)`)
    await sleep(1500)
    const longest: number[] = []
    for (let step = 1; step < 8; step++) {
      const t0 = await app.evaluate<number>('settings', `(() => { window.__ruvoTest.tours.start; const t = performance.now(); window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight' })); return t })()`)
      await sleep(900)
      const tasks = await app.evaluate<{ start: number; ms: number }[]>('settings', `window.__longTasks.filter((t) => t.start >= ${t0} && t.start <= ${t0} + 650)`)
      const worst = tasks.reduce((m, t) => Math.max(m, t.ms), 0)
      longest.push(worst)
      console.log(`  step ${step} → ${step + 1}: ${tasks.length} task(s) over 50 ms, longest ${worst.toFixed(1)} ms`)
    }
    console.log(`tour step change, longest main-thread task in the 650 ms re-measure (goal: none over 50 ms): worst ${Math.max(...longest).toFixed(1)} ms over ${longest.length} changes (0 = no task over 50 ms)`)
  } finally {
    await app.stop()
  }
}

void main().catch((e) => {
  console.error(e)
  process.exit(1)
})
