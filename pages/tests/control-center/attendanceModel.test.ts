import { describe, expect, it } from 'vitest'
import type { AttendanceRecord } from '../../src/engine/attendance'
import { DEFAULT_SETTINGS } from '../../src/settings/settingsDefaults'
import {
  attendanceMonthModel, checkEditorForm, chipPrefill, dayOvertime, editorFormFor, sessionList, todayPill,
} from '../../src/control-center/attendance/attendanceModel'

const at = (h: number, m: number, day = 14, month = 11) => new Date(2026, month, day, h, m).getTime()
const rec = (patch: Partial<AttendanceRecord>): AttendanceRecord => ({ date: '2026-12-14', status: 'normal', source: 'auto', updatedAt: 0, ...patch })
// 17,400 ÷ 21.75 ÷ 8 = 100 yuan an hour of overtime base.
const settings = { ...DEFAULT_SETTINGS, monthlySalary: 17_400 }

describe('chipPrefill', () => {
  const late = rec({ status: 'late', clockIn: '09:20', clockOut: '18:30' })
  const early = rec({ status: 'early', clockIn: '08:50', clockOut: '17:00' })
  const both = rec({ status: 'late_early', clockIn: '09:20', clockOut: '17:00' })
  it.each([
    ['normal, no record: the schedule', 'normal', null, { clockIn: '09:00', clockOut: '18:00' }],
    ['normal keeps the record\'s times', 'normal', late, { clockIn: '09:20', clockOut: '18:30' }],
    ['remote as normal', 'remote', rec({ clockIn: '10:00' }), { clockIn: '10:00', clockOut: '18:00' }],
    ['late on a late record keeps its clock-in', 'late', late, { clockIn: '09:20', clockOut: '18:30' }],
    ['late on another record: clock-in empty, clock-out or the end', 'late', early, { clockIn: '', clockOut: '17:00' }],
    ['late without a record', 'late', null, { clockIn: '', clockOut: '18:00' }],
    ['early on an early record keeps its clock-out', 'early', early, { clockIn: '08:50', clockOut: '17:00' }],
    ['early on another record: clock-out empty', 'early', late, { clockIn: '09:20', clockOut: '' }],
    ['both on a late_early record', 'late_early', both, { clockIn: '09:20', clockOut: '17:00' }],
    ['both on another record: empty', 'late_early', late, { clockIn: '', clockOut: '' }],
  ] as const)('%s', (_, status, record, expected) => {
    expect(chipPrefill(status, record, '09:00', '18:00')).toEqual(expected)
  })
})

describe('checkEditorForm', () => {
  const base = editorFormFor(null, '09:00', '18:00')
  it('opens an empty day as normal on the schedule with a day of annual leave ready', () => {
    expect(base).toEqual({ status: 'normal', clockIn: '09:00', clockOut: '18:00', leaveType: 'annual', leaveHours: '8', note: '' })
  })
  it.each([
    ['clock-out before clock-in', { clockIn: '10:00', clockOut: '09:59' }, 'clockOut'],
    ['an invalid clock-in', { clockIn: '9:60' }, 'clockIn'],
    ['an invalid clock-out', { clockOut: '0900' }, 'clockOut'],
    ['negative leave hours', { status: 'leave', leaveHours: '-1' }, 'leaveHours'],
    ['leave hours over 24', { status: 'leave', leaveHours: '25' }, 'leaveHours'],
    ['leave hours not a number', { status: 'leave', leaveHours: 'abc' }, 'leaveHours'],
    ['empty leave hours', { status: 'leave', leaveHours: ' ' }, 'leaveHours'],
  ] as const)('refuses %s', (_, patch, field) => {
    const out = checkEditorForm('2026-12-14', { ...base, ...patch })
    expect(out.record).toBeNull()
    expect(out.errors[field]).toBeTruthy()
  })
  it('gives the record to save, times padded and dropped where the status has none', () => {
    expect(checkEditorForm('2026-12-14', { ...base, clockIn: ' 9:5 ', note: '地铁晚点' }).record)
      .toEqual({ date: '2026-12-14', status: 'normal', clockIn: '09:05', clockOut: '18:00', note: '地铁晚点' })
    expect(checkEditorForm('2026-12-14', { ...base, status: 'leave', leaveType: 'sick', leaveHours: '4', clockOut: '08:00' }).record)
      .toEqual({ date: '2026-12-14', status: 'leave', leaveType: 'sick', leaveHours: 4 })
  })
})

