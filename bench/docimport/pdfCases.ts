// The PDF case of the document-import bench, in the program's control center: a 100-page
// Chinese PDF read as a picked file. Once with short pages (every one of the 100 is read)
// and once with full pages (the reader stops at 16,000 characters, about page 27).
// The first PDF of a run also loads pdf.js and starts its worker; it is shown on its own.
// Prints figures; asserts nothing.
import type { App } from '../../e2e/harness'
import { benchCase, readInPage } from './measure'
import { chinesePdf } from './pdfInput'

export async function runPdfCases(app: App, runs = 5): Promise<void> {
  const cases = [
    { label: '100-page Chinese PDF, 4 lines a page (every page read)', bytes: chinesePdf(100, 4) },
    { label: '100-page Chinese PDF, 20 lines a page (stops at 16,000 characters)', bytes: chinesePdf(100, 20) },
  ]
  const first = await readInPage(app, '季度报告.pdf', cases[0]!.bytes)
  if (first.error) throw new Error(`the PDF did not read: ${first.error}`)
  console.log(`first PDF of the run, loading pdf.js and starting its worker: ${first.ms.toFixed(0)} ms; longest task ${first.longestTaskMs.toFixed(0)} ms`)
  for (const { label, bytes } of cases) await benchCase(app, label, '季度报告.pdf', bytes, runs, '≤ 1000 ms')
}
