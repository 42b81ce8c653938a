import { describe, expect, it, vi } from 'vitest'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient } from '../../src/store/localStore'
import {
  DEFAULT_SETTINGS, SALARY_MESSAGE, TIME_ORDER_MESSAGE, completeSettings, loadSettings, saveSettings,
  subscribeSettings, validateSettings,
} from '../../src/settings/settings'
import { createDebouncedWriter, type Timers } from '../../src/settings/settingsWriter'

describe('completeSettings', () => {
  it.each([
    ['nothing stored', undefined],
    ['not an object', '"text"'],
    ['an array', [1, 2]],
    ['null', null],
  ])('gives the defaults for %s', (_, stored) => {
    const s = completeSettings(stored)
    expect(s).toEqual(DEFAULT_SETTINGS)
    s.social.pension.rate = 1
    expect(DEFAULT_SETTINGS.social.pension.rate).toBe(0.08) // a copy, never the defaults themselves
  })

  it.each([
    ['a missing record', { social: {} }, (s: any) => s.social.injury, { enabled: false, rate: 0.004 }],
    ['a partial record', { social: { injury: { enabled: true } } }, (s: any) => s.social.injury, { enabled: true, rate: 0.004 }],
    ['a deep deduction', { tax: { enabled: true, elderlyCare: { amount: 900 } } }, (s: any) => s.tax.elderlyCare, { enabled: false, onlyChild: true, amount: 900 }],
    ['a benefit entry', { benefits: { meal: { enabled: true, amount: 300 } } }, (s: any) => s.benefits.meal, { enabled: true, amount: 300, inRealtime: true, label: '午餐/工作餐补', icon: '🍱' }],
    ['text in a number field', { monthlySalary: '8000' }, (s: any) => s.monthlySalary, 0],
    ['NaN-like in a nested number', { social: { pension: { rate: null } } }, (s: any) => s.social.pension, { enabled: false, rate: 0.08 }],
    ['a record replaced by a scalar', { appearance: 5 }, (s: any) => s.appearance.treatPrice, 18],
    ['a wrong-kind flag', { otDetect: { enabled: 'no' } }, (s: any) => s.otDetect.enabled, true],
    ['a stored value kept', { workStart: '08:30', shortcuts: { bossKey: 'Ctrl+Shift+B' } }, (s: any) => [s.workStart, s.shortcuts], ['08:30', { bossKey: 'Ctrl+Shift+B', quickInput: 'Ctrl+Alt+J' }]],
  ])('completes %s level by level', (_, stored, pick, expected) => {
    expect(pick(completeSettings(stored))).toEqual(expected)
  })

  it('keeps fields it does not know, so that newer records survive an older window', () => {
    expect((completeSettings({ future: { x: 1 } }) as any).future).toEqual({ x: 1 })
  })
})

describe('validateSettings', () => {
  const valid = { ...DEFAULT_SETTINGS, monthlySalary: 8000 }
  it.each([
    ['the defaults with a salary', {}, null],
    ['no lunch break', { lunchStart: '12:00', lunchEnd: '12:00' }, null],
    ['lunch ending before it starts', { lunchStart: '13:00', lunchEnd: '12:00' }, TIME_ORDER_MESSAGE],
    ['time message wins over the salary', { lunchStart: '13:00', lunchEnd: '12:00', monthlySalary: 0 }, TIME_ORDER_MESSAGE],
    ['start after lunch', { workStart: '12:30' }, TIME_ORDER_MESSAGE],
    ['end at lunch end', { workEnd: '13:00' }, TIME_ORDER_MESSAGE],
    ['zero salary', { monthlySalary: 0 }, SALARY_MESSAGE],
    ['negative salary', { monthlySalary: -1 }, SALARY_MESSAGE],
  ])('%s', (_, patch, message) => {
    expect(validateSettings({ ...valid, ...patch })).toBe(message)
  })
})

describe('settings in the store', () => {
  it('saves the whole record, announces it, and every window reads it completed', async () => {
    const host = new FakeHost()
    installFakeStore(host, { 'ruvo.settings': '{"monthlySalary": 9000, "social": {"pension": {"enabled": true}}}' })
    const editor = new LocalStoreClient(host.client('settings'))
    const petHost = host.client('pet')
    const pet = new LocalStoreClient(petHost)
    await Promise.all([editor.init(), pet.init()])
    expect(loadSettings(pet).social.pension).toEqual({ enabled: true, rate: 0.08 })

    const callback = vi.fn()
    subscribeSettings(pet, petHost, callback)
    const next = { ...loadSettings(editor), monthlySalary: 12000 }
    await saveSettings(editor, host.client('settings'), next)
    expect(loadSettings(pet).monthlySalary).toBe(12000)
    expect(callback).toHaveBeenCalledTimes(2) // the store notice and "ruvo:changed"
    expect(host.sent.filter((e) => e.name === 'ruvo:changed')).toHaveLength(1)
  })
})

describe('createDebouncedWriter', () => {
  function manualTimers() {
    const queue = new Map<number, () => void>()
    let id = 0
    const timers: Timers = {
      setTimeout: (fn) => (queue.set(++id, fn), id),
      clearTimeout: (h) => queue.delete(h as number),
    }
    return { timers, fire: () => [...queue.values()].forEach((f) => f()), size: () => queue.size }
  }

  it('saves only the last value after edits stop, and reports the states', async () => {
    const saved: number[] = []
    const states: string[] = []
    const t = manualTimers()
    const writer = createDebouncedWriter<number>(async (v) => void saved.push(v), (s) => states.push(s), 200, t.timers)
    writer.schedule(1)
    writer.schedule(2)
    writer.schedule(3)
    expect(t.size()).toBe(1)
    t.fire()
    await writer.flush()
    expect(saved).toEqual([3])
    expect(states.slice(-2)).toEqual(['saving', 'saved'])
  })

  it('shows a failed save as failed, with its text', async () => {
    const t = manualTimers()
    const writer = createDebouncedWriter<number>(async () => { throw new Error('写入数据存储失败: x') }, () => {}, 200, t.timers)
    writer.schedule(1)
    await writer.flush()
    expect(writer.state).toBe('failed')
    expect(writer.error).toBe('写入数据存储失败: x')
  })
})
