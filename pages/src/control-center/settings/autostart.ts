// The autostart switch shows what the host answered, never what we hoped for: a failure shows
// the switch off with the host's message.
import { reactive } from 'vue'
import type { HostClient } from '../../host'
import type { LocalStoreClient } from '../../store/localStore'
import { ShellStorageKeys } from '../nav'

export interface AutostartState {
  enabled: boolean
  busy: boolean
  /** The last outcome to show under the switch. */
  message: string
  failed: boolean
}

export const ENABLED_MESSAGE = '已成功设置开机自启动！微信登录时砚川工伴将在后台第一时间拉起桌宠～'
export const DISABLED_MESSAGE = '已取消开机自启动。'

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e)
}

export function createAutostart(host: HostClient, store: LocalStoreClient) {
  const state = reactive<AutostartState>({ enabled: false, busy: false, message: '', failed: false })

  async function query(): Promise<boolean> {
    try {
      return (await host.invoke<boolean>('is_autostart_enabled')) === true
    } catch {
      return false
    }
  }

  /** At start: switch it on until the user has chosen, else show what is set. */
  async function init(): Promise<void> {
    state.busy = true
    try {
      if (store.get(ShellStorageKeys.autostartUserSet) !== '1') {
        const ok = await host.invoke<boolean>('set_autostart', { enabled: true })
        state.enabled = ok === true ? true : await query()
      } else {
        state.enabled = await query()
      }
      state.failed = false
      state.message = ''
    } catch (e) {
      state.enabled = false
      state.failed = true
      state.message = `设置自启动失败: ${errorText(e)}`
    } finally {
      state.busy = false
    }
  }

  /** The user's choice: remembered as chosen, then asked of the host. */
  async function set(enabled: boolean): Promise<void> {
    state.busy = true
    try {
      await store.set(ShellStorageKeys.autostartUserSet, '1').catch(() => {})
      const ok = (await host.invoke<boolean>('set_autostart', { enabled })) === true
      // Show what the system now holds; "ok" alone does not say it (removing a missing entry is false).
      state.enabled = ok ? enabled : await query()
      state.failed = state.enabled !== enabled
      state.message = state.failed
        ? `设置自启动失败: ${enabled ? '系统未能写入自启动项' : '系统未能移除自启动项'}`
        : enabled
          ? ENABLED_MESSAGE
          : DISABLED_MESSAGE
    } catch (e) {
      state.enabled = false
      state.failed = true
      state.message = `设置自启动失败: ${errorText(e)}`
    } finally {
      state.busy = false
    }
  }

  return { state, init, set }
}

export type Autostart = ReturnType<typeof createAutostart>
