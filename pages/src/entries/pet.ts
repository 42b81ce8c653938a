import { bootPage } from '../shared/boot'
import WindowPlaceholder from '../shared/WindowPlaceholder.vue'
import { exposeTestHandle, host } from '../host'
import { LocalStore } from '../store/localStore'
import { now } from '../shared/clock'
import { startPetLoops } from '../pet/window/petLoops'

void bootPage('pet', WindowPlaceholder, { label: 'pet', caption: '桌面宠物' }).then(() => {
  try {
    // The engine's heartbeat runs whatever the window shows.
    exposeTestHandle('petLoops', startPetLoops({ host: host(), store: LocalStore(), now }))
  } catch (error) {
    console.error('pet loops did not start', error)
  }
})
