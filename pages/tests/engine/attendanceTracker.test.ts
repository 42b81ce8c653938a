import { describe, expect, it } from 'vitest'
import type { AttendanceMap, AttendanceRecord } from '../../src/engine/attendance'
import {
  NOTE_AFTER_END, NOTE_BACKFILL, NOTE_FULL, NOTE_LATE, NOTE_LATE_OFF, NOTE_LEFT_EARLY, NOTE_ON, attendanceTick,
  backfillAttendance,
} from '../../src/engine/attendanceTracker'

// Monday 14 December 2026 is a workday; the 12th and 13th are a weekend.
const at = (h: number, m: number, s = 0, day = 14) => new Date(2026, 11, day, h, m, s).getTime()
const schedule = { workStart: '09:00', workEnd: '18:00', lunchEnd: '13:00' }
const MIN = 60_000

const auto = (patch: Partial<AttendanceRecord>): AttendanceRecord => ({
  date: '2026-12-14', status: 'normal', source: 'auto', updatedAt: 1, ...patch,
})

function tick(now: number, idleMs: number | null, map: AttendanceMap = {}, cleared: string[] = []) {
  return attendanceTick({ schedule, now, idleMs, map, cleared })
}

describe('attendanceTick', () => {
  it.each([
    ['06:59 is too early', at(6, 59), 0, undefined],
    ['07:00 clocks in normally', at(7, 0), 0, { clockIn: '07:00', lastActiveHM: '07:00', status: 'normal', note: NOTE_ON }],
    ['09:01 is late', at(9, 1), 0, { clockIn: '09:01', status: 'late', note: NOTE_LATE }],
    ['18:00 exactly still clocks in (late)', at(18, 0), 0, { clockIn: '18:00', status: 'late' }],
    ['19:00 records the whole day', at(19, 0), 0, { clockIn: '09:00', clockOut: '19:00', lastActiveHM: '19:00', status: 'normal', note: NOTE_AFTER_END }],
    ['idle 59 s counts as active', at(9, 30), 59_000, { clockIn: '09:30' }],
    ['idle 60 s creates nothing', at(9, 30), 60_000, undefined],
    ['unknown idle creates nothing', at(9, 30), null, undefined],
  ])('first activity: %s', (_, now, idle, expected) => {
    const today = tick(now, idle)['2026-12-14']
    if (expected === undefined) expect(today).toBeUndefined()
    else expect(today).toMatchObject({ ...expected, source: 'auto', updatedAt: now })
  })

  it.each([
    ['a rest day', at(10, 0, 0, 12), {}, []],
    ['a cleared day', at(10, 0), {}, ['2026-12-14']],
    ['a manual record', at(19, 0), { '2026-12-14': auto({ source: 'manual', clockIn: '10:00', status: 'late' }) }, []],
  ])('leaves %s alone', (_, now, map, cleared) => {
    expect(tick(now, 0, map as AttendanceMap, cleared)).toEqual({})
  })

  it('keeps an existing record current while the user works, and clocks out from the end of the day', () => {
    const map = { '2026-12-14': auto({ clockIn: '09:10', lastActiveHM: '09:10', status: 'late', note: NOTE_LATE }) }
    expect(tick(at(11, 0), 0, map)['2026-12-14']).toMatchObject({ lastActiveHM: '11:00', status: 'late', note: NOTE_LATE })
    expect(tick(at(18, 0), 0, map)['2026-12-14']).toMatchObject({ clockOut: '18:00', status: 'late', note: NOTE_LATE_OFF })
    const onTime = { '2026-12-14': auto({ clockIn: '08:50', lastActiveHM: '17:59' }) }
    expect(tick(at(18, 30), 0, onTime)['2026-12-14']).toMatchObject({ clockOut: '18:30', status: 'normal', note: NOTE_FULL })
    // Nothing changed within the same minute: nothing written.
    expect(tick(at(11, 0, 30), 0, { '2026-12-14': auto({ clockIn: '09:00', lastActiveHM: '11:00' }) })).toEqual({})
  })

  it('sees a long absence before the end of the day as leaving early, and undoes it on return', () => {
    const map = { '2026-12-14': auto({ clockIn: '08:55', lastActiveHM: '15:14' }) }
    const left = tick(at(16, 0), 45 * MIN, map)['2026-12-14']
    expect(left).toMatchObject({ clockOut: '15:15', lastActiveHM: '15:15', status: 'early', note: NOTE_LEFT_EARLY })
    const back = tick(at(16, 5), 0, { '2026-12-14': left })['2026-12-14']
    expect(back.clockOut).toBeUndefined()
    expect(back).toMatchObject({ status: 'normal', lastActiveHM: '16:05', note: NOTE_ON })
    // 44 minutes away, or away over lunch, is not leaving.
    expect(tick(at(16, 0), 44 * MIN, map)).toEqual({})
    expect(tick(at(12, 50), 50 * MIN, map)).toEqual({})
  })

  it('closes earlier automatic days at their last activity even when the idle time is unknown', () => {
    const map = {
      '2026-12-11': auto({ date: '2026-12-11', clockIn: '09:00', lastActiveHM: '17:20' }),
      '2026-12-10': auto({ date: '2026-12-10', clockIn: '09:00', lastActiveHM: '19:00', clockOut: '19:00' }),
      '2026-12-09': auto({ date: '2026-12-09', clockIn: '09:00', lastActiveHM: '12:00', source: 'manual' }),
    }
    const changes = tick(at(8, 0), null, map)
    expect(Object.keys(changes)).toEqual(['2026-12-11'])
    expect(changes['2026-12-11']).toMatchObject({ clockOut: '17:20', status: 'early' })
  })

  it('replays a workday of 6 s ticks into the record a person would expect', () => {
    // Arrive 09:12, lunch 12:00–13:00 away, away again 15:00–16:10, leave at 18:40, machine left on.
    const activeAt = (t: number) => {
      const m = (t - at(0, 0)) / MIN
      return (m >= 9 * 60 + 12 && m < 12 * 60) || (m >= 13 * 60 && m < 15 * 60) || (m >= 16 * 60 + 10 && m < 18 * 60 + 40)
    }
    let map: AttendanceMap = {}
    let lastInput = at(0, 0) - 8 * 3600_000
    const seen: string[] = []
    for (let t = at(6, 0); t <= at(23, 59); t += 6000) {
      if (activeAt(t)) lastInput = t
      const changes = tick(t, t - lastInput, map)
      map = { ...map, ...changes }
      const r = map['2026-12-14']
      if (r && changes['2026-12-14']) seen.push(`${r.status}:${r.clockOut ?? '-'}`)
    }
    expect(map['2026-12-14']).toMatchObject({ clockIn: '09:12', clockOut: '18:40', lastActiveHM: '18:40', status: 'late', note: NOTE_LATE_OFF })
    // The afternoon absence showed as leaving early at the last input (14:59:54) and was undone on return.
    expect(seen).toContain('late_early:14:59')
    expect(seen.indexOf('late_early:14:59')).toBeLessThan(seen.indexOf('late:-', seen.indexOf('late_early:14:59')))
  })
})

