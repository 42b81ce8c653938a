// The live pet in the real program: CPU of the whole process tree, frames shown per second,
// the renderer's time per frame, the page's heap and the tree's memory, for idle breathing,
// working with typing, boss-hidden, the body drawn in one transform instead of affine pieces,
// and 60 against 30 frames a second.
// Run from the checkout root: npx vite-node bench/pet/run.ts [seconds per case, default 60]
import { spawn } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { cpuTicks, ticksPerSecond, tree } from '../processCpu'
import { setTimeout as sleep } from 'node:timers/promises'
import { startDesktop } from '../../e2e/desktop'
import { App, waitUntil } from '../../e2e/harness'

const seconds = Number(process.argv[2] ?? 60)

function pssMb(pids: number[]): number {
  let kb = 0
  for (const pid of pids) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))
      kb += m ? Number(m[1]) : 0
    } catch {
      // ended meanwhile
    }
  }
  return kb / 1024
}

function p95(values: number[]): number {
  if (values.length === 0) return NaN
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))]
}

const desktop = await startDesktop()
// Before work on a workday: the idle pose, breathing, with its particles.
const day = (h: number, m: number) => new Date(2026, 11, 14, h, m).getTime()
const app = await App.start({ desktop, env: { RUVO_E2E_NOW: String(day(8, 30)) } })
const root = app.proc.pid!
await app.evaluate('awakening', 'window.__ruvoTest.host.window.hide(); true')
await app.evaluate('settings', 'window.__ruvoTest.host.window.hide(); true')
await app.evaluate('settings', `(async () => {
  const s = window.__ruvoTest.LocalStore
  const cur = s.getJson('ruvo.settings', {})
  await s.setJson('ruvo.settings', { ...cur, monthlySalary: 12000, appearance: { ...(cur.appearance ?? {}), particlesEnabled: true } })
  window.__ruvoTest.host.emit('ruvo:changed'); return true })()`)
app.xdotool('mousemove', '5', '5')
await waitUntil(async () => (await app.evaluate<{ frames: number }>('pet', 'window.__ruvoTest.pet.stats()')).frames > 60, 'the pet', 20_000)
const pet = app.clients.get('pet')!
await pet.HeapProfiler.enable()
const heap = async () => {
  await pet.HeapProfiler.collectGarbage()
  return (await pet.Runtime.getHeapUsage()).usedSize / 1024 / 1024
}
await sleep(3000)
const heapStart = await heap()
const startedAt = Date.now()

interface Row {
  name: string
  cpu: number
  fps: number
  shown: number
  p95: number
  pieces: string
}
const rows: Row[] = []

async function measure(name: string, during?: () => Promise<() => void>) {
  const stop = during ? await during() : () => {}
  await sleep(2000)
  const pids = tree(root)
  const s0 = await app.evaluate<{ frames: number; pieceFrames: number; singleFrames: number; skippedFrames: number }>('pet', 'window.__ruvoTest.pet.stats()')
  const c0 = cpuTicks(pids)
  const t0 = performance.now()
  let pieceCounts: number[] = []
  const sampler = setInterval(() => {
    void app.evaluate<{ lastPieces: number }>('pet', 'window.__ruvoTest.pet.stats()').then((s) => pieceCounts.push(s.lastPieces), () => {})
  }, 1000)
  await sleep(seconds * 1000)
  clearInterval(sampler)
  const c1 = cpuTicks(tree(root))
  const t1 = performance.now()
  const s1 = await app.evaluate<{ frames: number; pieceFrames: number; singleFrames: number; skippedFrames: number }>('pet', 'window.__ruvoTest.pet.stats()')
  const steps = await app.evaluate<number[]>('pet', 'window.__ruvoTest.pet.stepMs()')
  stop()
  const wall = (t1 - t0) / 1000
  pieceCounts = pieceCounts.filter(Number.isFinite)
  const singles = s1.singleFrames - s0.singleFrames
  const meshes = s1.pieceFrames - s0.pieceFrames
  rows.push({
    name,
    cpu: ((c1 - c0) / ticksPerSecond / wall) * 100,
    fps: (s1.frames - s0.frames) / wall,
    shown: (s1.frames - s0.frames - (s1.skippedFrames - s0.skippedFrames)) / wall,
    p95: s1.frames > s0.frames ? p95(steps) : NaN,
    pieces: pieceCounts.length
      ? `${Math.round(pieceCounts.reduce((a, b) => a + b, 0) / pieceCounts.length)} avg, ${Math.max(...pieceCounts)} max; ${singles} of ${singles + meshes} frames single`
      : '-',
  })
  console.log(`${name}: done`)
}

