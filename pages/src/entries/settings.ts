import { bootPage } from '../shared/boot'
import ControlCenter from '../control-center/ControlCenter.vue'

void bootPage('settings', ControlCenter)
