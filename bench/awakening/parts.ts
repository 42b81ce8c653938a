// Where the awakening window's frame time goes: frames per second, CPU per thread of the
// program's processes and the share of the shared page thread spent outside scripts, with
// parts of the overlay switched off at run time one after the other (cumulative).
// Run from the checkout root: npx vite-node bench/awakening/parts.ts [seconds per case, default 4]
import { readFileSync, readdirSync } from 'node:fs'
import { setTimeout as sleep } from 'node:timers/promises'
import { App } from '../../e2e/harness'
import { tree } from '../processCpu'

function threads(pids: number[]): Map<string, number> {
  const m = new Map<string, number>()
  for (const pid of pids) {
    let pcomm = '?'
    try { pcomm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim() } catch { continue }
    let tasks: string[] = []
    try { tasks = readdirSync(`/proc/${pid}/task`) } catch { continue }
    for (const tid of tasks) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8')
        const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
        const k = `${pid === pids[0] ? 'host' : pcomm.replace('QtWebEngineProcess', 'web').slice(0, 6) + pid}/${comm}`
        m.set(k, (m.get(k) ?? 0) + Number(f[11]) + Number(f[12]))
      } catch {}
    }
  }
  return m
}
const withTimeout = <T>(p: Promise<T>, ms = 20000) => Promise.race([p, sleep(ms).then(() => { throw new Error('timeout') })])

const app = await App.start()
const secs = Number(process.argv[2] ?? 4)
const page = 'awakening'
const handle = 'awakening'
const client = app.clients.get('awakening')!
await client.send('Profiler.enable')
const ev = (l: any, e: string) => app.evaluate<any>(l, e)
console.log('settings viewable', app.isViewable('settings'), 'awakening', app.isViewable('awakening'))
async function measure(name: string) {
  await ev(page, `window.__ruvoTest.${handle}.seek(6)`)
  await sleep(1000)
  const a = threads(tree(app.proc.pid!))
  const f0 = await ev(page, `window.__ruvoTest.${handle}.frames`)
  await withTimeout(client.send('Profiler.start'))
  const t0 = Date.now()
  await sleep(secs * 1000)
  const f1 = await ev(page, `window.__ruvoTest.${handle}.frames`)
  const dt = (Date.now() - t0) / 1000
  const b = threads(tree(app.proc.pid!))
  const { profile } = (await withTimeout(client.send('Profiler.stop'))) as any
  const rows = [...b].map(([k, v]) => [k, (v - (a.get(k) ?? 0)) / dt] as const).filter(([, v]) => v >= 3).sort((x, y) => y[1] - x[1])
  const total = [...b].reduce((s, [k, v]) => s + v - (a.get(k) ?? 0), 0) / dt
  const byId = new Map<number, any>(profile.nodes.map((n: any) => [n.id, n]))
  const self = new Map<string, number>()
  profile.samples.forEach((id: number, i: number) => {
    const cf = byId.get(id).callFrame
    const k = cf.url ? 'js' : cf.functionName
    self.set(k, (self.get(k) ?? 0) + (profile.timeDeltas[i + 1] ?? 0))
  })
  const all = [...self.values()].reduce((x, y) => x + y, 0)
  console.log(`\n== ${name}: ${((f1 - f0) / dt).toFixed(1)} fps, total ${total.toFixed(0)} %`)
  console.log('   ' + rows.map(([k, v]) => `${k}=${v.toFixed(0)}`).join('  '))
  console.log('   main: ' + [...self].sort((x, y) => y[1] - x[1]).slice(0, 6).map(([k, v]) => `${k} ${(v / all * 100).toFixed(0)}%`).join(', '))
}
const style = (css: string) => `{const s=document.createElement('style');s.textContent=${JSON.stringify(css)};document.head.append(s)}`
const steps: [string, string, ('awakening' | 'settings')?][] = [
  ['everything on, control center shown behind', ''],
  ['control center hidden', 'window.__ruvoTest.host.window.hide()', 'settings'],
  ['panel not tilted', style('.awk__panel{transform:none!important}')],
  ['emblem rings and dot still', style('.awk__ring{transform:none!important}.awk__dot{opacity:1!important}')],
  ['back canvas 2 × 2 px', "{const c=document.querySelector('canvas');c.width=2;c.height=2}"],
  ['front canvas 2 × 2 px too', "{const c=document.querySelectorAll('canvas')[1];c.width=2;c.height=2}"],
  ['panel hidden too', "document.querySelector('.awk__panel').style.visibility='hidden'"],
  ['aura hidden too', "document.querySelector('.awk__aura').style.display='none'"],
]
try {
  for (const [n, s, l] of steps) {
    if (s) await ev(l ?? page, s)
    await measure(n)
  }
} finally {
  await app.stop()
}
