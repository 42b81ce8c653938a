import { describe, expect, it } from 'vitest'
import { DEFAULT_SETTINGS, type AppSettings } from '../../../src/settings/settingsDefaults'
import { cardModel, treatAt, todoPill } from '../../../src/pet/hud/cardModel'
import { hudSize, needsSync } from '../../../src/pet/hud/hudSize'
import { popoverRows, readPrompt, instantOrNow } from '../../../src/pet/hud/hudTexts'
import { computeWorkStatus } from '../../../src/engine/workStatus'
import type { TodoItem } from '../../../src/engine/todos'

// Monday 14 December 2026 is a workday; Saturday the 19th is not.
const at = (h: number, m: number, s = 0, day = 14) => new Date(2026, 11, day, h, m, s)
const valid: AppSettings = { ...DEFAULT_SETTINGS, monthlySalary: 21_750 }
const todo = (id: string, over: Partial<TodoItem> = {}): TodoItem => ({
  id, title: id, completed: false, priority: 'medium', dueDate: '2026-12-14', createdAt: 0, ...over,
})

describe('card model', () => {
  it.each([
    ['working', at(10, 0), [], '💼 搬砖中', '距下班 8:00:00', '🍵 若沃喝水'],
    ['lunch', at(12, 30), [], '🍚 午休充能', '午休充能中', '🍵 闭目养神'],
    ['before', at(8, 15, 30), [], '☕ 准备开工', '距打卡 0:44:30', '☕ 提神醒脑'],
    ['after', at(19, 0), [], '🎉 自由时光', '今日已下班', '🚀 开始加班'],
    ['restday', at(10, 0, 0, 19), [], '🛋️ 周末休息', '假日休息中', '🚀 周末加班'],
    ['overtime', at(19, 30), [{ start: at(19, 0).getTime() }], '🔥 加班中', '加班 0:30:00', '🛑 结束加班'],
  ])('%s', (phase, now, sessions, badge, countdown, button) => {
    const card = cardModel({ settings: valid, sessions, todos: [], now, treatIndex: 0 })
    const status = computeWorkStatus(valid, sessions, now)
    expect(card.phase).toBe(phase)
    expect(card.badge).toBe(badge)
    expect(card.countdown).toBe(countdown)
    expect(card.otButton).toEqual({ label: button, active: phase === 'overtime' })
    const rate = `¥${status.ratePerSec.toFixed(4)}`
    expect(card.rate).toBe(phase === 'overtime' ? `🔥 +${rate}/秒` : `+${rate}/秒`)
    expect(card.rateTone).toBe(phase === 'overtime' ? 'overtime' : 'normal')
    expect(card.month).toBe(`¥${(status.month.normal + status.month.overtime).toFixed(4)}`)
    expect(card.today).toBe(`¥${status.todayTotal.toFixed(2)}`)
  })

  it('a running session during work hours counts as overtime for the pill and button', () => {
    const card = cardModel({ settings: valid, sessions: [{ start: at(9, 0).getTime() }], todos: [], now: at(10, 0), treatIndex: 0 })
    expect(card.badge).toBe('🔥 加班中')
    expect(card.otButton.active).toBe(true)
    expect(card.rate.startsWith('🔥 +¥')).toBe(true)
  })

  it('invalid settings show the set-up texts and hide the treat bar', () => {
    const card = cardModel({ settings: DEFAULT_SETTINGS, sessions: [], todos: [todo('a')], now: at(10, 0), treatIndex: 0 })
    expect(card).toMatchObject({
      invalid: true, month: '待设置', rate: '请填月薪', today: '¥0.00', countdown: '点击控制中心', badge: '未初始化',
      treat: { visible: false }, todoPill: { text: '待办 (1)', tone: 'pending' },
    })
    const badTimes = { ...valid, workStart: '19:00' }
    expect(cardModel({ settings: badTimes, sessions: [], todos: [], now: at(10, 0), treatIndex: 0 }).badge).toBe('未初始化')
  })

  it('treat bar: the user\'s treat at index 0, cycling, a zero price', () => {
    const s = { ...valid, appearance: { ...valid.appearance, treatName: '烤串', treatPrice: 10 } }
    const now = at(18, 0)
    const total = computeWorkStatus(s, [], now).todayTotal
    expect(cardModel({ settings: s, sessions: [], todos: [], now, treatIndex: 0 }).treat.text).toBe(`≈ 🧋 ${(total / 10).toFixed(1)} 烤串`)
    expect(cardModel({ settings: s, sessions: [], todos: [], now, treatIndex: 3 }).treat.text).toBe(`≈ 🍗 ${(total / 50).toFixed(1)} 疯狂星期四`)
    expect(treatAt(s, 5).name).toBe('烤串')
    const free = { ...valid, appearance: { ...valid.appearance, treatPrice: 0 } }
    expect(cardModel({ settings: free, sessions: [], todos: [], now, treatIndex: 0 }).treat.text).toBe('≈ 🧋 0 奶茶')
    const off = { ...valid, appearance: { ...valid.appearance, treatEnabled: false } }
    expect(cardModel({ settings: off, sessions: [], todos: [], now, treatIndex: 0 }).treat.visible).toBe(false)
  })

  it('density and theme fall back to standard and light; detail carries tax and take-home', () => {
    const with_ = (density: string, theme: string) => ({ ...valid, appearance: { ...valid.appearance, density, theme } })
    const odd = cardModel({ settings: with_('huge', 'neon'), sessions: [], todos: [], now: at(10, 0), treatIndex: 0 })
    expect([odd.density, odd.theme]).toEqual(['standard', 'light'])
    const detail = cardModel({ settings: with_('detail', 'glass'), sessions: [], todos: [], now: at(10, 0), treatIndex: 0 })
    const c = computeWorkStatus(valid, [], at(10, 0)).compensation
    expect(detail).toMatchObject({ density: 'detail', theme: 'glass' })
    expect(detail.detail).toEqual({ tax: `¥${c.tax.monthlyWithheld.toFixed(2)}`, net: `¥${c.netMonthly.toFixed(2)}` })
  })

  it('todo pill', () => {
    expect(todoPill([])).toEqual({ text: '待办 (0)', tone: 'empty' })
    expect(todoPill([todo('a'), todo('b', { completed: true }), todo('c')])).toEqual({ text: '待办 (2)', tone: 'pending' })
    expect(todoPill([todo('b', { completed: true })])).toEqual({ text: '待办已搞定 ✨', tone: 'done' })
  })
})

