import { bootPage } from '../shared/boot'
import PetWindow from '../pet/window/PetWindow.vue'
import { exposeTestHandle, host } from '../host'
import { LocalStore } from '../store/localStore'
import { now } from '../shared/clock'
import { startPetLoops } from '../pet/window/petLoops'

void bootPage('pet', PetWindow).then(() => {
  try {
    // The engine's heartbeat runs whatever the window shows.
    exposeTestHandle('petLoops', startPetLoops({ host: host(), store: LocalStore(), now }))
  } catch (error) {
    console.error('pet loops did not start', error)
  }
})
