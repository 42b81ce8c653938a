// The lock's cost in the real control-center page: one passcode check (100,000 rounds of
// PBKDF2-HMAC-SHA-256 through the page's WebCrypto) on the lock screen, and the longest
// main-thread task while a tour step re-measures its target for 650 ms after a step change.
//
// The checks run where a user meets them: the awakening window closed, the control center shown
// and locked. The hash itself runs off the main thread; its answer waits for the page's main
// thread, so the figures also print how busy that thread and the machine were meanwhile.
// Run from the checkout root: npx vite-node bench/lock/run.ts [runs, default 20]
import { readFileSync } from 'node:fs'
import { setTimeout as sleep } from 'node:timers/promises'
import { webcrypto } from 'node:crypto'
import { App } from '../../e2e/harness'
import { focusControlCenter } from '../../e2e/lock-helpers'
import { cpuTicks, ticksPerSecond, tree } from '../processCpu'

const runs = Number(process.argv[2] ?? 20)

const pct = (xs: number[], p: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor((xs.length - 1) * p))]
const fmt = (xs: number[]) =>
  `median ${pct(xs, 0.5).toFixed(1)} ms, p95 ${pct(xs, 0.95).toFixed(1)} ms, min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)} (n=${xs.length})`

/** Busy and total ticks of the whole machine, all cores. */
function machineTicks(): { busy: number; all: number } {
  const f = readFileSync('/proc/stat', 'utf8').split('\n')[0].trim().split(/\s+/).slice(1).map(Number)
  const all = f.reduce((a, b) => a + b, 0)
  return { busy: all - f[3] - f[4], all }
}

/** The same hash in this process, for the floor a check cannot go under on this machine. */
async function nodeHashMs(): Promise<number> {
  const salt = webcrypto.getRandomValues(new Uint8Array(16))
  const t = performance.now()
  const key = await webcrypto.subtle.importKey('raw', new TextEncoder().encode('2468'), 'PBKDF2', false, ['deriveBits'])
  await webcrypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations: 100_000 }, key, 256)
  return performance.now() - t
}

async function series(app: App, where: string, runs: number): Promise<void> {
  // One warm-up check, then the measured ones.
  await app.evaluate('settings', `window.__ruvoTest.lock.verify('2468')`)
  const pids = tree(app.proc.pid!)
  const m0 = machineTicks()
  const p0 = cpuTicks(pids)
  const t0 = Date.now()
  const pageFrom = await app.evaluate<number>('settings', 'performance.now()')
  const verify: number[] = []
  for (let i = 0; i < runs; i++) {
    const { ms, ok } = await app.evaluate<{ ms: number; ok: boolean }>(
      'settings',
      `(async () => { const t = performance.now(); const ok = await window.__ruvoTest.lock.verify(${i % 2 ? "'2468'" : "'1357'"}); return { ms: performance.now() - t, ok } })()`,
    )
    if (ok !== (i % 2 === 1)) throw new Error('verification gave the wrong answer')
    verify.push(ms)
  }
  const seconds = (Date.now() - t0) / 1000
  const m1 = machineTicks()
  const program = (cpuTicks(pids) - p0) / ticksPerSecond / seconds
  const blocked = await app.evaluate<number>('settings', `window.__longTasks.filter((t) => t.start >= ${pageFrom}).reduce((s, t) => s + t.ms, 0)`)
  console.log(`verifyPasscode ${where} (goal median ≤ 150 ms, p95 ≤ 300 ms): ${fmt(verify)}`)
  console.log(
    `  meanwhile: the program used ${(program * 100).toFixed(0)} % of one core, the machine ${(((m1.busy - m0.busy) / (m1.all - m0.all)) * 100).toFixed(0)} % of all cores; ` +
      `long tasks held the control center's main thread ${((blocked / 1000 / seconds) * 100).toFixed(0)} % of the time`,
  )
}

async function main() {
  const app = await App.start()
  try {
    await app.evaluate('settings', `window.__ruvoTest.lock.setPasscode('2468', 10, false).then(() => true)`)
    await focusControlCenter(app)
    await app.evaluate(
      'settings',
      `(() => { window.__longTasks = []; new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__longTasks.push({ start: e.startTime, ms: e.duration }) }).observe({ entryTypes: ['longtask'] }); return true })()`,
    )
    // Start-up work (the page's own first renders, the start view's awakening run) settles first:
    // wait for two quiet seconds on the control center's main thread, at most 30 s.
    const settleFrom = Date.now()
    while (Date.now() - settleFrom < 30_000) {
      await sleep(500)
      const quiet = await app.evaluate<boolean>('settings', `!window.__longTasks.some((t) => t.start > performance.now() - 2000)`)
      if (quiet && Date.now() - settleFrom > 2000) break
    }
    console.log(`start-up settled after ${((Date.now() - settleFrom) / 1000).toFixed(1)} s`)

    await app.evaluate('settings', `window.__ruvoTest.lock.lockNow()`)
    if (!(await app.evaluate<boolean>('settings', `!!document.querySelector('[data-testid="lock-screen"]')`))) throw new Error('the lock screen did not show')
    await sleep(1000)

    const floor: number[] = []
    for (let i = 0; i < 5; i++) floor.push(await nodeHashMs())

    await series(app, 'on the lock screen', runs)
    console.log(`  the same hash in Node on this machine: ${fmt(floor)}`)

    // Unlocked by typing into the lock screen's own form.
    await app.evaluate(
      'settings',
      `(() => { const f = document.querySelector('[data-testid="lock-field"]'); f.value = '2468'; f.dispatchEvent(new Event('input')); f.form.requestSubmit(); return true })()`,
    )
    const unlockFrom = Date.now()
    while (await app.evaluate<boolean>('settings', `!!document.querySelector('[data-testid="lock-screen"]')`)) {
      if (Date.now() - unlockFrom > 10_000) throw new Error('the lock screen did not let go')
      await sleep(100)
    }
    // The security dialog checks the current passcode with the control center unlocked, over
    // whatever page is open: here the start view.
    await sleep(1000)
    await series(app, 'unlocked, over the start view (the security dialog\'s check)', runs)

    // Long tasks during each step change of the general tour, over its 650 ms re-measure.
    await app.evaluate('settings', `window.__ruvoTest.tours.start('global', true)`)
    await sleep(1500)
    const longest: number[] = []
    for (let step = 1; step < 8; step++) {
      const t = await app.evaluate<number>('settings', `(() => { const t = performance.now(); window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight' })); return t })()`)
      await sleep(900)
      const tasks = await app.evaluate<{ start: number; ms: number }[]>('settings', `window.__longTasks.filter((x) => x.start >= ${t} && x.start <= ${t} + 650)`)
      const worst = tasks.reduce((m, x) => Math.max(m, x.ms), 0)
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
