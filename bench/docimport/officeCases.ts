// The office cases of the document-import bench, in the program's control center:
//  - a 10,000 × 20 sheet (shared strings and numbers): read time, the page's heap growth
//    during the read and what stays after it, and the longest main-thread task meanwhile;
//  - a 25 MB ZIP bomb, once with honest part sizes and once with the sizes understated,
//    so that only the count while inflating can stop it: time until refused.
// Inputs are made here at bench time. Prints figures; asserts nothing. Run through the
// harness: npx vite-node bench/docimport/run.ts [runs] office
import { setTimeout as sleep } from 'node:timers/promises'
import type CDP from 'chrome-remote-interface'
import type { App } from '../../e2e/harness'
import { largeSheet, zipBomb } from './officeInputs'

interface ReadFigures {
  ms: number
  longTasks: number[]
  peakHeapMb: number
  baseHeapMb: number
  chars?: number
  warning?: string
  error?: string
}

async function heapMb(app: App, gc: boolean): Promise<number> {
  const client = app.clients.get('settings') as CDP.Client
  if (gc) {
    await client.HeapProfiler.collectGarbage()
    await sleep(100)
    await client.HeapProfiler.collectGarbage()
  }
  return (await client.Runtime.getHeapUsage()).usedSize / 1024 / 1024
}

/**
 * Hands the bytes to the page in pieces (one CDP message each), then reads them as a
 * picked file. The heap is sampled from here while the read runs: the page answers
 * between the reader's steps.
 */
async function readInPage(app: App, name: string, bytes: Uint8Array): Promise<ReadFigures> {
  await app.evaluate('settings', 'window.__benchParts = []; true')
  const piece = 4 * 1024 * 1024
  for (let at = 0; at < bytes.length; at += piece) {
    const b64 = Buffer.from(bytes.subarray(at, at + piece)).toString('base64')
    await app.evaluate('settings', `window.__benchParts.push(Uint8Array.from(atob(${JSON.stringify(b64)}), (c) => c.charCodeAt(0))); true`)
  }
  const base = await heapMb(app, true)
  let done = false
  let peak = base
  const client = app.clients.get('settings') as CDP.Client
  const sampling = (async () => {
    while (!done) {
      peak = Math.max(peak, (await client.Runtime.getHeapUsage()).usedSize / 1024 / 1024)
      await sleep(10)
    }
  })()
  const figures = await app.evaluate<ReadFigures>(
    'settings',
    `(async () => {
      const file = new File(window.__benchParts, ${JSON.stringify(name)})
      window.__benchParts = null
      const longTasks = []
      const observer = new PerformanceObserver((l) => { for (const e of l.getEntries()) longTasks.push(e.duration) })
      observer.observe({ entryTypes: ['longtask'] })
      const t0 = performance.now()
      const out = {}
      try {
        const doc = await window.__ruvoTest.documentReader.readDocument(file)
        out.chars = doc.charCount
        out.warning = doc.warning
      } catch (e) {
        out.error = String(e.message ?? e)
      }
      out.ms = performance.now() - t0
      await new Promise((r) => setTimeout(r, 200))
      observer.disconnect()
      out.longTasks = longTasks
      return out
    })()`,
  )
  done = true
  await sampling
  figures.peakHeapMb = peak - base
  figures.baseHeapMb = base
  return figures
}

const ms = (v: number) => `${v.toFixed(0)} ms`
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]

export async function runOfficeCases(app: App, runs = 5): Promise<void> {
  const sheet = largeSheet()
  console.log(`10,000 × 20 sheet: ${(sheet.length / 1e6).toFixed(2)} MB as .xlsx`)
  const times: number[] = []
  const peaks: number[] = []
  const retained: number[] = []
  let longest = 0
  let last: ReadFigures | undefined
  for (let r = 0; r < runs + 1; r++) {
    const f = await readInPage(app, '订单明细.xlsx', sheet)
    const after = await heapMb(app, true)
    if (f.error) throw new Error(`the sheet did not read: ${f.error}`)
    if (r === 0) continue // the first read also loads the reader's code
    times.push(f.ms)
    peaks.push(f.peakHeapMb)
    retained.push(after - f.baseHeapMb)
    longest = Math.max(longest, ...f.longTasks, 0)
    last = f
  }
  console.log(`  read: median ${ms(median(times))}, max ${ms(Math.max(...times))} over ${times.length} runs (goal ≤ 1000 ms)`)
  console.log(`  heap growth during the read (sampled every 10 ms over the debugging protocol): median ${median(peaks).toFixed(1)} MB, max ${Math.max(...peaks).toFixed(1)} MB (goal ≤ 150 MB)`)
  console.log(`  heap kept after a read and a GC: ${Math.max(...retained).toFixed(1)} MB at most`)
  console.log(`  longest main-thread task during the reads: ${ms(longest)} (goal: none over 250 ms)`)
  console.log(`  result: ${last?.chars} characters; warning: ${last?.warning ?? 'none'}`)

  for (const lie of [false, true]) {
    const bomb = zipBomb(lie)
    const refused: number[] = []
    let error = ''
    let longestBomb = 0
    for (let r = 0; r < runs; r++) {
      const f = await readInPage(app, 'bomb.xlsx', bomb)
      refused.push(f.ms)
      error = f.error ?? `read ${f.chars} characters`
      longestBomb = Math.max(longestBomb, ...f.longTasks, 0)
    }
    console.log(
      `${(bomb.length / 1e6).toFixed(1)} MB bomb, ${lie ? 'part sizes understated' : 'honest part sizes'}: refused in median ${ms(median(refused))}, max ${ms(Math.max(...refused))} ` +
        `(goal ≤ 1000 ms); longest task ${ms(longestBomb)}; "${error}"`,
    )
  }
}
