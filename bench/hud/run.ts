// The HUD's cost: the whole program's CPU with the pinned earnings card ticking against the
// same time with the HUD hidden, layouts per 100 ms tick, window commands while it ticks, and
// window commands while a reply streams into the bubble.
// Run from the checkout root: npx vite-node bench/hud/run.ts [seconds per phase, default 60]
import { cpuTicks, ticksPerSecond, tree } from '../processCpu'
import { setTimeout as sleep } from 'node:timers/promises'
import { startDesktop } from '../../e2e/desktop'
import { App } from '../../e2e/harness'
import { startModelServer } from '../../e2e/fixtures/model-server.mjs'

const seconds = Number(process.argv[2] ?? 60)

async function measure(app: App, secs: number) {
  const client = app.clients.get('pet-hud')!
  await client.Performance.enable({})
  const metric = async (name: string) => (await client.Performance.getMetrics()).metrics.find((m: { name: string }) => m.name === name)?.value ?? 0
  await app.evaluate('pet-hud', 'window.__benchCalls = {}; true')
  const layouts = await metric('LayoutCount')
  const pids = tree(app.proc.pid!)
  const before = cpuTicks(pids)
  await sleep(secs * 1000)
  const cpu = ((cpuTicks(tree(app.proc.pid!)) - before) / ticksPerSecond / secs) * 100
  return {
    cpu,
    layouts: (await metric('LayoutCount')) - layouts,
    calls: await app.evaluate<Record<string, number>>('pet-hud', 'window.__benchCalls'),
  }
}

const server = await startModelServer()
const desktop = await startDesktop()
// A working afternoon, so that the card's figures move every tick.
const app = await App.start({ desktop, env: { TZ: 'Asia/Shanghai', RUVO_E2E_NOW: String(Date.parse('2026-12-14T15:00:00+08:00')) } })
await app.invoke('settings', 'close_awakening_window')
await app.evaluate('settings', 'window.__ruvoTest.host.window.hide(); true')
// Count the window commands the HUD sends (the controller calls through this same client).
await app.evaluate('pet-hud', `(() => {
  const host = window.__ruvoTest.host
  const invoke = host.invoke.bind(host)
  window.__benchCalls = {}
  host.invoke = (name, args) => { window.__benchCalls[name] = (window.__benchCalls[name] ?? 0) + 1; return invoke(name, args) }
  return true
})()`)
await app.evaluate('settings', `(async () => {
  const s = window.__ruvoTest.LocalStore
  const cur = JSON.parse(s.get('ruvo.settings') ?? '{}')
  await s.setJson('ruvo.settings', { ...cur, monthlySalary: 18000,
    llm: { provider: 'ollama', baseUrl: ${JSON.stringify(server.base)}, model: 'numbered:200:40' } })
})()`)
await sleep(3000)

const hidden = await measure(app, seconds)
console.log(`HUD hidden: whole program ${hidden.cpu.toFixed(2)} % of one core over ${seconds} s`)

await app.evaluate('settings', `(async () => {
  const s = window.__ruvoTest.LocalStore
  const cur = JSON.parse(s.get('ruvo.settings'))
  await s.setJson('ruvo.settings', { ...cur, appearance: { ...cur.appearance, cardAlwaysShow: true } })
})()`)
await sleep(3000)
// How often the pinned card really changes: a hidden page's timers run about once a second.
const seen = await app.evaluate<{ visibility: string; changes: number }>('pet-hud', `new Promise((resolve) => {
  let changes = 0
  const el = document.querySelector('.money.big')
  const obs = new MutationObserver(() => changes++)
  obs.observe(el, { characterData: true, childList: true, subtree: true })
  setTimeout(() => { obs.disconnect(); resolve({ visibility: document.visibilityState, changes }) }, 5000)
})`)
console.log(`pinned card: page ${seen.visibility}, the month figure changed ${(seen.changes / 5).toFixed(1)} times per second`)
const pinned = await measure(app, seconds)
const ticks = seconds * 10
console.log(`HUD pinned, card ticking: whole program ${pinned.cpu.toFixed(2)} % of one core, ${(pinned.cpu - hidden.cpu).toFixed(2)} points above hidden (goal < 2)`)
console.log(`layouts: ${pinned.layouts} in ${ticks} ticks = ${(pinned.layouts / ticks).toFixed(2)} per tick (goal ≤ 1)`)
console.log(`window commands while pinned: sync_pet_hud_position ${pinned.calls.sync_pet_hud_position ?? 0}, show_pet_hud ${pinned.calls.show_pet_hud ?? 0} (goal 0)`)

await app.evaluate('pet-hud', `(async () => {
  window.__benchCalls = {}
  const hud = window.__ruvoTest.hud
  await hud.controller.openSecretary()
  hud.state.input = '你好，陪我聊聊天吧'
  await hud.controller.send()
  return true
})()`)
const calls = await app.evaluate<Record<string, number>>('pet-hud', 'window.__benchCalls')
const reply = await app.evaluate<string>('pet-hud', 'window.__ruvoTest.hud.state.speech.text')
console.log(`a 200-piece streamed reply (${reply.split(' ').length - 1} pieces shown): show_pet_hud ${calls.show_pet_hud ?? 0} (the box, the first bubble and the finished reply), sync_pet_hud_position ${calls.sync_pet_hud_position ?? 0}`)

await app.stop()
await desktop.stop()
await server.close()