describe('todayPill', () => {
  it.each([
    [null, '⏰ 今日未签到', '点击右侧「上班签到」或「下班签退」记录今日考勤'],
    [rec({ status: 'late', clockIn: '09:05' }), '⏰ 09:05 已签', '迟到 5 分钟'],
    [rec({ status: 'normal', clockIn: '08:55', clockOut: '18:10' }), '✅ 08:55~18:10', '正常出勤'],
    [rec({ status: 'early', clockOut: '17:00' }), '🏃 --~17:00', '早退 60 分钟'],
    [rec({ status: 'remote' }), '📍 今日外勤', '外勤 / 居家办公'],
    [rec({ status: 'leave', leaveType: 'annual', leaveHours: 8 }), '🏖️ 今日请假', '请假 · 年假 (8h)'],
  ])('%j', (record, text, title) => {
    expect(todayPill(record, '09:00', '18:00')).toEqual({ text, title })
  })
})

describe('the month model', () => {
  const sessions = [
    { start: at(19, 0, 14), end: at(20, 30, 14) }, // Monday: ×1.5 → 225
    { start: at(10, 0, 12), end: at(12, 0, 12) }, // Saturday: ×2 → 400
    { start: at(21, 0, 14) }, // running
    { start: at(19, 0, 30, 10), end: at(20, 0, 30, 10) }, // November
  ]
  const now = at(22, 0, 14)
  const map = { '2026-12-14': rec({ status: 'late', clockIn: '09:05', note: '地铁晚点' }), '2026-11-30': rec({ date: '2026-11-30' }) }
  const model = attendanceMonthModel(2026, 12, now, map, sessions, settings)

  it('puts badges and each day\'s overtime at its own multiplier into the cells', () => {
    const cell = (d: string) => model.cells.find((c) => c.dateStr === d)!
    expect(cell('2026-12-14')).toMatchObject({ badge: '⏰ 迟到 09:05', tone: 'amber', overtime: '+2.5h · ¥375', isToday: true })
    expect(cell('2026-12-14').tooltip).toBe('2026-12-14 · 迟到 5 分钟 · 09:05 - -- · 地铁晚点 · 加班 +2.5h (¥375)')
    expect(cell('2026-12-12')).toMatchObject({ badge: null, overtime: '+2.0h · ¥400', tooltip: '2026-12-12 · 加班 +2.0h (¥400)' })
    // The grid starts on Monday 30 November, which shows its own record.
    expect(model.cells[0]).toMatchObject({ dateStr: '2026-11-30', badge: '✓ 正常出勤', isCurrentMonth: false })
  })

  it('sums the month\'s overtime and fills the 36-hour gauge', () => {
    expect(model.stats).toMatchObject({
      hours: 4.5, hoursText: '4.5 小时', overtimeDays: 2, pay: '¥775.00', over: false, gaugeLabel: '🟢 工时合规健康',
      gaugeText: ' 已消耗 4.5 / 法定上限 36.0h (13%) ',
    })
    expect(model.stats.summary.lateCount).toBe(1)
    const heavy = Array.from({ length: 10 }, (_, i) => ({ start: at(19, 0, 1 + i), end: at(23, 0, 1 + i) }))
    expect(attendanceMonthModel(2026, 12, now, {}, heavy, settings).stats).toMatchObject({ over: true, gaugePct: 100, gaugeLabel: '⚠️ 已超法定加班上限' })
  })

  it('lists a day\'s sessions and every session', () => {
    expect(dayOvertime('2026-12-14', now, sessions, settings)).toEqual({
      count: 2, duration: '2:30:00', pay: '¥375.00',
      rows: [
        expect.objectContaining({ index: 1, start: '12/14 19:00', end: '12/14 20:30', duration: '1:30:00', pay: '+¥225.00', open: false }),
        expect.objectContaining({ index: 2, start: '12/14 21:00', end: '进行中', duration: '1:00:00', pay: '+¥150.00', open: true }),
      ],
    })
    expect(sessionList(sessions, now, settings).map((r) => r.end)).toEqual(['正在加班中...', '12/14 20:30', '12/12 12:00', '11/30 20:00'])
  })
})
