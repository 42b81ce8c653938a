// What the shell hands to its start-up steps, full-reload steps and pages.
import type { InjectionKey } from 'vue'
import type { HostClient } from '../../host'
import type { LocalStoreClient } from '../../store/localStore'
import type { SettingsEditor } from '../settingsEditor'
import type { TodosSubPage } from '../nav'

export interface ShellContext {
  host: HostClient
  store: LocalStoreClient
  editor: SettingsEditor
  /** Opens a page as a click in the sidebar would ("reports" included). */
  openTab(id: string): void
  /** The todos page's sub-page. */
  setSubPage(subPage: TodosSubPage): void
  /** Re-reads everything from the store after a restore or an account switch. */
  fullReload(): Promise<void>
}

export const SHELL_CONTEXT: InjectionKey<ShellContext> = Symbol('shell-context')

/** The element the pages' drawers are teleported into: the right edge of the content area. */
export const DRAWER_SLOT = '#cc-drawer-slot'
