// Which component shows each page of the control center. A page that is not built yet is
// "later": the shell keeps it in the sidebar, tagged "即将上线", with a designed card in place.
// Adding a page is one line here: `id: () => import('./area/ThePage.vue')`.
import type { Component } from 'vue'
import type { NavId } from './nav'

export type PageLoader = () => Promise<{ default: Component }>
export type RegistryEntry = PageLoader | 'later'

/** Nav ids, plus "reports": the todos page on its report sub-page. */
export type PageId = NavId | 'reports'

export const pageRegistry: Record<PageId, RegistryEntry> = {
  salary: () => import('./salary/SalaryPage.vue'),
  // The todos page on its "todo" sub-page.
  todos: () => import('./todos/TodoPage.vue'),
  // The todos page on its "report" sub-page.
  reports: 'later',
  career: 'later',
  resume: 'later',
  knowledge: 'later',
  jobs: 'later',
  games: 'later',
  benchmark: 'later',
  schedule: () => import('./schedule/SchedulePage.vue'),
  skins: () => import('./skins/SkinsPage.vue'),
  secretary: () => import('./secretary/SecretaryPage.vue'),
  settings: () => import('./settings/SettingsPage.vue'),
  support: 'later',
  reminders: () => import('./reminders/RemindersPage.vue'),
  law: () => import('./reminders/LawPage.vue'),
}

/** Pages with a guided tour of their own: the header shows " 🧭 本页引导 " for them. */
export const pageTours: Partial<Record<PageId, () => void>> = {}

/**
 * Parts of the shell that other areas fill: the awakening panel of the start view, the lock
 * button at the bottom of the sidebar, the awakening overlay shown inside this window when the
 * awakening window cannot be replayed, and the live pose tiles of the skins page.
 */
export const shellSlots: Record<
  'awakeningPanel' | 'lockButton' | 'awakeningOverlay' | 'poseLivePreview' | 'accountSwitcher' | 'updateBadge',
  RegistryEntry
> = {
  awakeningPanel: () => import('./awakening/AwakeningPanel.vue'),
  lockButton: () => import('./lock/LockButton.vue'),
  // Above the lock button; it shows itself only when more than one account is logged in.
  accountSwitcher: 'later',
  // Beside the version under the brand.
  updateBadge: 'later',
  // Emits "close" when the user dismisses it.
  awakeningOverlay: () => import('./awakening/AwakeningModal.vue'),
  // The skins page's live tile of one pose; props { skinId: string, pose: PoseName | 'walk' }.
  // Until it exists the tile shows the pose's still picture.
  poseLivePreview: 'later',
}

export function pageReady(id: PageId): boolean {
  return pageRegistry[id] !== 'later'
}
