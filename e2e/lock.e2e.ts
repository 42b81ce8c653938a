// The control center's lock in the real program, with real keys and clicks: a passcode set in
// the lock tab, the sidebar button minimising, the tray bringing it back still locked, focus
// and the accessibility tree kept inside the lock screen, a tab from the HUD held until the
// unlock, wrong guesses throttled across a restart, a reload staying locked, and auto-lock from
// the host's real idle ticks.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, waitUntil } from './harness'
import { startDesktop, type Desktop } from './desktop'
import { clickIcon, openMenu, startTrayHost, trayIcon } from './tray-helpers'
import { capture, clickOn, currentPage, focusControlCenter, key, locked, stored, text, typeText, wmState } from './lock-helpers'

const PASSCODE = '2468'

async function focusIsInLockScreen(app: App): Promise<boolean> {
  return app.evaluate<boolean>('settings', `!!document.activeElement?.closest('[data-testid="lock-screen"]')`)
}

async function submitGuess(app: App, guess: string): Promise<void> {
  await waitUntil(async () => app.evaluate<boolean>('settings', `document.activeElement?.dataset.testid === 'lock-field'`), 'the field to have focus')
  typeText(app, guess)
  key(app, 'Return')
  await waitUntil(async () => (await app.evaluate<string>('settings', `document.querySelector('[data-testid="lock-field"]')?.value ?? ''`)) === '', 'the field to be emptied')
  await sleep(300)
}

