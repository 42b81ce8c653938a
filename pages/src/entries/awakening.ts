import { bootPage } from '../shared/boot'
import WindowPlaceholder from '../shared/WindowPlaceholder.vue'

void bootPage('awakening', WindowPlaceholder, { label: 'awakening', caption: '系统觉醒' })
