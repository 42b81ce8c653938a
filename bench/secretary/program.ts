// The chat page in the program, with long sessions stored:
//  1. opening a 5,000- and a 10,000-message session until its newest rows are painted, and how
//     many rows the DOM holds then;
//  2. sends with 10,000 stored: until the question is committed (the index change announced),
//     the HUD's command round trip meanwhile, and the pet's and the HUD's heap against an empty
//     history;
//  3. typing into the chat field while a reply streams 2,000 deltas a second: keydown until the
//     frame after it, and the page's long tasks.
// Prints figures; asserts nothing. Run from the checkout root after `make build`:
//   npx vite-node bench/secretary/program.ts [runs, default 10]
import { setTimeout as sleep } from 'node:timers/promises'
import type CDP from 'chrome-remote-interface'
import { App, waitUntil } from '../../e2e/harness'
import { startCommandProbe } from '../commandProbe'
import { startModelServer } from '../../e2e/fixtures/model-server.mjs'

const runs = Number(process.argv[2] ?? 10)
const pct = (xs: number[], p: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor((xs.length * p) / 100))]
const ms = (v: number) => `${v.toFixed(1)} ms`
const spread = (xs: number[]) => `median ${ms(pct(xs, 50))}, p95 ${ms(pct(xs, 95))}, max ${ms(Math.max(...xs))} (n=${xs.length})`

const server = await startModelServer()
const app = await App.start()
await app.invoke('settings', 'close_awakening_window')
await app.invoke('pet', 'open_settings')
await app.evaluate('settings', `window.__ruvoTest.controlCenter.openTab('secretary'); true`)
await waitUntil(async () => (await app.evaluate<boolean>('settings', `!!window.__ruvoTest.secretary && !!document.querySelector('[data-testid="sec-input"]')`)) === true, 'the chat page')
await sleep(2000)

/** A local model, written from another window as a restore would: the control center adopts it. */
async function useModel(model: string) {
  await app.evaluate(
    'pet',
    `(async () => {
      const s = window.__ruvoTest.LocalStore
      const cur = JSON.parse(s.get('ruvo.settings') ?? '{}')
      cur.llm = { provider: 'ollama', baseUrl: ${JSON.stringify(`${server.base}/v1`)}, model: ${JSON.stringify(model)} }
      await s.set('ruvo.settings', JSON.stringify(cur))
      return true
    })()`,
  )
  await waitUntil(async () => (await app.evaluate<string>('settings', `document.querySelector('[data-tour="sec-api-status"]')?.textContent.trim()`)) === model, `the page on ${model}`)
}

/** Pages of one origin may share a renderer, and then one heap: the figure is the isolate's. */
async function isolate(label: 'pet' | 'pet-hud' | 'settings'): Promise<string> {
  return ((await (app.clients.get(label) as CDP.Client).Runtime.getIsolateId()) as { id: string }).id
}

async function heapMb(label: 'pet' | 'pet-hud' | 'settings'): Promise<number> {
  const client = app.clients.get(label) as CDP.Client
  await client.HeapProfiler.collectGarbage()
  await sleep(200)
  await client.HeapProfiler.collectGarbage()
  return (await client.Runtime.getHeapUsage()).usedSize / 1024 / 1024
}

await useModel('stream')
const emptyHeap = { pet: await heapMb('pet'), hud: await heapMb('pet-hud'), cc: await heapMb('settings') }
const [isoPet, isoHud, isoCc] = [await isolate('pet'), await isolate('pet-hud'), await isolate('settings')]
console.log(`heaps: pet ${isoPet === isoCc ? 'shares' : 'does not share'} the control center's, HUD ${isoHud === isoCc ? 'shares' : 'does not share'} it`)