describe('window size', () => {
  it.each([
    ['panel', 0, 178], ['todo', 20, 248], ['secretary', -1, 58], ['prompt', Number.NaN, 176], ['speech', 0, 108], ['none', 0, 178],
    ['speech', 21, 54], ['speech', 60, 74], ['panel', 258, 272], ['todo', 400, 272], ['panel', 150.4, 164],
  ] as const)('%s measuring %s px → %s', (view, measured, height) => {
    expect(hudSize(view, measured)).toEqual({ width: 276, height })
  })

  it('moves the window only when the height changed by more than 4 px', () => {
    const sent = { width: 276, height: 120 }
    expect(needsSync(sent, { width: 276, height: 124 })).toBe(false)
    expect(needsSync(sent, { width: 276, height: 116 })).toBe(false)
    expect(needsSync(sent, { width: 276, height: 125 })).toBe(true)
    expect(needsSync(sent, { width: 276, height: 115 })).toBe(true)
  })
})

describe('todo popover order', () => {
  it('pending by priority, stable; then the first six completed in stored order', () => {
    const list = [
      todo('m1'), todo('d1', { completed: true }), todo('l1', { priority: 'low' }), todo('h1', { priority: 'high' }),
      todo('d2', { completed: true }), todo('m2'), todo('h2', { priority: 'high' }),
      ...['d3', 'd4', 'd5', 'd6', 'd7'].map((id) => todo(id, { completed: true })),
    ]
    expect(popoverRows(list).map((t) => t.id)).toEqual(['h1', 'h2', 'm1', 'm2', 'l1', 'd1', 'd2', 'd3', 'd4', 'd5', 'd6'])
  })
})

describe('overtime question payload', () => {
  it.each([
    [{ kind: 'ask-start', offTimeMs: 5 }, { kind: 'ask-start', offTimeMs: 5 }],
    [{ kind: 'ask-start', offTimeMs: null }, { kind: 'ask-start' }],
    [{ kind: 'ask-end', endAtMs: 7, sessionStart: 3 }, { kind: 'ask-end', endAtMs: 7, sessionStart: 3 }],
    [{ kind: 'ask-end', endAtMs: '7' }, { kind: 'ask-end' }],
    [{ kind: 'none' }, null],
    [{ kind: 'ask-later' }, null],
    [null, null],
    ['ask-start', null],
  ])('%j', (payload, prompt) => {
    expect(readPrompt(payload)).toEqual(prompt)
  })

  it('takes a missing, non-finite or future instant as now', () => {
    expect(instantOrNow(undefined, 100)).toBe(100)
    expect(instantOrNow(Number.NaN, 100)).toBe(100)
    expect(instantOrNow(150, 100)).toBe(100)
    expect(instantOrNow(40, 100)).toBe(40)
  })
})
