import { describe, expect, it } from 'vitest'
import type { OvertimeSession } from '../../src/engine/overtimeSession'
import {
  appendReminderLog, buildReminders, consecutiveWorkingDays, hasFired, markFired, readFiredMap, readReminderLog,
  type Reminder,
} from '../../src/engine/reminders'
import { computeWorkStatus } from '../../src/engine/workStatus'
import { DEFAULT_SETTINGS, type AppSettings } from '../../src/settings/settingsDefaults'
import { at } from './fixtures/tickerSettings'

const HOUR = 3_600_000
const DAY = 24 * HOUR

function settingsWith(change?: (s: AppSettings) => void): AppSettings {
  const s = structuredClone(DEFAULT_SETTINGS)
  s.monthlySalary = 21_750 // a daily wage of exactly 1000
  change?.(s)
  return s
}

function remindersAt(now: Date, sessions: OvertimeSession[] = [], change?: (s: AppSettings) => void): Reminder[] {
  const settings = settingsWith(change)
  return buildReminders(settings, sessions, computeWorkStatus(settings, sessions, now), now)
}

const ids = (list: Reminder[]) => list.map((r) => r.id)
const session = (from: Date, hours: number): OvertimeSession => ({ start: from.getTime(), end: from.getTime() + hours * HOUR })

// Tuesday 10 March 2026, an ordinary workday.
const tue = (h: number, m = 0, s = 0) => at(2026, 3, 10, h, m, s)

describe('lunch, end of day and stand-ups', () => {
  it.each([
    ['11:59:59', tue(11, 59, 59), []],
    ['12:00:00', tue(12), ['2026-03-10:lunch']],
    ['12:04:59', tue(12, 4, 59), ['2026-03-10:lunch']],
    ['12:05:00', tue(12, 5), []],
    ['17:59:59', tue(17, 59, 59), []],
    ['18:00:00', tue(18), ['2026-03-10:offwork']],
    ['18:09:59', tue(18, 9, 59), ['2026-03-10:offwork']],
    ['18:10:00', tue(18, 10), []],
  ])('at %s', (_, now, expected) => {
    expect(ids(remindersAt(now))).toEqual(expected)
  })

  it('says what today earned at the end of the day, and nothing while in overtime', () => {
    const [offwork] = remindersAt(tue(18, 0, 30))
    expect(offwork).toEqual({
      id: '2026-03-10:offwork', level: 'info', title: '到点下班！',
      body: '今天已赚 ¥1000.00。需要加班请点宠物下方「开始加班」，我会按法定倍率计费。',
    })
    expect(ids(remindersAt(tue(18, 5), [{ start: tue(18, 2).getTime() }]))).toEqual(['2026-03-10:ot-start'])
  })

  it('has no lunch or end of day on a Saturday', () => {
    expect(ids(remindersAt(at(2026, 3, 14, 12, 1)))).toEqual([])
    expect(ids(remindersAt(at(2026, 3, 14, 18, 1)))).toEqual([])
  })

  it.each([
    ['09:44:59', tue(9, 44, 59), null],
    ['09:45:00 (45 min)', tue(9, 45), ['2026-03-10:stand:1', 45]],
    ['09:45:59', tue(9, 45, 59), ['2026-03-10:stand:1', 46]],
    ['09:46:00', tue(9, 46), null],
    ['10:30 (90 min)', tue(10, 30, 10), ['2026-03-10:stand:2', 90]],
    ['11:15 (135 min)', tue(11, 15), ['2026-03-10:stand:3', 135]],
    ['12:00 is lunch, not a stand-up', tue(12, 0, 30), null],
    // Three hours worked by noon, then 45 more minutes: lunch does not reset the count.
    ['13:45 (225 min)', tue(13, 45), ['2026-03-10:stand:5', 225]],
  ])('stand-ups every 45 worked minutes: %s', (_, now, expected) => {
    const stand = remindersAt(now, [], (s) => (s.standUpMinutes = 45)).filter((r) => r.id.includes(':stand:'))
    if (expected === null) {
      expect(stand).toEqual([])
    } else {
      expect(stand).toEqual([{ id: expected[0], level: 'info', title: '起来动一动', body: `已经连续工作约 ${expected[1]} 分钟，喝口水、活动一下颈椎。` }])
    }
  })

  it.each([0, 0.5, -45, Number.NaN])('stand-ups are off with standUpMinutes %s', (minutes) => {
    expect(ids(remindersAt(tue(9, 45), [], (s) => (s.standUpMinutes = minutes)))).toEqual([])
  })
})

