import { bootPage } from '../shared/boot'
import ControlCenter from '../control-center/ControlCenter.vue'
import { exposeTestHandle } from '../host'

void bootPage('settings', ControlCenter)

// The document picker has no place in the control center yet; the end-to-end tests mount it
// over this page.
exposeTestHandle('documentPicker', {
  mount: async () => (await import('../ai/documents/pickerTestMount')).mountPickerForTests(),
  unmount: async () => (await import('../ai/documents/pickerTestMount')).unmountPickerForTests(),
})