describe('the lock screen', () => {
  let desktop: Desktop
  let stopTray: () => void
  let app: App
  beforeAll(async () => {
    desktop = await startDesktop()
    stopTray = await startTrayHost(desktop)
    app = await App.start({ desktop })
  }, 60_000)
  afterAll(async () => {
    await app?.stop({ keepHome: false }).catch(() => {})
    stopTray?.()
    await desktop?.stop()
  })

  async function trayOpensControlCenter(): Promise<void> {
    await clickIcon(app, await trayIcon(app), 3)
    await waitUntil(() => openMenu(app) !== undefined, 'the tray menu to open')
    app.xdotool('key', 'Down', 'Down', 'Down', 'Return') // 控制中心与全国榜单
    await waitUntil(() => openMenu(app) === undefined, 'the tray menu to close')
  }

  it('sets a passcode in the lock tab by typing it', async () => {
    await focusControlCenter(app)
    await clickOn(app, '[data-testid="lock-button"]')
    await waitUntil(async () => (await text(app, '[data-testid="lock-state"]')) !== null, 'the lock tab')
    expect(await text(app, '[data-testid="lock-state"]')).toContain('锁屏未开启')
    // Typing starts in the passcode field (not on the tab strip above it); Tab moves to the confirmation.
    await waitUntil(async () => app.evaluate<boolean>('settings', `!!document.activeElement?.closest('[data-testid="lock-new"]')`), 'the passcode field to have focus')
    typeText(app, PASSCODE)
    key(app, 'Tab')
    typeText(app, PASSCODE)
    await capture(app, 'lock-tab')
    await clickOn(app, '.ui-dialog__button.is-primary')
    await waitUntil(async () => (await stored(app, 'ruvo.lock_config_v1')) !== null, 'the config to be stored')
    const config = JSON.parse((await stored(app, 'ruvo.lock_config_v1'))!)
    expect(config).toMatchObject({ enabled: true, autoLockMinutes: 10, lockOnStartup: false })
    expect(JSON.stringify(config)).not.toContain(PASSCODE)
  }, 60_000)

  it('" 🔒 锁屏 " locks and minimises; the tray brings it back locked', async () => {
    await clickOn(app, '[data-testid="lock-button"]')
    await waitUntil(() => wmState(app) === 'Iconic', 'the window to be minimised')
    expect(await locked(app)).toBe(true)
    expect(await stored(app, 'ruvo.lock_engaged_v1')).toBe('1')
    await trayOpensControlCenter()
    await waitUntil(() => wmState(app) === 'Normal', 'the window to come back')
    expect(await locked(app)).toBe(true)
    await sleep(500)
    await capture(app, 'lock-screen')
  }, 60_000)

  it('keeps Tab inside the lock screen and the content out of the accessibility tree', async () => {
    await focusControlCenter(app)
    await clickOn(app, '[data-testid="lock-field"]')
    for (let i = 0; i < 6; i++) {
      key(app, 'Tab')
      expect(await focusIsInLockScreen(app)).toBe(true)
    }
    const client = app.clients.get('settings')!
    await client.Accessibility.enable()
    const { nodes } = (await client.Accessibility.getFullAXTree({})) as { nodes: { ignored?: boolean; name?: { value?: unknown } }[] }
    const names = nodes.filter((n) => !n.ignored).map((n) => String(n.name?.value ?? ''))
    expect(names.some((n) => n.includes('砚川工伴 · 已锁定'))).toBe(true)
    for (const hidden of ['薪资与税务', '系统设置', '控制中心导航', '宿主信息面板']) expect(names.filter((n) => n.includes(hidden))).toEqual([])
    await client.Accessibility.disable()
  }, 30_000)

  it('a tab from the HUD shows nothing; a wrong passcode is refused; a reload stays locked; the right one opens the tab', async () => {
    const before = await currentPage(app)
    await app.evaluate('pet-hud', `window.__ruvoTest.host.emit('ruvo:open-tab', { tab: 'todos', subPage: 'todo' }); true`)
    await sleep(600)
    expect(await currentPage(app)).toBe(before)
    expect(await locked(app)).toBe(true)

    await submitGuess(app, '0000')
    expect(await text(app, '[data-testid="lock-message"]')).toBe('密码错误，请重新输入！')

    await app.clients.get('settings')!.Page.reload({})
    await waitUntil(async () => (await app.evaluate<boolean>('settings', `!!window.__ruvoTest?.lock`).catch(() => false)), 'the page to load again', 20_000)
    await waitUntil(() => locked(app), 'the reloaded page to be locked')

    // The reload forgot the HUD's tab; ask again, then unlock.
    await app.evaluate('pet-hud', `window.__ruvoTest.host.emit('ruvo:open-tab', { tab: 'todos', subPage: 'todo' }); true`)
    await sleep(400)
    await focusControlCenter(app)
    await submitGuess(app, PASSCODE)
    await waitUntil(async () => !(await locked(app)), 'the unlock')
    await waitUntil(async () => (await currentPage(app)) === 'todos', 'the recorded tab to open')
    expect(await stored(app, 'ruvo.lock_engaged_v1')).toBeNull()
  }, 60_000)

  it('five misses throttle, also across a restart', async () => {
    await clickOn(app, '[data-testid="lock-button"]')
    await waitUntil(() => locked(app), 'locked again')
    await trayOpensControlCenter()
    await focusControlCenter(app)
    for (let i = 0; i < 5; i++) await submitGuess(app, `99${i}9`)
    await waitUntil(async () => /^尝试次数过多，请 \d+ 秒后再试$/.test((await text(app, '[data-testid="lock-message"]')) ?? ''), 'the throttle message')
    expect(await app.evaluate<boolean>('settings', `document.querySelector('[data-testid="lock-field"]').disabled`)).toBe(true)
    await capture(app, 'lock-throttled')

    const home = app.home
    await app.stop({ keepHome: true })
    app = await App.start({ desktop, home })
    await focusControlCenter(app)
    await waitUntil(() => locked(app), 'a restart to come back locked')
    await waitUntil(async () => /^尝试次数过多/.test((await text(app, '[data-testid="lock-message"]')) ?? ''), 'the throttle to survive the restart')
  }, 90_000)
})

describe('auto-lock', () => {
  let app: App | undefined
  afterAll(async () => app?.stop())

  it('locks after one idle minute, from the host\'s idle ticks', async () => {
    app = await App.start()
    await focusControlCenter(app)
    await app.evaluate('settings', `window.__ruvoTest.lock.setPasscode('${PASSCODE}', 1, false).then(() => true)`)
    expect(await locked(app)).toBe(false)
    await app.record('settings', ['ruvo:idle-tick'])
    const started = Date.now()
    app.xdotool('mousemove', '10', '10')
    await waitUntil(() => locked(app!), 'the auto-lock', 100_000)
    const after = Date.now() - started
    expect(after).toBeGreaterThanOrEqual(59_000)
    const ticks = await app.recorded('settings', 'ruvo:idle-tick')
    expect(ticks.some((t) => ((t.payload as { idle_ms?: number }).idle_ms ?? 0) >= 60_000)).toBe(true)
  }, 130_000)
})