describe('overtime and the law', () => {
  it('fires ot-start, ot-1h and ot-3h on a workday with 3.5 hours of overtime', () => {
    const evening = [session(tue(18), 3.5)]
    const list = remindersAt(tue(21, 30), evening)
    expect(list).toEqual([
      { id: '2026-03-10:ot-start', level: 'info', title: '已进入加班时间', body: '工作日延长工作时间，应不低于小时工资的 150%（劳动法第44条）。' },
      { id: '2026-03-10:ot-1h', level: 'warn', title: '今日加班已超 1 小时', body: '一般每日延长工作时间不超过 1 小时；因特殊原因最多 3 小时（劳动法第41条）。' },
      { id: '2026-03-10:ot-3h', level: 'warn', title: '今日加班已达 3 小时上限', body: '已达每日延长工作时间的法定上限，建议立即结束加班、保证休息。' },
    ])
    // Crossing each threshold in an open session.
    const open = [{ start: tue(18).getTime() }]
    expect(ids(remindersAt(tue(18, 30), open))).toEqual(['2026-03-10:ot-start'])
    expect(ids(remindersAt(tue(19), open))).toEqual(['2026-03-10:ot-start', '2026-03-10:ot-1h'])
    expect(ids(remindersAt(tue(20, 59, 59), open))).toEqual(['2026-03-10:ot-start', '2026-03-10:ot-1h'])
    expect(ids(remindersAt(tue(21), open))).toEqual(['2026-03-10:ot-start', '2026-03-10:ot-1h', '2026-03-10:ot-3h'])
  })

  it.each([
    [false, '休息日加班又不补休的，应支付不低于 200% 的报酬。'],
    [true, '你选择了补休：不计加班费，请确认公司已安排等时补休。'],
  ])('rest-day overtime, time off in lieu %s', (compTime, body) => {
    const saturday = at(2026, 3, 14, 10)
    expect(remindersAt(at(2026, 3, 14, 11), [{ start: saturday.getTime() }], (s) => (s.restDayCompTime = compTime)))
      .toEqual([{ id: '2026-03-14:ot-restday', level: 'info', title: '休息日加班', body }])
  })

  it('holiday overtime, whatever the comp-time choice', () => {
    for (const compTime of [false, true]) {
      expect(remindersAt(at(2026, 10, 1, 11), [{ start: at(2026, 10, 1, 10).getTime() }], (s) => (s.restDayCompTime = compTime)))
        .toEqual([{ id: '2026-10-01:ot-holiday', level: 'warn', title: '法定节假日加班', body: '应支付不低于 300% 的报酬，且不能以补休代替。' }])
    }
  })

  // Ten hours on each of three March weekend days make 30 hours.
  const thirtyHours = [session(at(2026, 3, 7, 8), 10), session(at(2026, 3, 8, 8), 10), session(at(2026, 3, 14, 8), 10)]

  it('warns at 30 hours of overtime in the month', () => {
    expect(remindersAt(at(2026, 3, 15, 9), thirtyHours)).toEqual([{
      id: '2026-03:ot-30h', level: 'warn', title: '本月加班接近上限',
      body: '本月累计加班 30.0 小时，距每月 36 小时上限只剩 6.0 小时。',
    }])
    expect(remindersAt(at(2026, 3, 15, 9), thirtyHours.slice(0, 2).concat(session(at(2026, 3, 14, 8), 9.9)))).toEqual([])
  })

  it('warns again past 36 hours, with the streak of a month without a day off', () => {
    const list = remindersAt(at(2026, 3, 15, 8), [...thirtyHours, session(at(2026, 3, 15, 0), 6)])
    expect(ids(list)).toEqual(['2026-03-15:ot-restday', '2026-03:ot-30h', '2026-03:ot-36h', '2026-03-15:streak'])
    expect(list[1].body).toBe('本月累计加班 36.0 小时，距每月 36 小时上限只剩 0.0 小时。')
    expect(list[2]).toMatchObject({ title: '本月加班已超 36 小时', body: '已超过《劳动法》第41条规定的每月延长工作时间上限，请注意保存加班证据并与公司沟通。' })
    // 15 back to 2 March: the workdays and the four weekend days with overtime; 1 March was a quiet Sunday.
    expect(list[3]).toMatchObject({ level: 'warn', title: '已连续工作 14 天', body: '劳动者每周至少应休息 1 天（劳动法第38条），记得安排休息或补休。' })
  })
})

