import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient } from '../../src/store/localStore'
import { DEFAULT_SETTINGS } from '../../src/settings/settingsDefaults'
import { startPetLoops } from '../../src/pet/window/petLoops'

const at = (h: number, m: number, s = 0, day = 14) => new Date(2026, 11, day, h, m, s).getTime()
const SETTINGS = JSON.stringify({ ...DEFAULT_SETTINGS, monthlySalary: 10_000 })

async function petWindow(initial: Record<string, string>, start: number, idleAnswer: number | null = 0) {
  const host = new FakeHost()
  const backend = installFakeStore(host, { 'ruvo.settings': SETTINGS, ...initial })
  host.handle('get_idle_ms', () => idleAnswer)
  const client = host.client('pet')
  const store = new LocalStoreClient(client)
  await store.init()
  const clock = { t: start }
  let second: (() => void) | null = null
  const loops = startPetLoops({
    host: client, store, now: () => clock.t,
    timers: { setInterval: (fn) => (second = fn), clearInterval: () => {} },
  })
  await loops.started
  const tick = async (t: number, idle_ms: unknown) => {
    clock.t = t
    host.emitTo(null, 'ruvo:idle-tick', { idle_ms, is_idle_5m: false })
    await loops.idle()
  }
  const ledger = () => JSON.parse(backend.entries.get('ruvo.attendance') ?? '{}')
  const sessions = () => JSON.parse(backend.entries.get('ruvo.overtime') ?? '[]')
  const prompts = () => host.sent.filter((e) => e.name === 'ruvo:hud-ot-prompt').map((e) => e.payload)
  return { host, backend, loops, clock, tick, ledger, sessions, prompts, second: () => second?.() }
}

describe('pet window loops', () => {
  it('starts by closing stale sessions, back-filling and ticking with the host\'s idle time', async () => {
    const w = await petWindow({
      'ruvo.overtime': JSON.stringify([{ start: at(20, 0, 0, 10), end: at(21, 0, 0, 10) }, { start: at(20, 0, 0, 11) }]),
    }, at(9, 5))
    expect(w.sessions()).toEqual([{ start: at(20, 0, 0, 10), end: at(21, 0, 0, 10) }, { start: at(20, 0, 0, 11), end: at(22, 0, 0, 11) }])
    expect(Object.keys(w.ledger()).sort()).toEqual(['2026-12-10', '2026-12-11', '2026-12-14'])
    expect(w.ledger()['2026-12-14']).toMatchObject({ clockIn: '09:05', status: 'late', source: 'auto' })
  })

  it('makes no record at start when the host cannot tell the idle time', async () => {
    const w = await petWindow({}, at(9, 5), null)
    expect(w.ledger()).toEqual({})
  })

  it('runs attendance on every idle tick, and ignores ticks without a sound idle time', async () => {
    const w = await petWindow({}, at(8, 0), 5 * 60_000)
    for (const bad of [undefined, null, -1, Number.NaN, '0', Infinity]) await w.tick(at(8, 30), bad)
    expect(w.ledger()).toEqual({})
    await w.tick(at(8, 31), 3000)
    expect(w.ledger()['2026-12-14']).toMatchObject({ clockIn: '08:31', status: 'normal' })
  })

  it('asks the HUD about overtime, but not while the boss key hides everything; attendance goes on', async () => {
    const w = await petWindow({}, at(17, 50))
    w.host.emitTo(null, 'ruvo:boss', true)
    for (let t = at(17, 58); t <= at(18, 10); t += 6000) await w.tick(t, 0)
    expect(w.prompts()).toEqual([])
    expect(w.ledger()['2026-12-14']).toMatchObject({ clockOut: '18:10' })
    w.host.emitTo(null, 'ruvo:boss', false)
    await w.tick(at(18, 10, 6), 0)
    // The streak counted on while hidden.
    expect(w.prompts()).toEqual([{ kind: 'ask-start', offTimeMs: at(18, 0) }])
  })

  it('applies known answers and ignores unknown ones', async () => {
    const w = await petWindow({}, at(18, 0))
    for (let t = at(18, 0); t <= at(18, 5); t += 6000) await w.tick(t, 0)
    expect(w.loops.detector.pending).toBe('start')
    w.host.emitTo(null, 'ruvo:ot-answer', { answer: 'maybe' })
    w.host.emitTo(null, 'ruvo:ot-answer', 'decline')
    await w.loops.idle()
    expect(w.loops.detector.pending).toBe('start')
    w.host.emitTo(null, 'ruvo:ot-answer', { answer: 'decline' })
    await w.loops.idle()
    expect(w.loops.detector).toMatchObject({ pending: null, declinedDay: '2026-12-14' })
  })

  it('keeps a session open past midnight while the user works on, and closes it where the work stopped', async () => {
    const w = await petWindow({ 'ruvo.overtime': JSON.stringify([{ start: at(23, 0, 0, 13) }]) }, at(0, 30))
    expect(w.sessions()).toEqual([{ start: at(23, 0, 0, 13) }])
    for (let t = at(0, 30); t <= at(1, 20); t += 6000) await w.tick(t, 0)
    expect(w.sessions()).toEqual([{ start: at(23, 0, 0, 13) }])
    // Leaves at 01:20: two idle minutes end the run, which closes the session there.
    for (let t = at(1, 20, 6); t <= at(1, 23); t += 6000) await w.tick(t, t - at(1, 20))
    expect(w.sessions()).toEqual([{ start: at(23, 0, 0, 13), end: at(1, 20) }])
  })

  it('closes a session at start + 2 h after a sleep, never in the future', async () => {
    const w = await petWindow({ 'ruvo.overtime': JSON.stringify([{ start: at(23, 0, 0, 13) }]) }, at(0, 30))
    await w.tick(at(0, 30, 6), 0)
    await w.tick(at(9, 0), 1000) // woke: X's idle time was reset by the waking key
    expect(w.sessions()).toEqual([{ start: at(23, 0, 0, 13), end: at(1, 0) }])
  })

  it('runs the jobs of the 1 s loop with the clock of that run', async () => {
    const w = await petWindow({}, at(12, 0))
    const seen: number[] = []
    const remove = w.loops.everySecond((t) => void seen.push(t))
    w.second()
    await Promise.resolve()
    remove()
    w.clock.t = at(12, 0, 1)
    w.second()
    expect(seen).toEqual([at(12, 0)])
  })
})
