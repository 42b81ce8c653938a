import { describe, expect, it } from 'vitest'
import {
  attendanceBadgeText, attendanceDetailText, classifyAttendance, monthAttendanceSummary, normalizeClockText,
  normalizeRecord, readAttendanceMap, readClearedList, withCleared, type AttendanceRecord,
} from '../../src/engine/attendance'

const rec = (patch: Partial<AttendanceRecord>): AttendanceRecord => ({
  date: '2026-12-14', status: 'normal', source: 'auto', updatedAt: 0, ...patch,
})

describe('clock texts', () => {
  it.each([
    ['9:5', '09:05'],
    [' 09:00 ', '09:00'],
    ['23:59', '23:59'],
    ['0:0', '00:00'],
    ['24:00', undefined],
    ['9:60', undefined],
    ['0900', undefined],
    ['', undefined],
    ['9:5:1', undefined],
    ['١٢:٣٠', undefined],
    [930, undefined],
    [null, undefined],
  ])('%j → %j', (text, expected) => {
    expect(normalizeClockText(text)).toBe(expected)
  })
})

describe('classifyAttendance', () => {
  it.each([
    ['on time both ways', '09:00', '18:00', 'normal'],
    ['one minute late, no grace', '09:01', '18:00', 'late'],
    ['early leave', '08:50', '17:59', 'early'],
    ['both', '09:30', '17:00', 'late_early'],
    ['missing times count nothing', undefined, undefined, 'normal'],
    ['invalid clock-in is missing', '9:60', '17:00', 'early'],
    ['unpadded times are read', '9:5', '18:00', 'late'],
  ])('%s', (_, clockIn, clockOut, status) => {
    expect(classifyAttendance(clockIn, clockOut, '09:00', '18:00')).toBe(status)
  })

  it('takes 09:00–18:00 when the schedule is missing or invalid', () => {
    expect(classifyAttendance('09:01', '18:00', undefined, 'x')).toBe('late')
    expect(classifyAttendance('08:00', '15:00', '7:00', '16:00')).toBe('late_early')
  })
})

describe('badge and detail texts', () => {
  it.each([
    [rec({ status: 'normal', clockIn: '08:55' }), '✓ 正常 08:55', '正常出勤'],
    [rec({ status: 'normal' }), '✓ 正常出勤', '正常出勤'],
    [rec({ status: 'late', clockIn: '09:05' }), '⏰ 迟到 09:05', '迟到 5 分钟'],
    [rec({ status: 'late' }), '⏰ 迟到', '迟到'],
    [rec({ status: 'early', clockIn: '09:00', clockOut: '17:30' }), '🏃 早退 17:30', '早退 30 分钟'],
    [rec({ status: 'early' }), '🏃 早退', '早退'],
    [rec({ status: 'late_early', clockIn: '09:10', clockOut: '17:00' }), '⚠️ 迟到+早退', '迟到 10分钟 · 早退 60分钟'],
    [rec({ status: 'late_early', clockIn: '09:10' }), '⚠️ 迟到+早退', '迟到 10分钟'],
    [rec({ status: 'leave', leaveType: 'sick', leaveHours: 4 }), '🏖️ 病假 4h', '请假 · 病假 (4h)'],
    [rec({ status: 'leave' }), '🏖️ 请假', '请假 · 请假'],
    [rec({ status: 'remote' }), '📍 外勤/居家', '外勤 / 居家办公'],
    [rec({ status: 'absent' }), '🚫 缺卡', '缺卡 / 缺勤'],
  ])('%j', (record, badge, detail) => {
    expect(attendanceBadgeText(record)).toBe(badge)
    expect(attendanceDetailText(record, '09:00', '18:00')).toBe(detail)
  })
})

