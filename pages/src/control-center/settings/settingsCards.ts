// The cards of the "系统设置" page, top to bottom. Another area adds its card with one line:
// `{ id: 'llm', load: () => import('../../ai/LlmSettingsCard.vue') }`. A card that is not built
// yet is "later" and shows its designed placeholder with `icon`, `title` and `desc`.
import type { RegistryEntry } from '../registry'

export interface SettingsCardEntry {
  id: string
  load: RegistryEntry
  /** Shown by the placeholder of a card that is not built yet. */
  icon?: string
  title?: string
  desc?: string
}

export const settingsCards: SettingsCardEntry[] = [
  {
    id: 'wechat',
    load: 'later',
    icon: '💚',
    title: '微信生态与桌面联动',
    desc: '登录微信时自动唤醒桌宠、显示在线状态，并按微信账号隔离保存你的私密数据。',
  },
  { id: 'llm', load: () => import('../../ai/gateway/LlmSettingsCard.vue') },
  { id: 'shortcuts', load: () => import('./ShortcutsCard.vue') },
  { id: 'autostart', load: () => import('./AutostartCard.vue') },
  { id: 'backup', load: () => import('./BackupEntryCard.vue') },
  { id: 'security', load: () => import('../lock/SecurityCard.vue') },
  {
    id: 'update',
    load: 'later',
    icon: '🚀',
    title: '版本更新',
    desc: '自动检查新版本，下载后校验完整性再安装，更新前不会打断你的工作。',
  },
]
