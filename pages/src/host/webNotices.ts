// Desktop notifications through the engine's own Notification API; the program grants it to
// its own pages and hands each notice to the desktop's notification service.
import type { DesktopNotices, NoticeOptions } from './types'

export function webNotices(): DesktopNotices {
  const supported = typeof Notification !== 'undefined'
  return {
    permitted: () => supported && Notification.permission === 'granted',
    async requestPermission() {
      if (!supported) return false
      if (Notification.permission !== 'default') return Notification.permission === 'granted'
      return (await Notification.requestPermission()) === 'granted'
    },
    show(title: string, options: NoticeOptions = {}) {
      if (!supported || Notification.permission !== 'granted') return false
      new Notification(title, { body: options.body, tag: options.tag, silent: options.silent })
      return true
    },
  }
}
