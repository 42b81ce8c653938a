// CPU time of the program and every process it started (the web engine's helpers), read
// from /proc, for the benchmarks that print a share of one core.
import { readFileSync, readdirSync } from 'node:fs'

export const ticksPerSecond = 100 // USER_HZ on Linux

/** `root` and all its descendants. */
export function tree(root: number): number[] {
  const all = [root]
  for (let i = 0; i < all.length; i++) {
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
        if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === all[i]) all.push(Number(entry))
      } catch {
        // the process ended meanwhile
      }
    }
  }
  return all
}

/** User and system ticks spent so far by these processes. */
export function cpuTicks(pids: number[]): number {
  return pids.reduce((sum, pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
      return sum + Number(f[11]) + Number(f[12])
    } catch {
      return sum
    }
  }, 0)
}
