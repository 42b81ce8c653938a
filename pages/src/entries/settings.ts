import { bootPage } from '../shared/boot'
import WindowPlaceholder from '../shared/WindowPlaceholder.vue'

void bootPage('settings', WindowPlaceholder, { label: 'settings', caption: '控制中心' })
