// Times a cheap host command from one window, every 5 ms, while a benchmark loads another
// window: how long other windows wait on the host meanwhile.
import type { App } from '../e2e/harness'

/** Starts the probe in `label`; `stop()` ends it and gives each call's round trip in ms. */
export function startCommandProbe(app: App, label = 'pet'): { stop(): Promise<number[]> } {
  const times = app.evaluate<number[]>(
    label,
    `(async () => {
      const h = window.__ruvoTest.host; const out = []; window.__benchStop = false
      while (!window.__benchStop) { const t = performance.now(); await h.invoke('get_data_dir'); out.push(performance.now() - t); await new Promise((r) => setTimeout(r, 5)) }
      return out
    })()`,
  )
  return {
    async stop() {
      await app.evaluate(label, 'window.__benchStop = true')
      return times
    },
  }
}
