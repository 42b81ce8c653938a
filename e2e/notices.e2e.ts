// Desktop notifications from a page reach the desktop's notification service on the session bus.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { spawn } from 'node:child_process'
import { createInterface } from 'node:readline'
import { join } from 'node:path'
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
  await waitUntil(() => seen.length > 0, 'dbus-monitor to attach') // it greets with its own NameAcquired
  return {
    address,
    traffic: () => seen,
    stop: () => {
      monitor.kill()
      daemon.kill()
    },
  }
}

describe('desktop notifications', () => {
  let app: App
  let bus: Awaited<ReturnType<typeof privateBus>>
  beforeAll(async () => {
    bus = await privateBus()
    app = await App.start({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } })
  })
  afterAll(async () => {
    await app?.stop()
    bus?.stop()
  })

  it('grants the pet page permission and hands its notice to the notification service', async () => {
    expect(await app.evaluate('pet', 'window.__ruvoTest.host.notices.requestPermission()')).toBe(true)
    expect(await app.evaluate('pet', 'window.__ruvoTest.host.notices.permitted()')).toBe(true)
    expect(await app.evaluate('pet', `window.__ruvoTest.host.notices.show('午休提醒', { body: '十二点了，去吃饭吧' })`)).toBe(true)
    await waitUntil(() => /member=Notify/.test(bus.traffic()), 'a Notify call on the bus')
    const call = bus.traffic().slice(bus.traffic().indexOf('member=Notify'))
    expect(call).toContain('string "砚川工伴"')
    expect(call).toContain('string "午休提醒"')
    expect(call).toContain('string "十二点了，去吃饭吧"')
  })

  it('tells the page a notice is gone when no notification service takes it', async () => {
    // This bus has no notification service: the call above went unanswered.
    const outcome = await app.evaluate(
      'pet',
      `new Promise((done) => {
        const notice = new Notification('站起来活动一下')
        notice.onclose = () => done('closed')
        setTimeout(() => done('still open'), 5000)
      })`,
    )
    expect(outcome).toBe('closed')
  })
})
