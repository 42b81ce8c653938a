// Start-up time, memory (PSS) and idle CPU of the whole process tree.
// Run from the checkout root: npx vite-node bench/footprint/run.ts [idle seconds, default 30]
import { readFileSync, readdirSync } from 'node:fs'
import { setTimeout as sleep } from 'node:timers/promises'
import { startDesktop } from '../../e2e/desktop'
import { App } from '../../e2e/harness'

const idleSeconds = Number(process.argv[2] ?? 30)
const ticksPerSecond = 100 // USER_HZ on Linux

function children(pid: number): number[] {
  const out: number[] = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (ppid === pid) out.push(Number(entry))
    } catch {
      // the process ended meanwhile
    }
  }
  return out
}

function tree(root: number): number[] {
  const all = [root]
  for (let i = 0; i < all.length; i++) all.push(...children(all[i]))
  return all
}

function pssKb(pid: number): number {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))
    return m ? Number(m[1]) : 0
  } catch {
    return 0
  }
}

function cpuTicks(pid: number): number {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
    return Number(fields[11]) + Number(fields[12]) // utime + stime
  } catch {
    return 0
  }
}

// The private X desktop comes up first, so the clock counts only the program's own start.
const desktop = await startDesktop()
const started = performance.now()
const app = await App.start({ desktop })
const loadedMs = performance.now() - started
const root = app.proc.pid!
console.log(`start-up until all four pages loaded: ${loadedMs.toFixed(0)} ms`)
// Let the first paints and caches settle before measuring the steady state.
await sleep(5000)
const before = tree(root).reduce((sum, pid) => sum + cpuTicks(pid), 0)
await sleep(idleSeconds * 1000)
const pids = tree(root)
const after = pids.reduce((sum, pid) => sum + cpuTicks(pid), 0)
const pss = pids.reduce((sum, pid) => sum + pssKb(pid), 0)
console.log(`processes in the tree: ${pids.length}`)
console.log(`total PSS after ${idleSeconds} s idle: ${(pss / 1024).toFixed(1)} MB (goal ≤ 300 MB)`)
console.log(`CPU over ${idleSeconds} s idle: ${(((after - before) / ticksPerSecond / idleSeconds) * 100).toFixed(2)} % of one core (goal < 1 %)`)
await app.stop()
await desktop.stop()
