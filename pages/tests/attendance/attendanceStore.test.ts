import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient } from '../../src/store/localStore'
import { DEFAULT_SETTINGS } from '../../src/settings/settingsDefaults'
import {
  ATTENDANCE_CHANGED, clearAttendance, isAutoAttendanceOn, loadAttendance, loadCleared, upsertAttendance,
} from '../../src/attendance/attendanceStore'
import { runAttendanceTick, runBackfill } from '../../src/attendance/tracking'
import { closeStoredStaleSessions, endSession, loadSessions, removeSession, startSession } from '../../src/attendance/sessionsStore'

const at = (h: number, m: number, day = 14) => new Date(2026, 11, day, h, m).getTime()
const settings = { ...DEFAULT_SETTINGS, monthlySalary: 10_000 }
const KEY = 'ruvo.attendance'
const CLEARED = 'ruvo.attendance_cleared'

async function windows(initial: Record<string, string> = {}) {
  // Events and answers arrive later than sent, as over the real channel.
  const host = new FakeHost({ transportDelay: true })
  const backend = installFakeStore(host, initial)
  const petHost = host.client('pet')
  const ccHost = host.client('settings')
  const pet = new LocalStoreClient(petHost)
  const cc = new LocalStoreClient(ccHost)
  await Promise.all([pet.init(), cc.init()])
  const stored = () => JSON.parse(backend.entries.get(KEY) ?? '{}')
  return { host, backend, pet, cc, petHost, ccHost, stored }
}

const yesterday = { date: '2026-12-11', clockIn: '09:00', lastActiveHM: '17:40', status: 'normal', source: 'auto', updatedAt: 1 }

describe('two windows writing the ledger at once', () => {
  it('keeps a manual edit made while a tick is in flight, and the tick\'s own changes too', async () => {
    const w = await windows({ [KEY]: JSON.stringify({ '2026-12-11': yesterday }) })
    await Promise.all([
      runAttendanceTick(w.pet, w.petHost, settings, at(9, 30), 0),
      upsertAttendance(w.cc, w.ccHost, settings, { date: '2026-12-14', status: 'remote', note: '客户现场' }, at(9, 30)),
    ])
    const ledger = w.stored()
    expect(ledger['2026-12-14']).toMatchObject({ status: 'remote', source: 'manual', note: '客户现场' })
    expect(ledger['2026-12-11']).toMatchObject({ clockOut: '17:40', status: 'early' })
    // Both windows' copies show what the host holds.
    expect(w.pet.get(KEY)).toBe(w.backend.entries.get(KEY))
    expect(w.cc.get(KEY)).toBe(w.backend.entries.get(KEY))
  })

  it('clears a day and its cleared mark in one write, so a racing tick cannot bring it back', async () => {
    const today = { date: '2026-12-14', clockIn: '09:00', lastActiveHM: '09:00', status: 'normal', source: 'auto', updatedAt: 1 }
    const w = await windows({ [KEY]: JSON.stringify({ '2026-12-14': today }) })
    const writes: string[][] = []
    const inner = w.host.commands.get('store_apply')!
    w.host.handle('store_apply', (args, sender) => {
      writes.push((args.changes as { key: string }[]).map((c) => c.key))
      return inner(args, sender)
    })
    await Promise.all([
      clearAttendance(w.cc, w.ccHost, settings, '2026-12-14'),
      runAttendanceTick(w.pet, w.petHost, settings, at(10, 0), 0),
    ])
    expect(w.stored()['2026-12-14']).toBeUndefined()
    expect(loadCleared(w.pet)).toEqual(['2026-12-14'])
    expect(writes).toContainEqual([KEY, CLEARED])
    await runAttendanceTick(w.pet, w.petHost, settings, at(10, 5), 0)
    await runBackfill(w.pet, w.petHost, settings, at(10, 0, 15), [{ start: at(19, 0) }], [])
    expect(w.stored()['2026-12-14']).toBeUndefined()
    // Saving the day by hand takes it off the list.
    await upsertAttendance(w.cc, w.ccHost, settings, { date: '2026-12-14', status: 'normal', clockIn: '9:00' }, at(10, 6))
    expect(w.stored()['2026-12-14']).toMatchObject({ clockIn: '09:00', source: 'manual' })
    expect(loadCleared(w.pet)).toEqual([])
  })
})

