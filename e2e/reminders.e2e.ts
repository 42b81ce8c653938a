// Labour-law reminders in the real program: the pet window's 1 s loop speaks through the HUD and
// hands a notice to the desktop's notification service, once per reminder, not under the boss key.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { spawn } from 'node:child_process'
import { createInterface } from 'node:readline'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, repoRoot, waitUntil } from './harness'
import { track } from './desktop'

/** A private session bus, and every Notifications message that crosses it, as dbus-monitor prints it. */
async function privateBus(): Promise<{ address: string; traffic: () => string; stop: () => void }> {
  const daemon = track(
    spawn('dbus-daemon', [`--config-file=${join(repoRoot, 'host/tests/bare-session-bus.conf')}`, '--nofork', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    }),
  )
  const address = await new Promise<string>((resolve, reject) => {
    createInterface({ input: daemon.stdout! }).once('line', (line) => resolve(line.trim()))
    daemon.once('exit', (code) => reject(new Error(`dbus-daemon exited with ${code}`)))
  })
  let seen = ''
  const monitor = track(spawn('dbus-monitor', ['--address', address, "interface='org.freedesktop.Notifications'"], { stdio: ['ignore', 'pipe', 'ignore'] }))
  monitor.stdout!.on('data', (d: Buffer) => (seen += d.toString()))
  await waitUntil(() => seen.length > 0, 'dbus-monitor to attach')
  return {
    address,
    traffic: () => seen,
    stop: () => {
      monitor.kill()
      daemon.kill()
    },
  }
}

/** Notify calls on the bus whose summary is `title`. */
function notifies(traffic: string, title: string): number {
  return traffic.split('member=Notify').slice(1).filter((call) => call.includes(`string "${title}"`)).length
}

// Tuesday 10 March 2026, a workday, in the users' time zone.
const tuesday = (clock: string) => String(Date.parse(`2026-03-10T${clock}+08:00`))
const SETTINGS = JSON.stringify({ monthlySalary: 21_750 })

async function speeches(app: App): Promise<{ text: string; ms: number; warn: boolean }[]> {
  return (await app.recorded('pet-hud', 'ruvo:hud-say')).map((e) => e.payload as { text: string; ms: number; warn: boolean })
}

async function setUp(app: App): Promise<void> {
  await app.record('pet-hud', ['ruvo:hud-say'])
  await app.record('settings', ['ruvo:boss'])
}

describe('reminders', () => {
  let bus: Awaited<ReturnType<typeof privateBus>>
  let app: App | undefined
  beforeAll(async () => {
    bus = await privateBus()
  })
  afterEach(async () => {
    await app?.stop()
    app = undefined
  })
  afterAll(() => bus?.stop())

  const start = (clock: string, home?: string) =>
    App.start({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address, TZ: 'Asia/Shanghai', RUVO_E2E_NOW: tuesday(clock) } })

  it('says 午休时间 once at 12:00:30 on a workday, and nothing after a restart at 12:01', async () => {
    app = await start('12:00:30')
    await setUp(app)
    await app.evaluate('pet', `window.__ruvoTest.LocalStore.set('ruvo.settings', ${JSON.stringify(SETTINGS)})`)
    await waitUntil(() => notifies(bus.traffic(), '柴柴：午休时间') === 1, 'the lunch notice on the bus', 15_000)
    await app.waitForEvent('pet-hud', 'ruvo:hud-say')
    expect(await speeches(app)).toEqual([{ text: '午休时间：该吃饭啦，休息一下，下午继续赚钱～', ms: 9000, warn: false }])
    expect(bus.traffic()).toContain('string "该吃饭啦，休息一下，下午继续赚钱～"')
    const fired = JSON.parse(await app.evaluate<string>('pet', `window.__ruvoTest.LocalStore.get('ruvo.fired')`))
    expect(Object.keys(fired)).toEqual(['2026-03-10:lunch'])
    // Several more runs of the loop: still one.
    await sleep(3000)
    expect(notifies(bus.traffic(), '柴柴：午休时间')).toBe(1)
    expect(await speeches(app)).toHaveLength(1)

    const home = app.home
    await app.stop({ keepHome: true })
    app = await start('12:01:00', home)
    await setUp(app)
    await sleep(4000)
    expect(await speeches(app)).toEqual([])
    expect(notifies(bus.traffic(), '柴柴：午休时间')).toBe(1)
  })

  it('says nothing at 18:00:30 while the boss key hides everything, and 到点下班！ once restored', async () => {
    app = await start('18:00:30')
    await setUp(app)
    app.xdotool('key', 'ctrl+alt+h')
    await app.waitForEvent('settings', 'ruvo:boss', 1)
    await waitUntil(() => app!.evaluate<boolean>('pet', 'window.__ruvoTest.petLoops.bossHidden'), 'the pet loop to see the boss key')
    await app.evaluate('pet', `window.__ruvoTest.LocalStore.set('ruvo.settings', ${JSON.stringify(SETTINGS)})`)
    await sleep(4000)
    expect(await speeches(app)).toEqual([])
    expect(notifies(bus.traffic(), '柴柴：到点下班！')).toBe(0)

    app.xdotool('key', 'ctrl+alt+h')
    await app.waitForEvent('settings', 'ruvo:boss', 2)
    await waitUntil(() => notifies(bus.traffic(), '柴柴：到点下班！') === 1, 'the off-work notice on the bus', 15_000)
    await app.waitForEvent('pet-hud', 'ruvo:hud-say')
    const [said] = await speeches(app)
    expect(said).toEqual({
      text: '到点下班！：今天已赚 ¥1000.00。需要加班请点宠物下方「开始加班」，我会按法定倍率计费。',
      ms: 9000,
      warn: false,
    })
  })
})
