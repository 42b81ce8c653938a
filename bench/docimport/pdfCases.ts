// The PDF case of the document-import bench, in the program's control center: a 100-page
// Chinese PDF read as a picked file. Once with short pages (every one of the 100 is read)
// and once with full pages (the reader stops at 16,000 characters, about page 27).
// The first read of a run also loads pdf.js and starts its worker; it is shown on its own.
// Prints figures; asserts nothing.
import type { App } from '../../e2e/harness'
import { chinesePdf } from './pdfInput'

interface ReadFigures {
  ms: number
  chars?: number
  warning?: string
  error?: string
  longest: number
}

async function readInPage(app: App, name: string, bytes: Uint8Array): Promise<ReadFigures> {
  const b64 = Buffer.from(bytes).toString('base64')
  return app.evaluate<ReadFigures>(
    'settings',
    `(async () => {
      const file = new File([Uint8Array.from(atob(${JSON.stringify(b64)}), (c) => c.charCodeAt(0))], ${JSON.stringify(name)})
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
      await new Promise((r) => setTimeout(r, 100))
      observer.disconnect()
      out.longest = Math.max(0, ...longTasks)
      return out
    })()`,
  )
}

const ms = (v: number) => `${v.toFixed(0)} ms`
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!

export async function runPdfCases(app: App, runs = 5): Promise<void> {
  const cases = [
    { label: '100 pages × 4 lines', bytes: chinesePdf(100, 4) },
    { label: '100 pages × 20 lines', bytes: chinesePdf(100, 20) },
  ]
  let first = true
  for (const { label, bytes } of cases) {
    const times: number[] = []
    let longest = 0
    let last: ReadFigures | undefined
    for (let r = 0; r < runs + (first ? 1 : 0); r++) {
      const f = await readInPage(app, '季度报告.pdf', bytes)
      if (f.error) throw new Error(`the PDF did not read: ${f.error}`)
      if (first) {
        console.log(`first PDF of the run (loads pdf.js): ${ms(f.ms)}`)
        first = false
        continue
      }
      times.push(f.ms)
      longest = Math.max(longest, f.longest)
      last = f
    }
    console.log(`Chinese PDF, ${label} (${(bytes.length / 1024).toFixed(0)} KB):`)
    console.log(`  read: median ${ms(median(times))}, max ${ms(Math.max(...times))} over ${times.length} runs (goal ≤ 1000 ms)`)
    console.log(`  longest main-thread task during the reads: ${ms(longest)}`)
    console.log(`  result: ${last?.chars} characters; warning: ${last?.warning ?? 'none'}`)
  }
}