describe('streak of working days', () => {
  const weekend = [session(at(2026, 3, 7, 10), 2), session(at(2026, 3, 8, 10), 2)]

  it('counts workdays and days with overtime back from today', () => {
    expect(consecutiveWorkingDays([], at(2026, 3, 13, 9))).toBe(5) // Monday to Friday
    expect(consecutiveWorkingDays(weekend, at(2026, 3, 10, 9))).toBe(9)
    // An open session reaching past midnight makes the day it runs into count.
    expect(consecutiveWorkingDays([{ start: at(2026, 3, 13, 22).getTime() }], at(2026, 3, 14, 1))).toBe(6)
    // Never more than 30 days back.
    const everyDay = Array.from({ length: 60 }, (_, i) => session(at(2026, 1, 20 + i, 10), 1))
    expect(consecutiveWorkingDays(everyDay, at(2026, 3, 20, 12))).toBe(30)
  })

  it('fires on the seventh day in a row, not on a quiet Saturday after seven', () => {
    expect(ids(remindersAt(at(2026, 3, 10, 9), weekend))).toContain('2026-03-10:streak')
    expect(ids(remindersAt(at(2026, 3, 13, 9), weekend)).filter((id) => id.endsWith('streak'))).toEqual(['2026-03-13:streak'])
    // Saturday 14 March: nine workdays and two weekend days behind it, but no overtime today.
    expect(ids(remindersAt(at(2026, 3, 14, 15), weekend))).toEqual([])
    expect(remindersAt(at(2026, 3, 14, 15), [...weekend, { start: at(2026, 3, 14, 14).getTime() }]).map((r) => r.title))
      .toEqual(['休息日加班', '已连续工作 13 天'])
  })
})

