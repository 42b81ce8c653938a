// The office cases alone: npx vite-node bench/docimport/office.ts [runs, default 5]
// (run from the checkout root after `make build`, under the heavy lock).
import { App } from '../../e2e/harness'
import { runOfficeCases } from './officeCases'

const runs = Number(process.argv[2] ?? 5)
const app = await App.start()
try {
  await app.invoke('settings', 'close_awakening_window')
  await runOfficeCases(app, runs)
} finally {
  await app.stop()
}
