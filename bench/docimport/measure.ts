// Reads one file in the program's control center as a user's pick would give it, and measures
// the read: wall time in the page, the page's heap at its peak during the read and after it
// (both against the heap before, after a collection), and the page's long main-thread tasks.
// The file goes in through a file input set over DevTools, so the page holds a real,
// disk-backed File, as after the file dialog; nothing is copied through the protocol.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import type CDP from 'chrome-remote-interface'
import type { App } from '../../e2e/harness'

export interface ReadFigures {
  ms: number
  /** The page's heap at its highest during the read, less the heap before it. */
  peakHeapMb: number
  /** What the read left on the heap after a collection. */
  retainedHeapMb: number
  /** The longest main-thread task during the read (0: none reached 50 ms). */
  longestTaskMs: number
  /** Tasks of 50 ms or more. */
  longTasks: number
  chars?: number
  summary?: string
  warning?: string
  error?: string
}

const INPUT_ID = '__bench-doc-input'

function client(app: App): CDP.Client {
  return app.clients.get('settings') as CDP.Client
}

async function heapMb(app: App, collect: boolean): Promise<number> {
  if (collect) {
    await client(app).HeapProfiler.collectGarbage()
    await sleep(100)
    await client(app).HeapProfiler.collectGarbage()
  }
  return (await client(app).Runtime.getHeapUsage()).usedSize / 1024 / 1024
}

/** Reads a file on disk in the control center through `readDocument`. */
export async function readFileInPage(app: App, path: string): Promise<ReadFigures> {
  const cdp = client(app)
  await app.evaluate(
    'settings',
    `(() => { if (!document.getElementById('${INPUT_ID}')) { const i = document.createElement('input'); i.type = 'file'; i.id = '${INPUT_ID}'; i.hidden = true; document.body.append(i) } return true })()`,
  )
  const { root } = await cdp.DOM.getDocument({ depth: 0 })
  const { nodeId } = await cdp.DOM.querySelector({ nodeId: root.nodeId, selector: `#${INPUT_ID}` })
  await cdp.DOM.setFileInputFiles({ nodeId, files: [path] })

  const base = await heapMb(app, true)
  let peak = base
  let reading = true
  const sampler = (async () => {
    while (reading) {
      peak = Math.max(peak, await heapMb(app, false))
      await sleep(20)
    }
  })()
  const out = await app.evaluate<Omit<ReadFigures, 'peakHeapMb' | 'retainedHeapMb'>>(
    'settings',
    `(async () => {
      const file = document.getElementById('${INPUT_ID}').files[0]
      const tasks = []
      const observer = new PerformanceObserver((list) => { for (const e of list.getEntries()) tasks.push(e.duration) })
      observer.observe({ entryTypes: ['longtask'] })
      const out = {}
      const t0 = performance.now()
      try {
        const doc = await window.__ruvoTest.documentReader.readDocument(file)
        out.ms = performance.now() - t0
        out.chars = doc.charCount
        out.summary = doc.summaryHint
        if (doc.warning) out.warning = doc.warning
      } catch (e) {
        out.ms = performance.now() - t0
        out.error = String(e?.message ?? e)
      }
      // Long tasks are reported after they end.
      await new Promise((r) => setTimeout(r, 100))
      observer.disconnect()
      out.longestTaskMs = Math.max(0, ...tasks)
      out.longTasks = tasks.length
      return out
    })()`,
  )
  reading = false
  await sampler
  const after = await heapMb(app, true)
  return { ...out, peakHeapMb: peak - base, retainedHeapMb: after - base }
}

/** Writes the bytes to a file of that name and reads it in the page. */
export async function readInPage(app: App, fileName: string, bytes: Uint8Array): Promise<ReadFigures> {
  const dir = mkdtempSync(join(tmpdir(), 'ruvo-docbench-'))
  try {
    const path = join(dir, fileName)
    writeFileSync(path, bytes)
    return await readFileInPage(app, path)
  } finally {
    rmSync(dir, { recursive: true, force: true })
  }
}

const pct = (xs: number[], p: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor((xs.length * p) / 100))]
const mb = (v: number) => `${v < 0 ? '−' : '+'}${Math.abs(v).toFixed(1)} MB`

/** Reads the same file `runs` times and prints one line of figures for it. */
export async function benchCase(app: App, label: string, fileName: string, bytes: Uint8Array, runs: number, goal = ''): Promise<ReadFigures[]> {
  const all: ReadFigures[] = []
  for (let i = 0; i < runs; i++) all.push(await readInPage(app, fileName, bytes))
  const ms = all.map((f) => f.ms)
  const last = all[all.length - 1]
  const outcome = last.error ? `error "${last.error}"` : `${last.summary}${last.warning ? `, warning "${last.warning}"` : ''}`
  console.log(
    `${label} (${(bytes.length / 1024 / 1024).toFixed(1)} MB): median ${pct(ms, 50).toFixed(0)} ms, max ${Math.max(...ms).toFixed(0)} ms; ` +
      `heap ${mb(Math.max(...all.map((f) => f.peakHeapMb)))} at peak, ${mb(Math.max(...all.map((f) => f.retainedHeapMb)))} after; ` +
      `longest task ${Math.max(...all.map((f) => f.longestTaskMs)).toFixed(0)} ms (${Math.max(...all.map((f) => f.longTasks))} of 50 ms or more); ` +
      `${outcome} (n=${runs})${goal ? ` — goal: ${goal}` : ''}`,
  )
  return all
}