describe('leave and payday', () => {
  it('reminds of untaken leave from October, with two daily wages a day', () => {
    const leave = (now: Date, used: number) =>
      remindersAt(now, [], (s) => {
        s.workYears = 12
        s.annualLeaveUsed = used
      }).filter((r) => r.id.endsWith(':leave'))
    expect(leave(at(2026, 10, 12, 10), 4)).toEqual([{
      id: '2026-10:leave', level: 'info', title: '还剩 6 天年假没休',
      body: '年底前尽量休完。未休且公司未安排的，可主张日工资 200% 的额外补偿，约 ¥12000.00。',
    }])
    expect(leave(at(2026, 9, 30, 10), 4)).toEqual([])
    expect(leave(at(2026, 12, 31, 10), 10)).toEqual([])
    // A negative "used" counts as nothing taken.
    expect(leave(at(2026, 11, 2, 10), -3)[0].title).toBe('还剩 10 天年假没休')
  })

  it.each([
    ['31 in February 2026', 31, at(2026, 2, 28, 10), ['2026-02:payday']],
    ['31 in February 2026, the eve', 31, at(2026, 2, 27, 10), ['2026-02:payday-eve']],
    ['31 in February 2028 (leap year)', 31, at(2028, 2, 29, 10), ['2028-02:payday']],
    ['31 in February 2028, the eve', 31, at(2028, 2, 28, 10), ['2028-02:payday-eve']],
    ['1 has no eve in the month before', 1, at(2026, 3, 31, 10), []],
    ['1 on the first', 1, at(2026, 4, 1, 10), ['2026-04:payday']],
    ['15.7 floors to 15', 15.7, at(2026, 4, 15, 10), ['2026-04:payday']],
    ['15.7, the eve is the 14th', 15.7, at(2026, 4, 14, 10), ['2026-04:payday-eve']],
    ['0 is off', 0, at(2026, 4, 1, 10), []],
    ['-5 is off', -5, at(2026, 4, 1, 10), []],
    ['NaN is off', Number.NaN, at(2026, 4, 1, 10), []],
  ])('payday %s', (_, day, now, expected) => {
    // Saturdays and Sundays chosen or not, these dates carry no other reminder at 10:00.
    expect(ids(remindersAt(now, [], (s) => (s.paydayOfMonth = day))).filter((id) => id.includes('payday'))).toEqual(expected)
  })

  it('texts of payday and its eve', () => {
    const list = (now: Date) => remindersAt(now, [], (s) => (s.paydayOfMonth = 10))
    expect(list(at(2026, 4, 10, 10))).toContainEqual({ id: '2026-04:payday', level: 'info', title: '今天发薪日', body: '记得核对工资条：基本工资、加班费是否与你的记录一致。' })
    expect(list(at(2026, 4, 9, 10))).toContainEqual({ id: '2026-04:payday-eve', level: 'info', title: '明天发薪日', body: '提前核对一下本月加班记录吧。' })
  })
})

describe('fired map and log', () => {
  it('reads anything but an object of instants as empty', () => {
    for (const value of [null, 'x', 3, [], ['2026-03-10:lunch']]) expect(readFiredMap(value)).toEqual({})
    expect(readFiredMap({ a: 1, b: 'no', c: null, d: Number.NaN })).toEqual({ a: 1 })
  })

  it('marks and drops entries older than 70 days', () => {
    const now = at(2026, 6, 1, 12).getTime()
    const fired = { old: now - 70 * DAY - 1, edge: now - 70 * DAY, recent: now - DAY }
    const next = markFired(fired, ['a', 'b'], now)
    expect(next).toEqual({ edge: now - 70 * DAY, recent: now - DAY, a: now, b: now })
    expect(hasFired(next, 'a')).toBe(true)
    expect(hasFired(next, 'old')).toBe(false)
    expect(hasFired(next, 'toString')).toBe(false)
  })

  it('keeps the newest 50 log entries, newest first', () => {
    const r = (id: string): Reminder => ({ id, level: 'info', title: id, body: '' })
    let log = readReminderLog('garbage')
    expect(log).toEqual([])
    for (let i = 0; i < 30; i++) log = appendReminderLog(log, [r(`a${i}`)], i)
    log = appendReminderLog(log, Array.from({ length: 25 }, (_, i) => r(`b${i}`)), 100)
    expect(log).toHaveLength(50)
    expect(log.slice(0, 2).map((e) => e.id)).toEqual(['b24', 'b23'])
    expect(log[24]).toMatchObject({ id: 'b0', ts: 100 })
    expect(log[25]).toMatchObject({ id: 'a29', ts: 29 })
    expect(log[49].id).toBe('a5')
    expect(readReminderLog([{ id: 'x', title: 't', body: 'b', ts: 1, level: 'info' }, { id: 2 }, null]))
      .toEqual([{ id: 'x', title: 't', body: 'b', ts: 1, level: 'info' }])
  })
})
