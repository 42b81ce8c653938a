// What the current tour step asks of the page it shows, beyond the shell's own navigation: the
// report page's view mode and the secretary's memory drawer. Pages read it when they draw.
import { shallowRef } from 'vue'

export interface TourPageRequest {
  reportViewMode?: 'editor' | 'slides'
  openMemoryDrawer: boolean
}

export const tourPageRequest = shallowRef<TourPageRequest>({ openMemoryDrawer: false })
