// The picker has no place in the control center until the report studio embeds it; the
// end-to-end tests mount it over the settings page through the test handle.
import { createApp, type App } from 'vue'
import PickerTestSheet from './PickerTestSheet.vue'

let mounted: { app: App; host: HTMLElement } | null = null

export function mountPickerForTests(): void {
  if (mounted) return
  const host = document.createElement('div')
  document.body.append(host)
  const app = createApp(PickerTestSheet)
  app.mount(host)
  mounted = { app, host }
}

export function unmountPickerForTests(): void {
  mounted?.app.unmount()
  mounted?.host.remove()
  mounted = null
}
