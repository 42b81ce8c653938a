// The boss key, the quick-input key, the tray and the OS-integration commands, driven with
// real key presses and clicks on a private desktop.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { existsSync, readFileSync, realpathSync } from 'node:fs'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, binary, labels, waitUntil, type Label } from './harness'
import { startDesktop, type Desktop } from './desktop'
import { clickIcon, openMenu, startTrayHost, trayIcon } from './tray-helpers'

const hostEvents = ['ruvo:boss', 'ruvo:quick-input', 'ruvo:tray-ot', 'ruvo:awakening-replay', 'ruvo:awakening-finished']

function viewable(app: App): Record<Label, boolean> {
  return Object.fromEntries(labels.map((l) => [l, app.isViewable(l)])) as Record<Label, boolean>
}

const allHidden = { pet: false, 'pet-hud': false, settings: false, awakening: false }
const petOnly = { pet: true, 'pet-hud': false, settings: false, awakening: false }

async function bossEvents(app: App): Promise<unknown[]> {
  return (await app.recorded('settings', 'ruvo:boss')).map((e) => e.payload)
}

/** Presses a key combination and waits for the boss event it must cause. */
async function pressBoss(app: App, keys: string, expected: boolean): Promise<void> {
  const before = (await bossEvents(app)).length
  app.xdotool('key', keys)
  const events = await app.waitForEvent('settings', 'ruvo:boss', before + 1)
  expect(events.at(-1)!.payload).toBe(expected)
}

/** A key that must not toggle: after a pause, no new boss event and the windows as they were. */
async function pressNothing(app: App, keys: string): Promise<void> {
  const before = await bossEvents(app)
  const shown = viewable(app)
  app.xdotool('key', keys)
  await sleep(700)
  expect(await bossEvents(app)).toEqual(before)
  expect(viewable(app)).toEqual(shown)
}

