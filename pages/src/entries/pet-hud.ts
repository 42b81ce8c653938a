import { bootPage } from '../shared/boot'
import WindowPlaceholder from '../shared/WindowPlaceholder.vue'

void bootPage('pet-hud', WindowPlaceholder, { label: 'pet-hud', caption: '悬浮面板' })
