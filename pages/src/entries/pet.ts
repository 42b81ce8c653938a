import { bootPage } from '../shared/boot'
import WindowPlaceholder from '../shared/WindowPlaceholder.vue'

void bootPage('pet', WindowPlaceholder, { label: 'pet', caption: '桌面宠物' })
