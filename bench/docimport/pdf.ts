// The PDF case alone: npx vite-node bench/docimport/pdf.ts [runs, default 5]
// (run from the checkout root after `make build`, under the heavy lock).
import { App } from '../../e2e/harness'
import { runPdfCases } from './pdfCases'

const runs = Number(process.argv[2] ?? 5)
const app = await App.start()
try {
  await app.invoke('settings', 'close_awakening_window')
  await runPdfCases(app, runs)
} finally {
  await app.stop()
}
