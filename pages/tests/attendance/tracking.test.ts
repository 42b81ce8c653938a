import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient } from '../../src/store/localStore'
import { DEFAULT_SETTINGS } from '../../src/settings/settingsDefaults'
import { startControlCenterTracking } from '../../src/attendance/tracking'

const at = (h: number, m: number, s = 0, day = 14) => new Date(2026, 11, day, h, m, s).getTime()

async function controlCenter(settings: object, idleAnswer: number | null, initial: Record<string, string> = {}) {
  const host = new FakeHost()
  const backend = installFakeStore(host, { 'ruvo.settings': JSON.stringify({ ...DEFAULT_SETTINGS, monthlySalary: 9000, ...settings }), ...initial })
  host.handle('get_idle_ms', () => idleAnswer)
  const client = host.client('settings')
  const store = new LocalStoreClient(client)
  await store.init()
  const clock = { t: at(9, 30) }
  let every: (() => void) | null = null
  const tracking = startControlCenterTracking(store, client, () => clock.t, { setInterval: (fn) => (every = fn), clearInterval: () => {} })
  await tracking.tick()
  const ledger = () => JSON.parse(backend.entries.get('ruvo.attendance') ?? '{}')
  return { host, tracking, clock, ledger, every: () => every!() }
}

describe('the control center\'s tracking', () => {
  it('takes the idle time from the latest idle tick, grown by the time since: nobody there, no record', async () => {
    const cc = await controlCenter({}, null)
    expect(cc.ledger()).toEqual({}) // the host could not tell: only earlier days are closed
    cc.host.emitTo(null, 'ruvo:idle-tick', { idle_ms: 20_000, is_idle_5m: false })
    cc.clock.t = at(9, 30, 50) // 70 s without input by now
    cc.every()
    await cc.tracking.tick()
    expect(cc.ledger()).toEqual({})
    cc.host.emitTo(null, 'ruvo:idle-tick', { idle_ms: 1000, is_idle_5m: false })
    await cc.tracking.tick()
    expect(cc.ledger()['2026-12-14']).toMatchObject({ clockIn: '09:30' })
    cc.tracking.stop()
  })

  it('asks the host when no idle tick came lately, and ignores ticks without a sound idle time', async () => {
    const cc = await controlCenter({}, 0)
    expect(cc.ledger()['2026-12-14']).toMatchObject({ clockIn: '09:30' })
    const away = await controlCenter({}, 2 * 3600_000)
    away.host.emitTo(null, 'ruvo:idle-tick', { idle_ms: 'soon' })
    away.host.emitTo(null, 'ruvo:idle-tick', { idle_ms: -5 })
    await away.tracking.tick()
    expect(away.ledger()).toEqual({})
    cc.tracking.stop()
    away.tracking.stop()
  })

  it('does nothing with an inverted schedule, which would clock out before clocking in', async () => {
    const yesterday = { '2026-12-11': { date: '2026-12-11', clockIn: '09:00', lastActiveHM: '17:00', status: 'normal', source: 'auto', updatedAt: 1 } }
    const cc = await controlCenter({ workStart: '18:00', workEnd: '09:00' }, 0, { 'ruvo.attendance': JSON.stringify(yesterday) })
    expect(cc.ledger()).toEqual(yesterday)
    cc.tracking.stop()
  })
})