describe('the ledger in the store', () => {
  it('never lets an automatic write replace a ledger that does not parse; a manual one may', async () => {
    const w = await windows({ [KEY]: '{"2026-12-11": ' })
    expect(loadAttendance(w.pet, settings)).toEqual({})
    expect(await runAttendanceTick(w.pet, w.petHost, settings, at(9, 30), 0)).toBe(false)
    expect(await runBackfill(w.pet, w.petHost, settings, at(9, 30), [{ start: at(19, 0, 11) }], [])).toBe(false)
    expect(w.backend.entries.get(KEY)).toBe('{"2026-12-11": ')
    await clearAttendance(w.cc, w.ccHost, settings, '2026-12-10')
    expect(w.backend.entries.get(KEY)).toBe('{"2026-12-11": ')
    await upsertAttendance(w.cc, w.ccHost, settings, { date: '2026-12-14', status: 'absent' }, at(9, 30))
    expect(Object.keys(w.stored())).toEqual(['2026-12-14'])
  })

  it('leaves entries it does not understand as they are', async () => {
    const w = await windows({ [KEY]: JSON.stringify({ odd: 5, '2026-12-11': yesterday }) })
    await runAttendanceTick(w.pet, w.petHost, settings, at(9, 30), 0)
    expect(w.stored().odd).toBe(5)
  })

  it.each([
    [undefined, true], ['true', true], ['false', false], ['FALSE', true], ['"false"', true], ['0', true],
  ])('reads the tracking flag %j as %s, and does nothing while it is off', async (flag, on) => {
    const w = await windows(flag === undefined ? {} : { 'ruvo.attendance_auto': flag })
    expect(isAutoAttendanceOn(w.pet)).toBe(on)
    expect(await runAttendanceTick(w.pet, w.petHost, settings, at(9, 30), 0)).toBe(on)
  })

  it('does nothing with settings that are not valid', async () => {
    const w = await windows()
    expect(await runAttendanceTick(w.pet, w.petHost, { ...settings, workStart: '19:00' }, at(9, 30), 0)).toBe(false)
    expect(await runAttendanceTick(w.pet, w.petHost, { ...settings, monthlySalary: 0 }, at(9, 30), 0)).toBe(false)
    expect(w.backend.entries.has(KEY)).toBe(false)
  })

  it('announces a save to every window with the whole ledger', async () => {
    const w = await windows()
    await upsertAttendance(w.cc, w.ccHost, settings, { date: '2026-12-14', status: 'remote' }, at(9, 30))
    const sent = w.host.sent.filter((e) => e.name === ATTENDANCE_CHANGED)
    expect(sent).toHaveLength(1)
    expect(sent[0]).toMatchObject({ to: null, payload: { '2026-12-14': { status: 'remote' } } })
  })
})

describe('sessions in the store', () => {
  it('starts, ends, deletes by start and end, and announces each change', async () => {
    const w = await windows({ 'ruvo.overtime': JSON.stringify([{ start: at(19, 0, 10), end: at(20, 0, 10) }, { start: 'x' }]) })
    await startSession(w.pet, w.petHost, at(19, 0))
    await startSession(w.cc, w.ccHost, at(19, 5))
    await endSession(w.cc, w.ccHost, at(21, 0), at(21, 0), at(19, 5))
    expect(loadSessions(w.pet)).toEqual([{ start: at(19, 0, 10), end: at(20, 0, 10) }, { start: at(19, 0) }])
    await endSession(w.cc, w.ccHost, at(21, 0), at(21, 0), at(19, 0))
    await removeSession(w.pet, w.petHost, { start: at(19, 0, 10), end: at(20, 0, 10) }, at(21, 0))
    expect(loadSessions(w.cc)).toEqual([{ start: at(19, 0), end: at(21, 0) }])
    expect(w.host.sent.filter((e) => e.name === 'ruvo:changed')).toHaveLength(3)
  })

  it('closes stale sessions only in a ledger it can read', async () => {
    const bad = await windows({ 'ruvo.overtime': '[{"start": 1' })
    expect(await closeStoredStaleSessions(bad.pet, bad.petHost, at(9, 0))).toBe(false)
    expect(bad.backend.entries.get('ruvo.overtime')).toBe('[{"start": 1')
    const good = await windows({ 'ruvo.overtime': JSON.stringify([{ start: at(23, 0, 13) }]) })
    expect(await closeStoredStaleSessions(good.pet, good.petHost, at(9, 0))).toBe(true)
    expect(loadSessions(good.cc)).toEqual([{ start: at(23, 0, 13), end: at(1, 0) }])
  })
})