describe('global shortcuts and OS commands', () => {
  let app: App
  beforeAll(async () => {
    app = await App.start()
    await app.record('settings', hostEvents)
  })
  afterAll(async () => app?.stop())

  it('registers the default keys at start-up without a complaint', () => {
    expect(app.stderr).not.toMatch(/注册失败/)
  })

  it('Ctrl+Alt+H hides all four windows, and again brings back the pet only', async () => {
    await pressBoss(app, 'ctrl+alt+h', true)
    await waitUntil(() => labels.every((l) => !app.isViewable(l)), 'every window to hide')
    await pressBoss(app, 'ctrl+alt+h', false)
    await waitUntil(() => app.isViewable('pet'), 'the pet to come back')
    expect(viewable(app)).toEqual(petOnly)
  })

  it('works with NumLock or CapsLock on, and a held key toggles once', async () => {
    for (const lock of ['Num_Lock', 'Caps_Lock']) {
      app.xdotool('key', lock)
      await pressBoss(app, 'ctrl+alt+h', true)
      await pressBoss(app, 'ctrl+alt+h', false)
      app.xdotool('key', lock)
    }
    // Held past the keyboard's auto-repeat delay: the repeats are not new presses.
    const before = (await bossEvents(app)).length
    app.xdotool('keydown', 'ctrl+alt+h')
    await sleep(1500)
    app.xdotool('keyup', 'ctrl+alt+h')
    await sleep(500)
    expect(await bossEvents(app)).toHaveLength(before + 1)
    await pressBoss(app, 'ctrl+alt+h', false)
    expect(viewable(app)).toEqual(petOnly)
  })

  it('Ctrl+Alt+J brings the pet forward with the focus and asks for the input box', async () => {
    await pressBoss(app, 'ctrl+alt+h', true)
    await waitUntil(() => !app.isViewable('pet'), 'the pet to hide')
    app.xdotool('key', 'ctrl+alt+j')
    await app.waitForEvent('settings', 'ruvo:quick-input')
    await waitUntil(() => app.isViewable('pet'), 'the pet to show')
    await waitUntil(() => app.xdotool('getactivewindow') === app.windowId('pet'), 'the pet to take the focus')
    // The quick key does not touch the boss flag: the next toggle is the "show" half.
    await pressBoss(app, 'ctrl+alt+h', false)
  })

  it('update_global_shortcuts moves the boss key; the old one stops working', async () => {
    const moved = await app.invoke('settings', 'update_global_shortcuts', { bossKey: 'Ctrl+Shift+B', quickKey: 'Ctrl+Alt+J' })
    expect(moved).toEqual({ ok: true, value: null })
    await pressNothing(app, 'ctrl+alt+h')
    await pressBoss(app, 'ctrl+shift+b', true)
    await pressBoss(app, 'ctrl+shift+b', false)
  })

  it('a bad key changes nothing; a key another program holds fails with its reason', async () => {
    const bad = await app.invoke('settings', 'update_global_shortcuts', { bossKey: 'Ctrl+Alt+', quickKey: 'Ctrl+Alt+J' })
    expect(bad).toEqual({ ok: false, error: '解析老板键失败 [Ctrl+Alt+]: 最后一个 "+" 后缺少按键' })
    await pressBoss(app, 'ctrl+shift+b', true)
    await pressBoss(app, 'ctrl+shift+b', false)

    // The window manager (openbox) holds Super+D for "show desktop".
    const held = await app.invoke('settings', 'update_global_shortcuts', { bossKey: 'Super+D', quickKey: 'Ctrl+Alt+J' })
    expect(held).toEqual({ ok: false, error: '注册老板键失败 [Super+D]: 该组合键已被其他程序占用 (X BadAccess)' })
    // A change that fails registers the old pair again: the user is never left without a boss key.
    await pressBoss(app, 'ctrl+shift+b', true)
    await pressBoss(app, 'ctrl+shift+b', false)

    const back = await app.invoke('settings', 'update_global_shortcuts', { bossKey: 'Ctrl+Alt+H', quickKey: 'Ctrl+Alt+J' })
    expect(back).toEqual({ ok: true, value: null })
    await pressBoss(app, 'ctrl+alt+h', true)
    await pressBoss(app, 'ctrl+alt+h', false)
  })

  it('replays and closes the awakening window', async () => {
    expect(await app.invoke('pet', 'replay_awakening_window')).toEqual({ ok: true, value: null })
    await app.waitForEvent('settings', 'ruvo:awakening-replay')
    await waitUntil(() => app.isViewable('awakening'), 'the awakening window to show')
    expect(app.geometry('awakening')).toMatchObject({ x: (1920 - 1080) / 2, y: (1080 - 700) / 2 })

    expect(await app.invoke('awakening', 'close_awakening_window')).toEqual({ ok: true, value: null })
    await app.waitForEvent('settings', 'ruvo:awakening-finished')
    await waitUntil(() => !app.isViewable('awakening') && app.isViewable('settings'), 'the control center instead')

    // No audio device here: the sound commands still answer, and nothing breaks.
    expect(await app.invoke('pet', 'play_awakening_audio')).toEqual({ ok: true, value: null })
    expect(await app.invoke('pet', 'play_awakening_audio')).toEqual({ ok: true, value: null })
    expect(await app.invoke('pet', 'stop_awakening_audio')).toEqual({ ok: true, value: null })
  })

  it('saves exports into Downloads under their own name only', async () => {
    const downloads = join(app.home, 'Downloads')
    const doc = await app.invoke<string>('settings', 'save_report_document', { filename: '../../周报.html', content: '<h1>周报</h1>' })
    expect(doc).toEqual({ ok: true, value: join(downloads, '周报.html') })
    expect(readFileSync(join(downloads, '周报.html'), 'utf8')).toBe('<h1>周报</h1>')

    const bin = await app.invoke('settings', 'save_report_binary', { filename: 'C:\\x\\deck.pptx', base64Data: 'UEsDBA==' })
    expect(bin).toEqual({ ok: true, value: join(downloads, 'deck.pptx') })
    expect([...readFileSync(join(downloads, 'deck.pptx'))]).toEqual([0x50, 0x4b, 0x03, 0x04])

    const bad = await app.invoke('settings', 'save_report_binary', { filename: 'bad.pptx', base64Data: 'UEs*BA==' })
    expect(bad).toEqual({ ok: false, error: "Base64 解码失败: 第 4 个字符 '*' 不是 Base64 字符" })
    expect(existsSync(join(downloads, 'bad.pptx'))).toBe(false)
  })

  it('turns autostart on and off through the XDG autostart entry', async () => {
    const entry = join(app.home, '.config', 'autostart', 'com.ruvo.pet.desktop')
    // Until the user has chosen, the control center's first start turns autostart on.
    await waitUntil(
      async () => (await app.invoke('settings', 'is_autostart_enabled')).ok && existsSync(entry),
      'the first start to turn autostart on',
    )
    expect(await app.invoke('settings', 'is_autostart_enabled')).toEqual({ ok: true, value: true })
    expect(readFileSync(entry, 'utf8')).toContain(`\nExec="${realpathSync(binary)}" --silent\n`)
    expect(await app.invoke('settings', 'set_autostart', { enabled: false })).toEqual({ ok: true, value: true })
    expect(await app.invoke('settings', 'set_autostart', { enabled: false })).toEqual({ ok: true, value: false })
    expect(await app.invoke('settings', 'is_autostart_enabled')).toEqual({ ok: true, value: false })
    expect(await app.invoke('settings', 'set_autostart', { enabled: true })).toEqual({ ok: true, value: true })
    expect(await app.invoke('settings', 'is_autostart_enabled')).toEqual({ ok: true, value: true })
  })

  it('tells an unreadable credential store apart from a missing key', async () => {
    // This desktop has no session bus, so no Secret Service.
    const read = await app.invoke('settings', 'get_secret', { key: 'vault_master_key_v1' })
    expect(read.ok).toBe(false)
    expect(read.ok ? '' : read.error).toMatch(/^读取系统凭据库失败: .+/)
  })
})