// Three sessions: a short one to switch from, 5,000 messages (about 10 MB) and 10,000.
const seeded = await app.evaluate<{ id: string; count: number; chars: number }[]>(
  'settings',
  `(async () => {
    const line = '领导在群里临时加了一个需求，要求今天下班前给出排期，我需要先确认范围再回复。'
    const make = (id, n) => ({
      id, title: id, createdAt: 1, updatedAt: 1, totalTurns: n,
      messages: Array.from({ length: n }, (_, i) => ({ id: id + '_' + i, role: i % 2 ? 'assistant' : 'user', content: '第' + i + '条：' + line.repeat(16 + (i % 5)), timestamp: 1 + i })),
    })
    const sessions = [make('short', 6), make('five', 5000), make('ten', 10000)]
    await window.__ruvoTest.secretary.replaceSessions(sessions)
    return sessions.map((s) => ({ id: s.id, count: s.messages.length, chars: s.messages.reduce((n, m) => n + m.content.length, 0) }))
  })()`,
)
await waitUntil(async () => (await app.evaluate<{ heads: unknown[] }>('settings', 'JSON.parse(JSON.stringify(window.__ruvoTest.secretary.state()))')).heads.length === 3, 'the seeded index')
for (const s of seeded) console.log(`seeded ${s.id}: ${s.count} messages, ${(s.chars * 3 / 1e6).toFixed(1)} MB as UTF-8`)

// 1. Open a session until its newest row is painted (a task after the frame that shows it).
async function openTimed(id: string, last: string): Promise<{ ms: number; domRows: number }> {
  return app.evaluate(
    'settings',
    `(async () => {
      const select = document.querySelector('[data-testid="sec-session-select"]')
      const t0 = performance.now()
      select.value = ${JSON.stringify(id)}
      select.dispatchEvent(new Event('change'))
      const want = ${JSON.stringify(last)}
      const list = document.querySelector('[data-testid="sec-list"]')
      for (;;) {
        const rows = [...list.querySelectorAll('[data-row]')]
        const row = rows.find((r) => r.textContent.includes(want))
        if (row) {
          const lr = list.getBoundingClientRect(), rr = row.getBoundingClientRect()
          if (rr.bottom > lr.top && rr.top < lr.bottom) break
        }
        await new Promise((r) => requestAnimationFrame(r))
      }
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r)))
      return { ms: performance.now() - t0, domRows: list.querySelectorAll('[data-row]').length }
    })()`,
  )
}
for (const s of seeded.filter((x) => x.id !== 'short')) {
  const times: number[] = []
  let rows = 0
  for (let r = 0; r < runs + 2; r++) {
    await openTimed('short', `第5条`)
    await sleep(300)
    const t = await openTimed(s.id, `第${s.count - 1}条`)
    if (r >= 2) times.push(t.ms)
    rows = Math.max(rows, t.domRows)
  }
  console.log(`open the ${s.count.toLocaleString('en')}-message session until its newest row is painted: ${spread(times)}; ${rows} DOM rows at most ` +
    `(goal < ${s.count === 5000 ? 200 : 300} ms median, < 100 rows)`)
}

