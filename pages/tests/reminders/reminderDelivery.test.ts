import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient, StoreWriteError } from '../../src/store/localStore'
import type { OvertimeSession } from '../../src/engine/overtimeSession'
import { HUD_SAY, reminderDelivery, startReminderLoop, type EverySecond } from '../../src/reminders/reminderDelivery'
import { DEFAULT_SETTINGS, type AppSettings } from '../../src/settings/settingsDefaults'
import { at } from '../engine/fixtures/tickerSettings'

function settingsJson(change?: (s: AppSettings) => void): string {
  const s = structuredClone(DEFAULT_SETTINGS)
  s.monthlySalary = 21_750
  change?.(s)
  return JSON.stringify(s)
}

interface Rig {
  host: FakeHost
  backend: { entries: Map<string, string> }
  clock: { ms: number }
  hidden: { on: boolean }
  sessions: OvertimeSession[]
  /** Starts (or restarts) the pet window on the same stored data. */
  window(): Promise<{ store: LocalStoreClient; run: () => Promise<void>; errors: StoreWriteError[] }>
  speeches(): { text: string; ms: number; warn: boolean }[]
}

async function rig(options: { settings?: string; failFired?: boolean; permission?: NotificationPermission } = {}): Promise<Rig> {
  const host = new FakeHost()
  host.noticePermission = options.permission ?? 'granted'
  const backend = installFakeStore(host, { 'ruvo.settings': options.settings ?? settingsJson() }, {
    failWith: (key) => (options.failFired && key === 'ruvo.fired' ? '写入失败: disk full' : null),
  })
  const clock = { ms: 0 }
  const hidden = { on: false }
  const sessions: OvertimeSession[] = []
  return {
    host, backend, clock, hidden, sessions,
    async window() {
      const client = host.client('pet')
      const store = new LocalStoreClient(client)
      await store.init()
      const errors: StoreWriteError[] = []
      store.onWriteError((e) => errors.push(e))
      const delivery = reminderDelivery({ host: client, store, now: () => clock.ms, bossHidden: () => hidden.on, sessions: () => sessions })
      return { store, run: () => delivery.deliverDueReminders(), errors }
    },
    speeches: () => host.sent.filter((e) => e.name === HUD_SAY).map((e) => e.payload as { text: string; ms: number; warn: boolean }),
  }
}

const tue = (h: number, m = 0, s = 0) => at(2026, 3, 10, h, m, s).getTime()

