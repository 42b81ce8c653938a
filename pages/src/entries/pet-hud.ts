import { bootPage } from '../shared/boot'
import PetHud from '../pet/hud/PetHud.vue'

void bootPage('pet-hud', PetHud)
