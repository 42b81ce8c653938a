// The document-import bench in the real program: every case reads a file in the control center
// through readDocument and prints its time, the page's heap growth and the longest main-thread
// task. Cases live in files named *Cases.ts beside this one; each exports a function named
// run…Cases(app, runs) that reads its inputs (benchCase / readInPage in measure.ts do the
// measuring) and prints its lines. Prints figures; asserts nothing.
// From the checkout root after `make build`, under the heavy lock:
//   npx vite-node bench/docimport/run.ts [runs per case, default 5] [name filter, e.g. text]
import { App, waitUntil } from '../../e2e/harness'

type CaseRunner = (app: App, runs: number) => Promise<void>

const runs = Number(process.argv[2] ?? 5)
const filter = (process.argv[3] ?? '').toLowerCase()
const modules = import.meta.glob<Record<string, unknown>>('./*Cases.ts', { eager: true })

const app = await App.start()
try {
  await app.invoke('settings', 'close_awakening_window')
  // Read in a shown window, as a user would: a hidden page's timers are throttled.
  await app.invoke('pet', 'open_settings')
  await waitUntil(() => app.isViewable('settings'), 'the control center')
  for (const [file, mod] of Object.entries(modules).sort(([a], [b]) => a.localeCompare(b))) {
    for (const [name, fn] of Object.entries(mod)) {
      if (!/^run\w*Cases$/.test(name) || typeof fn !== 'function') continue
      if (filter && !name.toLowerCase().includes(filter) && !file.toLowerCase().includes(filter)) continue
      console.log(`— ${name} (${file.replace('./', '')})`)
      try {
        await (fn as CaseRunner)(app, runs)
      } catch (error) {
        // One broken case file does not cost the figures of the others.
        console.log(`  ${name} failed: ${error instanceof Error ? (error.stack ?? error.message) : String(error)}`)
      }
    }
  }
} finally {
  await app.stop()
}
