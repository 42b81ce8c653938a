// The pet's frame pipeline taken apart in the real program: parts switched on and off at run
// time over DevTools, CPU of the whole process tree per case (and per process: the program,
// then the web engine's processes). Shows where a frame's cost goes: an animation-frame loop
// that draws nothing, a canvas changing 30 times a second whatever its size, the same drawn
// through an OffscreenCanvas, the pet at fixed rates, without its badge.
// Run from the checkout root: npx vite-node bench/pet/parts.ts [seconds per case, default 12] [case,case,...]
// (PET_CHROMIUM_FLAGS=... adds engine switches for the run)
import { readFileSync } from 'node:fs'
import { cpuTicks, ticksPerSecond, tree } from '../processCpu'
import { setTimeout as sleep } from 'node:timers/promises'
import { startDesktop } from '../../e2e/desktop'
import { App, waitUntil } from '../../e2e/harness'

const seconds = Number(process.argv[2] ?? 12)
const only = process.argv[3] ? process.argv[3].split(',') : null

const P = 'window.__ruvoTest.pet'
/** A canvas of `side` device px added to the page, changed 30 times a second by a timer or by animation frames. */
function canvasCase(side: number, opts: { offscreen?: boolean; raf?: boolean; willChange?: boolean } = {}): [string, string] {
  const css = `position:absolute;left:0;top:0;width:${side / 2}px;height:${side / 2}px${opts.willChange ? ';will-change:transform' : ''}`
  const ctx = opts.offscreen ? `c.transferControlToOffscreen().getContext('2d')` : `c.getContext('2d')`
  const draw = `x.clearRect(0,0,${side},${side});x.fillStyle='rgba(1,1,1,0.02)';x.fillRect(0,0,${side}-(k++%2),${side})`
  const loop = opts.raf
    ? `let last=0;const f=(t)=>{if(!window.__exp)return;if(t-last>29){last=t;${draw}};requestAnimationFrame(f)};requestAnimationFrame(f)`
    : `window.__expT=setInterval(()=>{${draw}},33)`
  return [
    `${P}.setPaused(true);window.__exp=true;const c=document.createElement('canvas');c.id='exp';c.width=${side};c.height=${side};c.style.cssText='${css}';document.body.appendChild(c);const x=${ctx};let k=0;${loop}`,
    `${P}.setPaused(false);window.__exp=false;clearInterval(window.__expT);document.getElementById('exp')?.remove()`,
  ]
}
const badge = (v: string) => `document.querySelectorAll('.badge').forEach(e=>e.style.display='${v}')`
const cases: Record<string, [string, string]> = {
  pet: ['', ''],
  'pet-30fps': [`${P}.setFrameRate(30)`, `${P}.setFrameRate(0)`],
  'pet-15fps': [`${P}.setFrameRate(15)`, `${P}.setFrameRate(0)`],
  'pet-no-badge': [badge('none'), badge('')],
  paused: [`${P}.setPaused(true)`, `${P}.setPaused(false)`],
  'paused+empty-raf-loop': [
    `${P}.setPaused(true);window.__exp=true;const f=()=>{if(window.__exp)requestAnimationFrame(f)};requestAnimationFrame(f)`,
    `${P}.setPaused(false);window.__exp=false`,
  ],
  'canvas-8px-timer': canvasCase(8),
  'canvas-280px-timer': canvasCase(280),
  'canvas-8px-timer-will-change': canvasCase(8, { willChange: true }),
  'offscreen-8px-timer': canvasCase(8, { offscreen: true }),
  'canvas-8px-raf': canvasCase(8, { raf: true }),
  'offscreen-8px-raf': canvasCase(8, { offscreen: true, raf: true }),
}

const desktop = await startDesktop()
const day = (h: number, m: number) => new Date(2026, 11, 14, h, m).getTime()
// Extra engine switches to try, e.g. PET_CHROMIUM_FLAGS=--enable-low-end-device-mode (the host adds its own).
const flags = process.env.PET_CHROMIUM_FLAGS
const app = await App.start({ desktop, env: { RUVO_E2E_NOW: String(day(8, 30)), ...(flags ? { QTWEBENGINE_CHROMIUM_FLAGS: flags } : {}) } })
const root = app.proc.pid!
await app.evaluate('awakening', 'window.__ruvoTest.host.window.hide(); true')
await app.evaluate('settings', 'window.__ruvoTest.host.window.hide(); true')
app.xdotool('mousemove', '5', '5')
await waitUntil(async () => (await app.evaluate<{ frames: number }>('pet', `${P}.stats()`)).frames > 30, 'the pet', 20_000)
await sleep(3000)
const ev = (js: string) => app.evaluate('pet', `(() => { ${js}; return true })()`)
const frames = async () => (await app.evaluate<{ frames: number; skippedFrames: number }>('pet', `${P}.stats()`))

console.log(`${seconds} s a case; CPU in % of one core: whole tree [per process]; pet frames drawn per second`)
for (const name of only ?? Object.keys(cases)) {
  const [on, off] = cases[name]
  await ev(on)
  await sleep(1500)
  const pids = tree(root)
  const before = pids.map((p) => cpuTicks([p]))
  const f0 = await frames()
  const t0 = performance.now()
  await sleep(seconds * 1000)
  const wall = (performance.now() - t0) / 1000
  const after = pids.map((p) => cpuTicks([p]))
  const f1 = await frames()
  const parts = pids.map((_, i) => ((after[i] - before[i]) / ticksPerSecond / wall) * 100)
  const total = parts.reduce((a, b) => a + b, 0)
  const drawn = (f1.frames - f0.frames - (f1.skippedFrames - f0.skippedFrames)) / wall
  console.log(`  ${name.padEnd(30)} CPU ${total.toFixed(1).padStart(5)} %  [${parts.map((x) => x.toFixed(1)).filter((x) => x !== '0.0').join(' ')}]  pet ${drawn.toFixed(1)} frames/s`)
  await ev(off)
}
let pssKb = 0
for (const pid of tree(root)) {
  try {
    pssKb += Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0)
  } catch {
    // ended meanwhile
  }
}
console.log(`  total PSS of the tree: ${(pssKb / 1024).toFixed(1)} MB`)
await app.stop()
await desktop.stop()
