// Automatic attendance and overtime sessions in the real program: real keyboard input through
// X's idle time, the pages' clock set to chosen instants, and a kill -9 with a session open.
import { afterEach, describe, expect, it } from 'vitest'
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, labels, waitUntil } from './harness'

// March 2026 has no holidays: Tuesday 10th to Friday 13th are plain workdays.
const at = (day: number, clock: string) => Date.parse(`2026-03-${String(day).padStart(2, '0')}T${clock}+08:00`)
const SETTINGS = JSON.stringify({ monthlySalary: 17_400 })
const SHOTS = process.env.RUVO_SHOTS_DIR

interface Rec {
  date: string
  clockIn?: string
  clockOut?: string
  status: string
  source: string
  note?: string
}

async function ledger(app: App): Promise<Record<string, Rec>> {
  const text = await app.evaluate<string | null>('pet', `window.__ruvoTest.LocalStore.get('ruvo.attendance')`)
  return text ? JSON.parse(text) : {}
}

async function sessions(app: App): Promise<{ start: number; end?: number }[]> {
  const text = await app.evaluate<string | null>('pet', `window.__ruvoTest.LocalStore.get('ruvo.overtime')`)
  return text ? JSON.parse(text) : []
}

/** Writes a key from the pet window and waits until the host committed it. */
function put(app: App, key: string, value: unknown): Promise<unknown> {
  return app.evaluate('pet', `window.__ruvoTest.LocalStore.set(${JSON.stringify(key)}, ${JSON.stringify(JSON.stringify(value))})`)
}

/** Stands the clock of every window that keeps one at `ms` (running on from there). */
async function setClock(app: App, ms: number): Promise<void> {
  for (const label of labels) await app.evaluate(label, `window.__ruvoTest.clock?.set(${ms})`)
}

async function idleMs(app: App): Promise<number> {
  const answer = await app.invoke<number>('pet', 'get_idle_ms')
  if (!answer.ok) throw new Error(answer.error)
  return answer.value
}

/** Waits for the next idle tick the pet window hears and for its loops to finish handling it. */
async function nextTick(app: App): Promise<void> {
  const before = (await app.recorded('pet', 'ruvo:idle-tick')).length
  await app.waitForEvent('pet', 'ruvo:idle-tick', before + 1, 10_000)
  await app.evaluate('pet', 'window.__ruvoTest.petLoops.idle()')
}

