// The control center's speed: `open_settings` until the page can take input, a switch between
// pages until it is painted, and the CPU of the whole program while the window is hidden.
// Run from the checkout root: npx vite-node bench/control-center/run.ts [idle seconds, default 30]
import { cpuTicks, ticksPerSecond, tree } from '../processCpu'
import { setTimeout as sleep } from 'node:timers/promises'
import { startDesktop } from '../../e2e/desktop'
import { App } from '../../e2e/harness'

const idleSeconds = Number(process.argv[2] ?? 30)

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
const fmt = (xs: number[]) => `median ${median(xs).toFixed(1)} ms, min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)} (n=${xs.length})`

async function cpuPercent(app: App, seconds: number): Promise<number> {
  const pids = tree(app.proc.pid!)
  const before = cpuTicks(pids)
  await sleep(seconds * 1000)
  return ((cpuTicks(tree(app.proc.pid!)) - before) / ticksPerSecond / seconds) * 100
}

/**
 * Main-thread time the control center's own page spends on script, style and layout per
 * second (the renderer process is shared by the four pages, so its CPU alone cannot tell).
 */
async function pageBusyMsPerSecond(app: App, seconds: number): Promise<number> {
  const client = app.clients.get('settings')!
  await client.Performance.enable({})
  const read = async () => {
    const { metrics } = await client.Performance.getMetrics()
    const get = (name: string) => metrics.find((m: { name: string }) => m.name === name)?.value ?? 0
    return get('ScriptDuration') + get('RecalcStyleDuration') + get('LayoutDuration')
  }
  const before = await read()
  await sleep(seconds * 1000)
  return ((await read()) - before) * 1000 / seconds
}

const desktop = await startDesktop()
const app = await App.start({ desktop })
await app.invoke('settings', 'close_awakening_window')
await sleep(3000)

// 1. open_settings until interactive: shown, then a frame painted and a task run after it.
const opens: number[] = []
for (let i = 0; i < 15; i++) {
  await app.evaluate('settings', `window.__ruvoTest.host.window.hide(); true`)
  await sleep(400)
  await app.evaluate(
    'settings',
    `window.__benchShown = new Promise(r => document.addEventListener('visibilitychange', function f() {
       if (document.visibilityState !== 'visible') return
       document.removeEventListener('visibilitychange', f)
       requestAnimationFrame(() => setTimeout(() => r(Date.now())))
     })); true`,
  )
  const asked = await app.evaluate<number>('pet', `(() => { const t = Date.now(); window.__ruvoTest.host.invoke('open_settings'); return t })()`)
  const ready = await app.evaluate<number>('settings', 'window.__benchShown')
  opens.push(ready - asked)
}
console.log(`open_settings to interactive: ${fmt(opens)} (goal < 300 ms)`)

// 2. Page switches until painted (the first frame after the new page is in the DOM).
const switchTimes = await app.evaluate<{ first: number[]; again: number[] }>(
  'settings',
  `(async () => {
    const cc = window.__ruvoTest.controlCenter
    async function go(id) {
      const t = performance.now()
      cc.openTab(id)
      const want = id || 'start'
      for (;;) {
        const scroll = document.querySelector('.cc__scroll')
        if (scroll?.dataset.page === want && scroll.innerText.trim().length > 10) break
        await new Promise(r => setTimeout(r, 0))
      }
      // The frame that shows it: a task queued from its animation frame runs after its paint.
      await new Promise(r => requestAnimationFrame(() => setTimeout(r)))
      return performance.now() - t
    }
    const ids = ['salary', 'skins', 'settings', 'schedule', 'career', 'todos', 'law', '']
    const first = []
    for (const id of ids) first.push(await go(id))
    const again = []
    for (let round = 0; round < 5; round++) for (const id of ids) again.push(await go(id))
    return { first, again }
  })()`,
)
console.log(`nav switch to painted, first visit: ${fmt(switchTimes.first)}`)
console.log(`nav switch to painted, later visits: ${fmt(switchTimes.again)} (goal < 50 ms median)`)

// 3. CPU with the control center shown on the salary page (its 100 ms figure runs), then hidden.
await app.evaluate('settings', `window.__ruvoTest.controlCenter.openTab('salary'); true`)
await sleep(2000)
console.log(`control center page, shown on the salary page: ${(await pageBusyMsPerSecond(app, idleSeconds)).toFixed(2)} ms of script, style and layout per second`)
console.log(`whole program, same time: ${(await cpuPercent(app, idleSeconds)).toFixed(2)} % of one core`)
await app.evaluate('settings', `window.__ruvoTest.host.window.hide(); true`)
await sleep(2000)
console.log(`control center page, hidden: ${(await pageBusyMsPerSecond(app, idleSeconds)).toFixed(2)} ms of script, style and layout per second`)
console.log(`whole program, same time: ${(await cpuPercent(app, idleSeconds)).toFixed(2)} % of one core (compare bench/footprint for the program without the control center's work)`)

await app.stop()
await desktop.stop()