// 2. Sends into the 10,000-message session, with the HUD calling the host every 5 ms meanwhile.
await openTimed('ten', `第9999条`)
// The HUD is hidden here and its timers throttled to one a second; the pet window's commands
// take the same event thread in the host.
const probe = startCommandProbe(app)
const sends = await app.evaluate<{ acked: number[]; whole: number[] }>(
  'settings',
  `(async () => {
    const sec = window.__ruvoTest.secretary, store = window.__ruvoTest.LocalStore
    const acked = [], whole = []
    for (let i = 0; i < ${Math.max(runs * 2, 20)}; i++) {
      let t0 = 0, seen = null
      const off = store.onColdChange((key) => { if (key === 'ruvo.chat_sessions_v2' && seen === null) seen = performance.now() })
      t0 = performance.now()
      await sec.send('压测第' + i + '问：这个排期怎么回？')
      whole.push(performance.now() - t0)
      off()
      acked.push(seen - t0)
      await new Promise((r) => setTimeout(r, 50))
    }
    return { acked, whole }
  })()`,
)
const hud = await probe.stop()
console.log(`send with 10,000 stored, until the question's index change is announced: ${spread(sends.acked)} (goal < 30 ms median)`)
console.log(`  whole send with the stand-in's short reply: ${spread(sends.whole)}`)
console.log(`  a host command from the pet window meanwhile (${hud.length} calls): median ${ms(pct(hud, 50))}, p99 ${ms(pct(hud, 99))}, max ${ms(Math.max(...hud))} (goal p99 < 10 ms)`)
const fullHeap = { pet: await heapMb('pet'), hud: await heapMb('pet-hud'), cc: await heapMb('settings') }
console.log(
  `heap, empty history → 15,006 stored and ${sends.whole.length} sends: pet ${emptyHeap.pet.toFixed(2)} → ${fullHeap.pet.toFixed(2)} MB (${(fullHeap.pet - emptyHeap.pet).toFixed(2)}), ` +
    `HUD ${emptyHeap.hud.toFixed(2)} → ${fullHeap.hud.toFixed(2)} MB (${(fullHeap.hud - emptyHeap.hud).toFixed(2)}), ` +
    `control center ${emptyHeap.cc.toFixed(2)} → ${fullHeap.cc.toFixed(2)} MB (${(fullHeap.cc - emptyHeap.cc).toFixed(2)}) (goal for pet and HUD within ±2 MB)`,
)

// 3. Typing while a reply streams 2,000 deltas a second (6,000 deltas: three seconds).
await useModel('numbered:6000:2000')
const cc = app.clients.get('settings') as CDP.Client
await app.evaluate(
  'settings',
  `(() => {
    const t = document.querySelector('[data-testid="sec-input"]')
    window.__typing = { lat: [], long: [] }
    t.addEventListener('keydown', (e) => {
      const at = e.timeStamp
      requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => window.__typing.lat.push(performance.now() - at); c.port2.postMessage(0) })
    })
    new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__typing.long.push(e.duration) }).observe({ entryTypes: ['longtask'] })
    t.focus()
    return true
  })()`,
)
async function typeFor(seconds: number): Promise<void> {
  const end = Date.now() + seconds * 1000
  for (let i = 0; Date.now() < end; i++) {
    const key = String.fromCharCode(97 + (i % 26))
    await cc.Input.dispatchKeyEvent({ type: 'keyDown', key, text: key, unmodifiedText: key })
    await cc.Input.dispatchKeyEvent({ type: 'keyUp', key })
    await sleep(40)
  }
}
const takeTyping = () => app.evaluate<{ lat: number[]; long: number[] }>('settings', `(() => { const t = window.__typing; window.__typing = { lat: [], long: [] }; return t })()`)

await typeFor(2)
const quiet = await takeTyping()
const streaming = app.evaluate<number>('settings', `(async () => { const t = performance.now(); await window.__ruvoTest.secretary.send('一口气说 6000 个数'); return performance.now() - t })()`)
await waitUntil(async () => /^0 1 2/.test((await app.evaluate<string>('settings', `document.querySelector('[data-testid="sec-pending"]')?.textContent.trim() ?? ''`)) ?? ''), 'the stream', 30_000)
await typeFor(2.5)
const typed = await takeTyping()
const took = await streaming
console.log(`typing at 25 keys/s without a stream: keydown → next frame ${spread(quiet.lat)}; long tasks ${quiet.long.length}`)
console.log(`typing into the field while 6,000 deltas stream at 2,000/s: keydown → next frame ${spread(typed.lat)} (goal p95 < 25 ms)`)
console.log(`  long tasks meanwhile: ${typed.long.length}, longest ${ms(Math.max(0, ...typed.long))} (goal: none over 50 ms); the reply took ${ms(took)}`)

await app.stop()
await server.close()