describe('backfillAttendance', () => {
  const now = at(10, 0, 0, 18) // Friday 18 December
  const sessions = [
    { start: at(19, 0, 0, 1), end: at(21, 0, 0, 1) }, // Tue 1st
    { start: at(20, 0, 0, 13) }, // Sunday: not a workday
    { start: at(19, 0, 0, 18) }, // today
    { start: new Date(2026, 10, 30, 19).getTime() }, // last month
    { start: Number.NaN },
  ]
  const todos = [
    { completed: true, dueDate: '2026-12-02' },
    { completed: true, completedAt: at(15, 0, 0, 3) },
    { completed: true, createdAt: at(9, 0, 0, 4) },
    { completed: false, dueDate: '2026-12-07' },
    { completed: true, dueDate: '2026-12-08' }, // cleared
    { completed: true, dueDate: '2026-12-09' }, // has a record
  ]
  it('fills the worked workdays of this month before today, except cleared and recorded ones', () => {
    const changes = backfillAttendance({
      schedule: { workStart: '9:30', workEnd: 'bad' }, now, sessions, todos,
      map: { '2026-12-09': auto({ date: '2026-12-09', source: 'manual', status: 'remote' }) },
      cleared: ['2026-12-08'],
    })
    expect(Object.keys(changes)).toEqual(['2026-12-01', '2026-12-02', '2026-12-03', '2026-12-04'])
    expect(changes['2026-12-01']).toEqual({
      date: '2026-12-01', clockIn: '09:30', clockOut: '18:00', status: 'normal', source: 'auto', note: NOTE_BACKFILL, updatedAt: now,
    })
  })
})
