// Checking and applying the two global shortcuts. The keys are registered first and stored
// only when the host took them, so the settings never name keys that do not work.
import { reactive } from 'vue'
import type { HostClient } from '../../host'
import type { SettingsEditor } from '../settingsEditor'
import { DEFAULT_SETTINGS } from '../../settings/settings'

export const BOSS_PRESETS = ['Ctrl+Alt+H', 'Ctrl+Shift+B', 'Alt+Q'] as const
export const QUICK_PRESETS = ['Ctrl+Alt+J', 'Ctrl+Shift+K', 'Alt+W'] as const

export const SUCCESS_MESSAGE = '全局热键已更新并在当前系统即刻生效！'
export const BUSY_TEXT = '正在注册热键...'

// The modifier names the host accepts, by what they stand for.
const MODIFIER_ROLE: Record<string, string> = {
  ctrl: 'ctrl',
  control: 'ctrl',
  cmdorctrl: 'ctrl',
  commandorcontrol: 'ctrl',
  alt: 'alt',
  option: 'alt',
  shift: 'shift',
  super: 'super',
  meta: 'super',
  win: 'super',
  cmd: 'super',
  command: 'super',
}
const MODIFIERS = new Set(Object.keys(MODIFIER_ROLE))

/** Why a shortcut cannot be used, or null. */
export function shortcutProblem(text: string): string | null {
  const value = text.trim()
  if (value === '') return '请填写热键'
  const parts = value.split('+').map((p) => p.trim())
  if (parts.some((p) => p === '')) return '热键格式应为 修饰键+按键，例如 Ctrl+Alt+H'
  const key = parts[parts.length - 1]
  const mods = parts.slice(0, -1).map((p) => p.toLowerCase())
  if (MODIFIERS.has(key.toLowerCase())) return '热键需要以一个普通按键结尾，例如 Ctrl+Alt+H'
  const unknown = mods.find((m) => !MODIFIERS.has(m))
  if (unknown !== undefined) return `无法识别的修饰键：${unknown}`
  const roles = mods.map((m) => MODIFIER_ROLE[m])
  if (new Set(roles).size !== roles.length) return '修饰键重复'
  // Function keys are free to use alone; any other key needs Ctrl, Alt or Super, or it would
  // swallow that key in every program.
  const functionKey = /^f([1-9]|1[0-9]|2[0-4])$/i.test(key)
  if (!functionKey && !roles.some((r) => r !== 'shift')) return '需要包含 Ctrl、Alt 或 Super（F1–F24 除外）'
  return null
}

/** Shortcuts compare without regard to case, spacing or modifier order. */
export function normalizeShortcut(text: string): string {
  const parts = text.split('+').map((p) => p.trim().toLowerCase())
  const key = parts.pop() ?? ''
  const mods = parts.map((m) => MODIFIER_ROLE[m] ?? m).sort()
  return [...mods, key].join('+')
}

export interface ShortcutCheck {
  boss: string | null
  quick: string | null
}

export function checkShortcuts(boss: string, quick: string): ShortcutCheck {
  const out: ShortcutCheck = { boss: shortcutProblem(boss), quick: shortcutProblem(quick) }
  if (!out.boss && !out.quick && normalizeShortcut(boss) === normalizeShortcut(quick)) out.quick = '两个热键不能相同'
  return out
}

export function failureMessage(error: string): string {
  return `热键注册失败: ${error}\n请检查热键是否已被其它系统软件占用`
}

export interface ShortcutState {
  busy: boolean
  message: string
  failed: boolean
}

export function createShortcuts(host: HostClient, editor: SettingsEditor) {
  const state = reactive<ShortcutState>({ busy: false, message: '', failed: false })

  /** Registers both, then stores them; resolves true when both are in force. */
  async function apply(bossKey: string, quickKey: string): Promise<boolean> {
    const boss = bossKey.trim()
    const quick = quickKey.trim()
    state.busy = true
    state.message = ''
    try {
      await host.invoke('update_global_shortcuts', { bossKey: boss, quickKey: quick })
    } catch (e) {
      state.failed = true
      state.message = failureMessage(e instanceof Error ? e.message : String(e))
      return false
    } finally {
      state.busy = false
    }
    editor.edit((s) => {
      s.shortcuts.bossKey = boss
      s.shortcuts.quickInput = quick
    })
    await editor.flush()
    state.failed = false
    state.message = SUCCESS_MESSAGE
    return true
  }

  /**
   * At start the host registers the defaults; saved keys that differ are registered here.
   * A failure stays on the card until the user applies keys that work.
   */
  async function applySaved(): Promise<void> {
    const { bossKey, quickInput } = editor.settings.shortcuts
    const defaults = DEFAULT_SETTINGS.shortcuts
    if (normalizeShortcut(bossKey) === normalizeShortcut(defaults.bossKey) && normalizeShortcut(quickInput) === normalizeShortcut(defaults.quickInput)) return
    try {
      await host.invoke('update_global_shortcuts', { bossKey, quickKey: quickInput })
    } catch (e) {
      state.failed = true
      state.message = failureMessage(e instanceof Error ? e.message : String(e))
    }
  }

  return { state, apply, applySaved }
}

export type Shortcuts = ReturnType<typeof createShortcuts>
