import { bootPage } from '../shared/boot'
import ControlCenter from '../control-center/ControlCenter.vue'
import { exposeTestHandle } from '../host'

void bootPage('settings', ControlCenter)

// The end-to-end tests read every document fixture inside the program. The readers load on
// first use, as they do for a user.
exposeTestHandle('documentReader', {
  readDocument: async (...args: Parameters<typeof import('../ai/documents/readDocument').readDocument>) =>
    (await import('../ai/documents/readDocument')).readDocument(...args),
  readPdf: async (...args: Parameters<typeof import('../ai/documents/readers/pdf').readPdf>) =>
    (await import('../ai/documents/readers/pdf')).readPdf(...args),
})

// The document picker has no place in the control center yet; the end-to-end tests mount it
// over this page.
exposeTestHandle('documentPicker', {
  mount: async () => (await import('../ai/documents/pickerTestMount')).mountPickerForTests(),
  unmount: async () => (await import('../ai/documents/pickerTestMount')).unmountPickerForTests(),
})