describe('deliverDueReminders', () => {
  it('speaks and notifies once, marks and logs, and stays quiet after a restart', async () => {
    const r = await rig()
    r.clock.ms = tue(12, 0, 30)
    const first = await r.window()
    await first.run()
    r.clock.ms += 1000
    await first.run()
    expect(r.speeches()).toEqual([{ text: '午休时间：该吃饭啦，休息一下，下午继续赚钱～', ms: 9000, warn: false }])
    expect(r.host.notices).toEqual([{ from: 'pet', title: '柴柴：午休时间', body: '该吃饭啦，休息一下，下午继续赚钱～', tag: '2026-03-10:lunch' }])
    expect(JSON.parse(r.backend.entries.get('ruvo.fired')!)).toEqual({ '2026-03-10:lunch': tue(12, 0, 30) })
    expect(JSON.parse(r.backend.entries.get('ruvo.reminderLog')!)).toEqual([
      { id: '2026-03-10:lunch', level: 'info', title: '午休时间', body: '该吃饭啦，休息一下，下午继续赚钱～', ts: tue(12, 0, 30) },
    ])
    r.clock.ms = tue(12, 1)
    const restarted = await r.window()
    await restarted.run()
    expect(r.speeches()).toHaveLength(1)
    expect(r.host.notices).toHaveLength(1)
  })

  it('repeats nothing, not even the failure, when the host refuses the bookkeeping', async () => {
    const r = await rig({ failFired: true })
    r.clock.ms = tue(12, 0, 30)
    const w = await r.window()
    for (let i = 0; i < 5; i++) {
      await w.run()
      r.clock.ms += 1000
    }
    expect(r.speeches()).toHaveLength(1)
    expect(r.host.notices).toHaveLength(1)
    expect(w.errors).toHaveLength(1)
    expect(r.backend.entries.has('ruvo.fired')).toBe(false)
    expect(r.backend.entries.has('ruvo.reminderLog')).toBe(false) // one transaction: neither is written
  })

  it('delivers nothing while boss-hidden, and what is due once shown again', async () => {
    const r = await rig()
    const w = await r.window()
    r.hidden.on = true
    r.clock.ms = tue(18, 0, 30)
    await w.run()
    expect(r.speeches()).toEqual([])
    expect(r.backend.entries.has('ruvo.fired')).toBe(false)
    r.hidden.on = false
    r.clock.ms += 1000
    await w.run()
    expect(r.speeches().map((s) => s.text)).toEqual(['到点下班！：今天已赚 ¥1000.00。需要加班请点宠物下方「开始加班」，我会按法定倍率计费。'])
  })

  it('speaks two reminders of one run in order and raises two tagged notices', async () => {
    const r = await rig({ settings: settingsJson((s) => (s.petName = '旺财')) })
    r.sessions.push({ start: tue(18) })
    r.clock.ms = tue(19, 0, 10)
    const w = await r.window()
    await w.run()
    expect(r.speeches()).toEqual([
      { text: '已进入加班时间：工作日延长工作时间，应不低于小时工资的 150%（劳动法第44条）。', ms: 9000, warn: false },
      { text: '今日加班已超 1 小时：一般每日延长工作时间不超过 1 小时；因特殊原因最多 3 小时（劳动法第41条）。', ms: 9000, warn: true },
    ])
    expect(r.host.notices.map((n) => [n.title, n.tag])).toEqual([
      ['旺财：已进入加班时间', '2026-03-10:ot-start'],
      ['旺财：今日加班已超 1 小时', '2026-03-10:ot-1h'],
    ])
    expect(JSON.parse(r.backend.entries.get('ruvo.reminderLog')!).map((e: { id: string }) => e.id))
      .toEqual(['2026-03-10:ot-1h', '2026-03-10:ot-start'])
  })

  it.each([
    ['a blank pet name', settingsJson((s) => (s.petName = '  ')), 1, '柴柴：午休时间'],
    ['no salary (invalid settings)', settingsJson((s) => (s.monthlySalary = 0)), 0, null],
    ['an inverted schedule', settingsJson((s) => (s.lunchStart = '08:00')), 0, null],
  ])('with %s', async (_, settings, speeches, title) => {
    const r = await rig({ settings })
    r.clock.ms = tue(12, 0, 30)
    const w = await r.window()
    await w.run()
    expect(r.speeches()).toHaveLength(speeches)
    expect(r.host.notices.map((n) => n.title)).toEqual(title ? [title] : [])
  })

  it('still speaks without notice permission', async () => {
    const r = await rig({ permission: 'denied' })
    r.clock.ms = tue(12, 0, 30)
    await (await r.window()).run()
    expect(r.speeches()).toHaveLength(1)
    expect(r.host.notices).toEqual([])
  })

  it('fires again once the fired map is cleared', async () => {
    const r = await rig()
    r.clock.ms = tue(12, 0, 30)
    const w = await r.window()
    await w.run()
    await w.store.remove('ruvo.fired')
    await w.run()
    expect(r.speeches()).toHaveLength(2)
  })
})

describe('startReminderLoop', () => {
  it('runs only after the permission question is answered, so a reminder due at start-up is notified', async () => {
    const r = await rig({ permission: 'default' })
    r.clock.ms = tue(12, 0, 30)
    let answer!: () => void
    const client = r.host.client('pet')
    const asked = new Promise<void>((resolve) => (answer = resolve))
    const store = new LocalStoreClient(client)
    await store.init()
    client.notices.requestPermission = async () => {
      await asked
      r.host.noticePermission = 'granted'
      return true
    }
    const jobs = new Set<(now: number) => void | Promise<void>>()
    const everySecond: EverySecond = (job) => (jobs.add(job), () => jobs.delete(job))
    const tick = async () => {
      for (const job of jobs) await job(r.clock.ms)
      await new Promise((res) => setTimeout(res, 10))
    }
    const stop = startReminderLoop({ host: client, store, now: () => r.clock.ms, bossHidden: () => false, sessions: () => [] }, everySecond)
    await new Promise((res) => setTimeout(res, 10))
    await tick()
    expect(r.speeches()).toEqual([])
    answer()
    await new Promise((res) => setTimeout(res, 10))
    await tick()
    expect(r.speeches()).toHaveLength(1)
    expect(r.host.notices.map((n) => n.title)).toEqual(['柴柴：午休时间'])
    stop()
    expect(jobs.size).toBe(0)
  })
})