await measure('idle breathing, particles on (pieces, calm rate)')
await measure('idle, always 30 fps (pieces)', async () => {
  await app.evaluate('pet', 'window.__ruvoTest.pet.setFrameRate(30); true')
  return () => void app.evaluate('pet', 'window.__ruvoTest.pet.setFrameRate(0); true')
})
await measure('working, typing 7 keys/s (pieces)', async () => {
  await app.evaluate('pet', `window.__ruvoTest.clock.set(${day(10, 0)}); true`)
  const keys = Array.from({ length: Math.ceil((seconds + 4) * 7) }, () => 'shift')
  const typist = spawn('xdotool', ['key', '--delay', '143', ...keys], { env: { ...process.env, DISPLAY: desktop.display }, stdio: 'ignore' })
  return () => {
    typist.kill()
    // Killed between a press and its release, the key would stay down and spoil the boss key.
    app.xdotool('keyup', 'shift')
  }
})
await app.evaluate('pet', `window.__ruvoTest.clock.set(${day(8, 30)}); true`)
await measure('idle, single transform (calm rate)', async () => {
  await app.evaluate('pet', `window.__ruvoTest.pet.setDrawMode('single'); true`)
  return () => void app.evaluate('pet', `window.__ruvoTest.pet.setDrawMode('mesh'); true`)
})
await measure('idle, pieces at 60 fps', async () => {
  await app.evaluate('pet', 'window.__ruvoTest.pet.setFrameRate(60); true')
  return () => void app.evaluate('pet', 'window.__ruvoTest.pet.setFrameRate(0); true')
})
await measure('boss-hidden', async () => {
  app.xdotool('key', 'ctrl+alt+h')
  await waitUntil(async () => (await app.evaluate<{ bossHidden: boolean }>('pet', 'window.__ruvoTest.pet.state()')).bossHidden, 'the boss key')
  return () => app.xdotool('key', 'ctrl+alt+h')
})
await sleep(2000)
const heapEnd = await heap()
const minutes = (Date.now() - startedAt) / 60000
const pss = pssMb(tree(root))

console.log(`\n${seconds} s a case, CPU of the whole process tree in % of one core:`)
for (const r of rows) {
  console.log(`  ${r.name.padEnd(48)} CPU ${r.cpu.toFixed(2).padStart(6)} %   ${r.fps.toFixed(1).padStart(5)} slots/s, ${r.shown.toFixed(1).padStart(5)} drawn   step p95 ${Number.isFinite(r.p95) ? r.p95.toFixed(2) : '-'} ms   pieces ${r.pieces}`)
}
console.log(`goals: idle < 5 %, working < 8 %, boss-hidden < 1 % and 0 frames, 28–31 frames/s (a cap: calm moments run at 12), step p95 < 2 ms`)
console.log(`page heap after GC: ${heapStart.toFixed(2)} MB → ${heapEnd.toFixed(2)} MB over ${minutes.toFixed(1)} min (${((heapEnd - heapStart) * 1024).toFixed(0)} KB; goal < 1 MB in 10 min)`)
console.log(`total PSS of the tree: ${pss.toFixed(1)} MB (goal ≤ 300 MB)`)
await app.stop()
await desktop.stop()
