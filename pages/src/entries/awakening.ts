import { bootPage } from '../shared/boot'
import AwakeningWindow from '../control-center/awakening/AwakeningWindow.vue'

void bootPage('awakening', AwakeningWindow)
