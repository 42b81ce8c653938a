// The awakening sequence's cost: frame intervals and the run clock during a run, the program's
// CPU while it plays, after it closed, and with the control center's embedded panel shown and
// hidden. Goals: frame interval median ≤ 20 ms and p95 ≤ 34 ms; t within 0.5 s of 17.05 at
// 17.05 s of wall time; ≤ 50 % of one core during the run; 0 frames in the hidden page and
// < 1 % of one core after closing; the embedded panel ≤ 15 % shown and 0 frames hidden.
// Run from the checkout root: npx vite-node bench/awakening/run.ts [seconds per idle figure, default 10]
import { cpuTicks, ticksPerSecond, tree } from '../processCpu'
import { setTimeout as sleep } from 'node:timers/promises'
import { App } from '../../e2e/harness'

const idleSeconds = Number(process.argv[2] ?? 10)

/** CPU of the whole program (host and its browser processes) while `during` runs. */
async function cpuWhile(app: App, during: () => Promise<unknown>): Promise<number> {
  const before = cpuTicks(tree(app.proc.pid!))
  const start = Date.now()
  await during()
  const seconds = (Date.now() - start) / 1000
  return ((cpuTicks(tree(app.proc.pid!)) - before) / ticksPerSecond / seconds) * 100
}

const quantile = (xs: number[], q: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))] ?? NaN

const framesOf = (app: App, label: 'awakening' | 'settings', handle: string) =>
  app.evaluate<number>(label, `window.__ruvoTest.${handle}?.frames ?? -1`)

const app = await App.start()
try {
  // A fresh run, now that every page has loaded.
  await app.invoke('settings', 'replay_awakening_window')
  // The run's first frame is its wall-clock origin.
  while ((await app.evaluate<number>('awakening', 'window.__ruvoTest.awakening.frameTimes().length')) === 0) await sleep(20)

  let atWall: { t: number; wall: number } = { t: 0, wall: 0 }
  const runCpu = await cpuWhile(app, async () => {
    atWall = await app.evaluate<{ t: number; wall: number }>(
      'awakening',
      `new Promise((resolve) => {
        const h = window.__ruvoTest.awakening
        const first = h.frameTimes()[0]
        setTimeout(() => resolve({ t: h.t, wall: (performance.now() - first) / 1000 }), Math.max(0, 17050 - (performance.now() - first)))
      })`,
    )
  })
  const times = await app.evaluate<number[]>('awakening', 'window.__ruvoTest.awakening.frameTimes()')
  const intervals = times.slice(1).map((x, i) => x - times[i]).filter((_, i) => times[i + 1] - times[0] <= 17_050)
  console.log('during the run (awakening window shown, control center with its panel behind it):')
  console.log(`  frame interval: median ${quantile(intervals, 0.5).toFixed(1)} ms, p95 ${quantile(intervals, 0.95).toFixed(1)} ms, max ${Math.max(...intervals).toFixed(1)} ms (n=${intervals.length}; goal ≤ 20 / ≤ 34)`)
  console.log(`  t at ${atWall.wall.toFixed(2)} s of wall time: ${atWall.t.toFixed(2)} s (behind by ${(atWall.wall - atWall.t).toFixed(2)} s; goal ≤ 0.5)`)
  console.log(`  program CPU: ${runCpu.toFixed(1)} % of one core (goal ≤ 50)`)

  await app.evaluate('awakening', `document.querySelector('[data-awk="skip"]').click()`)
  await sleep(1500)
  // The panel's own run started with the control center and shares the page thread, so its
  // clock may still be short of the end: the idle figure is taken once its loop has rested.
  const restStart = Date.now()
  while ((await app.evaluate<number>('settings', 'window.__ruvoTest.awakeningPanel?.loops ?? 0')) > 0 && Date.now() - restStart < 120_000) await sleep(250)
  const panelT = await app.evaluate<number>('settings', 'window.__ruvoTest.awakeningPanel?.t ?? -1')
  const waited = (Date.now() - restStart) / 1000
  const closedBefore = await framesOf(app, 'awakening', 'awakening')
  const closedCpu = await cpuWhile(app, () => sleep(idleSeconds * 1000))
  const closedAfter = await framesOf(app, 'awakening', 'awakening')
  // The control center is in front now, on its start view with the embedded panel.
  const panelFrames = await framesOf(app, 'settings', 'awakeningPanel')
  console.log(`after closing (control center shown on its start view):`)
  console.log(`  waited ${waited.toFixed(1)} s more for the embedded panel's loop to rest (its t ${panelT.toFixed(2)} s)`)
  console.log(`  frames in the hidden awakening page over ${idleSeconds} s: ${closedAfter - closedBefore} (goal 0)`)
  console.log(`  program CPU with the embedded panel shown after its run: ${closedCpu.toFixed(1)} % of one core (goal ≤ 15; panel frames so far ${panelFrames})`)

  await app.evaluate('settings', 'window.__ruvoTest.host.window.hide()')
  await sleep(1000)
  const hiddenBefore = await framesOf(app, 'settings', 'awakeningPanel')
  const hiddenCpu = await cpuWhile(app, () => sleep(idleSeconds * 1000))
  const hiddenAfter = await framesOf(app, 'settings', 'awakeningPanel')
  console.log(`everything but the pet hidden:`)
  console.log(`  embedded panel frames over ${idleSeconds} s: ${hiddenAfter - hiddenBefore} (goal 0)`)
  console.log(`  program CPU: ${hiddenCpu.toFixed(2)} % of one core (idle goal < 1; the pet window still draws)`)
} finally {
  await app.stop()
}