describe('attendance and overtime in the real program', () => {
  let app: App | undefined
  afterEach(async () => {
    await app?.stop()
    app = undefined
  })

  it('records typing at 09:05 on a workday as late, shows it in the pill, and the control center\'s tick records nobody after 70 s without input', async () => {
    // 06:00: too early for any record, whatever the idle time.
    app = await App.start({ env: { TZ: 'Asia/Shanghai', RUVO_E2E_NOW: String(at(10, '06:00:00')) } })
    app.xdotool('mousemove', '5', '5')
    await app.record('pet', ['ruvo:idle-tick'])
    await put(app, 'ruvo.settings', JSON.parse(SETTINGS))
    await waitUntil(async () => (await app!.evaluate<boolean>('pet', 'window.__ruvoTest.petLoops.settings.monthlySalary > 0')), 'the pet to read the settings')

    // Nobody at the keyboard for 70 s, at 09:04: neither window records anyone.
    await waitUntil(async () => (await idleMs(app!)) >= 70_000, '70 s without input', 90_000)
    await setClock(app, at(10, '09:04:00'))
    await nextTick(app)
    await app.evaluate('settings', 'window.__ruvoTest.attendanceTracking.tick()')
    expect(await ledger(app)).toEqual({})

    // 09:05: someone types.
    await setClock(app, at(10, '09:05:00'))
    app.xdotool('type', '--delay', '40', 'good morning')
    await waitUntil(async () => (await ledger(app!))['2026-03-10'] !== undefined, 'a record after typing', 15_000)
    expect((await ledger(app))['2026-03-10']).toMatchObject({
      clockIn: '09:05', status: 'late', source: 'auto', note: '系统自动检测到晚于上班时间上线',
    })

    await app.evaluate('settings', `window.__ruvoTest.host.emit('ruvo:open-tab', { tab: 'schedule' })`)
    await waitUntil(
      async () => (await app!.evaluate<string | null>('settings', `document.querySelector('[data-testid="today-pill"]')?.textContent ?? null`)) === '⏰ 09:05 已签',
      'the pill to show the late clock-in',
    )
    if (SHOTS) {
      // A fuller month to look at: a leave day and two evenings of overtime.
      await put(app, 'ruvo.overtime', [{ start: at(9, '18:30:00'), end: at(9, '21:00:00') }, { start: at(7, '10:00:00'), end: at(7, '12:30:00') }])
      const records = await ledger(app)
      await put(app, 'ruvo.attendance', { ...records, '2026-03-06': { date: '2026-03-06', status: 'leave', leaveType: 'annual', leaveHours: 8, source: 'manual', updatedAt: 1 } })
      await sleep(500)
      const awakening = app.windowId('awakening')
      if (awakening) app.xdotool('windowunmap', awakening)
      mkdirSync(SHOTS, { recursive: true })
      const shoot = (name: string) =>
        execFileSync('import', ['-window', app!.windowId('settings')!, `${SHOTS}/${name}.png`], { env: { ...process.env, DISPLAY: app!.desktop.display } })
      shoot('schedule-page')
      app.xdotool('windowsize', app.windowId('settings')!, '860', '600')
      await sleep(800)
      shoot('schedule-page-860')
      await app.evaluate('settings', `document.querySelector('[data-tab="sessions"]').click()`)
      await sleep(300)
      shoot('schedule-sessions-860')
    }
  }, 180_000)

  it('keeps a session open since 23:00 across a kill -9 and a restart at 00:30, and closes it at 01:00 by 09:00; manual and cleared days survive', async () => {
    app = await App.start({ env: { TZ: 'Asia/Shanghai', RUVO_E2E_NOW: String(at(12, '23:10:00')) } })
    const home = app.home
    await put(app, 'ruvo.settings', JSON.parse(SETTINGS))
    const manual: Rec = { date: '2026-03-11', clockIn: '10:30', status: 'late', source: 'manual', note: '外出办事' }
    await put(app, 'ruvo.attendance', { '2026-03-11': { ...manual, lastActiveHM: '16:00', updatedAt: 1 } })
    await put(app, 'ruvo.attendance_cleared', ['2026-03-10'])
    const start = at(12, '23:00:00')
    await put(app, 'ruvo.overtime', [{ start: at(10, '19:00:00'), end: at(10, '20:00:00') }, { start }])
    await app.stop({ keepHome: true, signal: 'SIGKILL' })

    app = await App.start({ home, env: { TZ: 'Asia/Shanghai', RUVO_E2E_NOW: String(at(13, '00:30:00')) } })
    await app.record('pet', ['ruvo:idle-tick'])
    await app.evaluate('pet', 'window.__ruvoTest.petLoops.started')
    await nextTick(app)
    await nextTick(app)
    expect((await sessions(app)).at(-1)).toEqual({ start })

    await setClock(app, at(13, '09:00:00'))
    await nextTick(app)
    expect((await sessions(app)).at(-1)).toEqual({ start, end: at(13, '01:00:00') })

    await sleep(1000)
    const records = await ledger(app)
    expect(records['2026-03-11']).toMatchObject(manual)
    expect(records['2026-03-11'].clockOut).toBeUndefined()
    expect(records['2026-03-10']).toBeUndefined()
    // The evening of the 12th was recorded as a worked day.
    expect(records['2026-03-12']).toMatchObject({ clockIn: '09:00', status: 'normal', source: 'auto' })
  }, 120_000)
})