describe('tray icon under a real tray host', () => {
  let desktop: Desktop
  let stopTray: () => void
  let app: App
  beforeAll(async () => {
    desktop = await startDesktop()
    stopTray = await startTrayHost(desktop)
    app = await App.start({ desktop })
    await app.record('settings', hostEvents)
  })
  afterAll(async () => {
    await app?.stop()
    stopTray?.()
    await desktop?.stop()
  })

  /** Opens the menu with a right click and picks the entry `steps` down from the top. */
  async function choose(steps: number): Promise<void> {
    await clickIcon(app, await trayIcon(app), 3)
    await waitUntil(() => openMenu(app) !== undefined, 'the tray menu to open')
    app.xdotool('key', ...Array(steps).fill('Down'), 'Return')
    await waitUntil(() => openMenu(app) === undefined, 'the tray menu to close')
  }

  it('a left click toggles the boss state on release, without opening the menu', async () => {
    const icon = await trayIcon(app)
    await sleep(500)
    app.xdotool('mousemove', String(icon.x + icon.width / 2), String(icon.y + icon.height / 2))
    app.xdotool('mousedown', '1')
    await sleep(400)
    expect(await bossEvents(app)).toEqual([])
    app.xdotool('mouseup', '1')
    await app.waitForEvent('settings', 'ruvo:boss', 1)
    await waitUntil(() => labels.every((l) => !app.isViewable(l)), 'every window to hide')
    expect(openMenu(app)).toBeUndefined()
    await clickIcon(app, icon, 1)
    const events = await app.waitForEvent('settings', 'ruvo:boss', 2)
    expect(events.map((e) => e.payload)).toEqual([true, false])
    await waitUntil(() => app.isViewable('pet'), 'the pet to come back')
    expect(viewable(app)).toEqual(petOnly)
  })

  it('a right click opens the menu and toggles nothing', async () => {
    await clickIcon(app, await trayIcon(app), 3)
    await waitUntil(() => openMenu(app) !== undefined, 'the tray menu to open')
    app.xdotool('key', 'Escape')
    await waitUntil(() => openMenu(app) === undefined, 'the tray menu to close')
    expect(await bossEvents(app)).toEqual([true, false])
  })

  it('runs each menu entry in its place', async () => {
    await choose(1) // 显示 / 隐藏宠物
    await app.waitForEvent('settings', 'ruvo:boss', 3)
    await waitUntil(() => labels.every((l) => !app.isViewable(l)), 'every window to hide')
    await choose(1)
    await app.waitForEvent('settings', 'ruvo:boss', 4)
    expect(await bossEvents(app)).toEqual([true, false, true, false])

    await choose(2) // 呼出 AI狗头军师 输入框
    await app.waitForEvent('settings', 'ruvo:quick-input')

    expect(app.isViewable('settings')).toBe(false)
    await choose(3) // 控制中心与全国榜单
    await waitUntil(() => app.isViewable('settings'), 'the control center to open')

    await choose(4) // ⚡ 重播砚川系统觉醒特效
    await app.waitForEvent('settings', 'ruvo:awakening-replay')
    await waitUntil(() => app.isViewable('awakening'), 'the awakening window to show')

    await choose(5) // 开始 / 结束加班
    await app.waitForEvent('settings', 'ruvo:tray-ot')
  })

  it('退出 ends the program with exit code 0', async () => {
    await choose(6) // past the separator
    await waitUntil(() => app.exitCode !== null, 'the program to end', 15_000)
    expect({ code: app.exitCode, signal: app.exitSignal }, `stderr: ${app.stderr}`).toEqual({ code: 0, signal: null })
    expect(viewable(app)).toEqual(allHidden)
  })
})