describe('reading stored records', () => {
  it.each([
    ['times padded, bad ones dropped', { clockIn: '9:5', clockOut: '24:00', lastActiveHM: ' 18:30 ', status: 'late' },
      { clockIn: '09:05', lastActiveHM: '18:30', status: 'late' }],
    ['unknown status classified from the times', { clockIn: '09:00', clockOut: '17:00', status: 'sleeping' }, { status: 'early', clockOut: '17:00' }],
    ['unknown leave type dropped', { status: 'leave', leaveType: '请假', leaveHours: 8 }, { status: 'leave', leaveHours: 8 }],
    ['negative leave hours dropped', { status: 'leave', leaveType: 'annual', leaveHours: -1 }, { leaveType: 'annual' }],
    ['NaN leave hours dropped', { status: 'leave', leaveHours: Number.NaN }, { status: 'leave' }],
    ['over 24 leave hours dropped', { status: 'leave', leaveHours: 25 }, { status: 'leave' }],
    ['leave fields only with leave', { status: 'normal', leaveType: 'annual', leaveHours: 8 }, { status: 'normal' }],
    ['a source other than manual is automatic', { status: 'normal', source: 'user' }, { source: 'auto' }],
  ])('%s', (_, raw, expected) => {
    const record = normalizeRecord(raw, '2026-12-14', '09:00', '18:00')!
    expect(record).toMatchObject(expected)
    if (!('clockOut' in expected)) expect(record.clockOut).toBeUndefined()
    if (!('leaveHours' in expected)) expect(record.leaveHours).toBeUndefined()
    if (!('leaveType' in expected)) expect(record.leaveType).toBeUndefined()
  })

  it('skips entries that are not records under real dates', () => {
    const map = readAttendanceMap(
      { '2026-12-14': { status: 'normal' }, '2026-02-30': { status: 'normal' }, nope: {}, '2026-12-15': 'text', '2026-12-16': [1] },
      '09:00', '18:00',
    )
    expect(Object.keys(map)).toEqual(['2026-12-14'])
    expect(readAttendanceMap([1, 2], '09:00', '18:00')).toEqual({})
    expect(readAttendanceMap(null, '09:00', '18:00')).toEqual({})
  })

  it('keeps only dates in the cleared list, and the 90 most recently added', () => {
    expect(readClearedList(['2026-12-01', 5, 'x', '2026-13-01', '2026-12-01', '2026-12-02'])).toEqual(['2026-12-01', '2026-12-02'])
    expect(readClearedList('2026-12-01')).toEqual([])
    let cleared: string[] = []
    for (let i = 0; i < 95; i++) cleared = withCleared(cleared, new Date(2026, 0, 1 + i).toLocaleDateString('sv-SE'))
    expect(cleared).toHaveLength(90)
    expect(cleared[0]).toBe('2026-01-06')
    cleared = withCleared(cleared, '2026-01-06')
    expect(cleared.at(-1)).toBe('2026-01-06')
    expect(cleared).toHaveLength(90)
  })
})

describe('monthAttendanceSummary', () => {
  const map = Object.fromEntries(
    [
      ['2026-10-08', 'late'], ['2026-11-02', 'normal'], ['2026-12-01', 'absent'], ['2026-01-05', 'remote'],
      ['2027-01-04', 'normal'], ['2027-01-05', 'late_early'], ['2027-01-06', 'leave'], ['2027-01-07', 'late'],
      ['2027-01-08', 'early'], ['2027-01-11', 'remote'], ['2027-01-12', 'absent'], ['2027-10-01', 'late'],
    ].map(([date, status]) => [date, rec({ date, status: status as AttendanceRecord['status'] })]),
  )
  it.each([
    [2027, 1, { recordedDays: 7, normalDays: 1, lateCount: 2, earlyCount: 2, leaveDays: 1, remoteDays: 1, absentDays: 1 }],
    [2026, 10, { recordedDays: 1, normalDays: 0, lateCount: 1, earlyCount: 0, leaveDays: 0, remoteDays: 0, absentDays: 0 }],
    [2026, 11, { recordedDays: 1, normalDays: 1, lateCount: 0, earlyCount: 0, leaveDays: 0, remoteDays: 0, absentDays: 0 }],
    [2026, 12, { recordedDays: 1, normalDays: 0, lateCount: 0, earlyCount: 0, leaveDays: 0, remoteDays: 0, absentDays: 1 }],
  ])('%i-%i counts only its own month', (year, month, expected) => {
    expect(monthAttendanceSummary(year, month, map)).toEqual(expected)
  })
})
