// Autostart and the shortcuts as the settings page drives them, against a fake host.
import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { HostError } from '../../src/host'
import { LocalStoreClient } from '../../src/store/localStore'
import { update } from '../../src/store/sharedRecord'
import { createAutostart, DISABLED_MESSAGE, ENABLED_MESSAGE } from '../../src/control-center/settings/autostart'
import { createShortcuts, SUCCESS_MESSAGE } from '../../src/control-center/settings/shortcuts'
import { SettingsEditor } from '../../src/control-center/settingsEditor'

async function setup(initial: Record<string, string> = {}) {
  const host = new FakeHost()
  const backend = installFakeStore(host, initial)
  const client = host.client('settings')
  const store = new LocalStoreClient(client)
  await store.init()
  return { host, backend, client, store }
}

/** An autostart entry the fake host keeps; `fail` makes set_autostart throw. */
function fakeAutostart(host: FakeHost, options: { enabled?: boolean; fail?: string; refuse?: boolean } = {}) {
  const entry = { enabled: options.enabled ?? false, calls: [] as boolean[] }
  host.handle('set_autostart', (args) => {
    entry.calls.push(args.enabled as boolean)
    if (options.fail) throw new HostError(options.fail, 'set_autostart')
    if (options.refuse) return false
    const had = entry.enabled
    entry.enabled = args.enabled as boolean
    return args.enabled ? true : had
  })
  host.handle('is_autostart_enabled', () => entry.enabled)
  return entry
}

describe('autostart', () => {
  it('is switched on at the first start, until the user has chosen', async () => {
    const { host, client, store } = await setup()
    const entry = fakeAutostart(host)
    const a = createAutostart(client, store)
    await a.init()
    expect(entry.calls).toEqual([true])
    expect(a.state).toMatchObject({ enabled: true, failed: false })
  })

  it('after the user chose, only shows what is set', async () => {
    const { host, client, store } = await setup({ 'ruvo.autostart_user_set_v2': '1' })
    const entry = fakeAutostart(host, { enabled: false })
    const a = createAutostart(client, store)
    await a.init()
    expect(entry.calls).toEqual([])
    expect(a.state.enabled).toBe(false)
  })

  it('a failure shows it off with the message', async () => {
    const { host, client, store } = await setup()
    fakeAutostart(host, { fail: '无法写入自启动目录' })
    const a = createAutostart(client, store)
    await a.init()
    expect(a.state).toMatchObject({ enabled: false, failed: true, message: '设置自启动失败: 无法写入自启动目录' })
  })

  it('a toggle remembers the choice and shows the host answer', async () => {
    const { host, backend, client, store } = await setup()
    const entry = fakeAutostart(host, { enabled: true })
    const a = createAutostart(client, store)
    await a.set(false)
    expect(backend.entries.get('ruvo.autostart_user_set_v2')).toBe('1')
    expect(a.state).toMatchObject({ enabled: false, failed: false, message: DISABLED_MESSAGE })
    await a.set(true)
    expect(a.state).toMatchObject({ enabled: true, message: ENABLED_MESSAGE })
    expect(entry.enabled).toBe(true)
  })

  it('a refused toggle shows what the system holds, not the wish', async () => {
    const { host, client, store } = await setup()
    fakeAutostart(host, { refuse: true })
    const a = createAutostart(client, store)
    await a.set(true)
    expect(a.state).toMatchObject({ enabled: false, failed: true })
  })
})

describe('applying shortcuts', () => {
  async function withEditor(answer: (args: Record<string, unknown>) => unknown) {
    const s = await setup({ 'ruvo.settings': JSON.stringify({ monthlySalary: 5000 }) })
    const calls: Record<string, unknown>[] = []
    s.host.handle('update_global_shortcuts', (args) => {
      calls.push(args)
      return answer(args)
    })
    const editor = new SettingsEditor(s.store, s.client, update)
    return { ...s, editor, calls, shortcuts: createShortcuts(s.client, editor) }
  }
  const stored = (entries: Map<string, string>) => JSON.parse(entries.get('ruvo.settings')!).shortcuts

  it('registers first and stores the trimmed keys once the host took them', async () => {
    const { shortcuts, calls, backend } = await withEditor(() => null)
    expect(await shortcuts.apply(' Ctrl+Shift+B ', 'Alt+W ')).toBe(true)
    expect(calls).toEqual([{ bossKey: 'Ctrl+Shift+B', quickKey: 'Alt+W' }])
    expect(stored(backend.entries)).toEqual({ bossKey: 'Ctrl+Shift+B', quickInput: 'Alt+W' })
    expect(shortcuts.state).toMatchObject({ failed: false, message: SUCCESS_MESSAGE })
  })

  it('stores nothing when the host refuses, and says why', async () => {
    const { shortcuts, backend } = await withEditor(() => {
      throw new HostError('注册老板键失败 [Alt+Q]: 已被占用', 'update_global_shortcuts')
    })
    expect(await shortcuts.apply('Alt+Q', 'Alt+W')).toBe(false)
    expect(backend.entries.get('ruvo.settings')).toBe(JSON.stringify({ monthlySalary: 5000 }))
    expect(shortcuts.state.message).toBe('热键注册失败: 注册老板键失败 [Alt+Q]: 已被占用\n请检查热键是否已被其它系统软件占用')
  })

  it('at start-up registers saved keys only when they differ from the defaults', async () => {
    const a = await withEditor(() => null)
    await a.shortcuts.applySaved()
    expect(a.calls).toEqual([])

    const s = await setup({ 'ruvo.settings': JSON.stringify({ shortcuts: { bossKey: 'Alt+Q', quickInput: 'Ctrl+Alt+J' } }) })
    const calls: unknown[] = []
    s.host.handle('update_global_shortcuts', (args) => {
      calls.push(args)
      throw new HostError('注册老板键失败 [Alt+Q]: busy', 'update_global_shortcuts')
    })
    const shortcuts = createShortcuts(s.client, new SettingsEditor(s.store, s.client, update))
    await shortcuts.applySaved()
    expect(calls).toEqual([{ bossKey: 'Alt+Q', quickKey: 'Ctrl+Alt+J' }])
    expect(shortcuts.state).toMatchObject({ failed: true })
    expect(shortcuts.state.message).toContain('注册老板键失败 [Alt+Q]: busy')
  })
})
