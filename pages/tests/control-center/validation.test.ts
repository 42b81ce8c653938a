// What the fields accept: numbers, times, names, shortcuts and treat presets.
import { describe, expect, it } from 'vitest'
import { CLOCK_MESSAGE, NOT_A_NUMBER, PET_NAME_MAX, Rules, parseClockInput, parseNumberInput, textLength } from '../../src/control-center/fieldRules'
import { checkTimes } from '../../src/control-center/schedule/scheduleTimes'
import { TIME_ORDER_MESSAGE } from '../../src/settings/settings'
import { checkShortcuts, normalizeShortcut, shortcutProblem } from '../../src/control-center/settings/shortcuts'
import { DEFAULT_TREATS, readTreatPresets, withPreset, withoutPreset } from '../../src/control-center/skins/treats'

describe('numbers typed into fields', () => {
  it.each([
    ['salary', Rules.salary, '8500', 8500],
    ['salary with separators and full-width digits', Rules.salary, '１２,０００', 12000],
    ['salary 0 is allowed (not set up yet)', Rules.salary, '0', 0],
    ['salary at the ceiling', Rules.salary, '10000000', 10_000_000],
    ['rate in percent', Rules.rate, '12.5', 12.5],
    ['count', Rules.count, '10', 10],
    ['paid days', Rules.paidDays, '21.75', 21.75],
    ['paid days 31', Rules.paidDays, '31', 31],
    ['treat price', Rules.treatPrice, '1', 1],
  ])('accepts %s', (_name, rule, text, value) => {
    expect(parseNumberInput(text, rule)).toEqual({ ok: true, value })
  })

  it.each([
    ['negative salary', Rules.salary, '-1', Rules.salary.message],
    ['salary above ten million', Rules.salary, '10000001', Rules.salary.message],
    ['letters', Rules.salary, '5k', NOT_A_NUMBER],
    ['empty', Rules.salary, '', NOT_A_NUMBER],
    ['two points', Rules.money, '1.2.3', NOT_A_NUMBER],
    ['Infinity', Rules.money, 'Infinity', NOT_A_NUMBER],
    ['rate above 100 %', Rules.rate, '101', Rules.rate.message],
    ['negative rate', Rules.rate, '-0.5', Rules.rate.message],
    ['no children', Rules.count, '0', Rules.count.message],
    ['eleven children', Rules.count, '11', Rules.count.message],
    ['half a child', Rules.count, '1.5', Rules.count.message],
    ['paid days 0', Rules.paidDays, '0', Rules.paidDays.message],
    ['paid days 32', Rules.paidDays, '32', Rules.paidDays.message],
    ['treat below 1 yuan', Rules.treatPrice, '0.5', Rules.treatPrice.message],
  ])('refuses %s with its message', (_name, rule, text, message) => {
    expect(parseNumberInput(text, rule)).toEqual({ ok: false, error: message })
  })
})

describe('times of day', () => {
  it.each([
    ['09:00', '09:00'],
    ['9:05', '09:05'],
    ['0930', '09:30'],
    ['18：30', '18:30'],
    ['23:59', '23:59'],
    ['24:00', null],
    ['9:60', null],
    ['9', null],
    ['abc', null],
    ['', null],
  ])('%s reads as %s', (text, expected) => {
    expect(parseClockInput(text)).toBe(expected)
  })

  const good = { workStart: '09:00', lunchStart: '12:00', lunchEnd: '13:00', workEnd: '18:00' }
  it('saves the four only when all are times and in order', () => {
    expect(checkTimes(good)).toEqual({ fields: {}, order: null, values: good })
    expect(checkTimes({ ...good, lunchEnd: '12:00' }).values).not.toBeNull()
    const bad = checkTimes({ ...good, workStart: '9点', workEnd: '25:00' })
    expect(bad).toEqual({ fields: { workStart: CLOCK_MESSAGE, workEnd: CLOCK_MESSAGE }, order: null, values: null })
  })

  it.each([
    ['lunch ends before it starts', { lunchStart: '13:00', lunchEnd: '12:00' }],
    ['work ends before lunch', { workEnd: '12:30' }],
    ['start equals lunch', { workStart: '12:00' }],
  ])('out of order (%s) gets the schedule message', (_name, change) => {
    expect(checkTimes({ ...good, ...change })).toEqual({ fields: {}, order: TIME_ORDER_MESSAGE, values: null })
  })
})

describe('pet name', () => {
  it('counts characters as the user sees them', () => {
    expect(textLength('柴柴🐕')).toBe(3)
    expect(textLength('一二三四五六七八')).toBe(PET_NAME_MAX)
  })
})

describe('shortcuts', () => {
  it.each(['Ctrl+Alt+H', 'Ctrl+Shift+B', 'Alt+Q', 'F9', 'Shift+F12', 'Super+D', 'cmdorctrl+k', 'Win+Space'])('%s is fine', (text) => {
    expect(shortcutProblem(text)).toBeNull()
  })

  it.each([
    ['', '请填写热键'],
    ['   ', '请填写热键'],
    ['Ctrl+Alt+', '热键格式应为 修饰键+按键，例如 Ctrl+Alt+H'],
    ['Ctrl+Alt', '热键需要以一个普通按键结尾，例如 Ctrl+Alt+H'],
    ['Q', '需要包含 Ctrl、Alt 或 Super（F1–F24 除外）'],
    ['Shift+Q', '需要包含 Ctrl、Alt 或 Super（F1–F24 除外）'],
    ['Hyper+Q', '无法识别的修饰键：hyper'],
    ['Ctrl+Control+Q', '修饰键重复'],
  ])('%j is refused: %s', (text, message) => {
    expect(shortcutProblem(text)).toBe(message)
  })

  it('refuses two equal keys however they are written', () => {
    expect(normalizeShortcut(' alt + ctrl + h')).toBe(normalizeShortcut('Ctrl+Alt+H'))
    expect(checkShortcuts('Ctrl+Alt+H', 'alt+control+h')).toEqual({ boss: null, quick: '两个热键不能相同' })
    expect(checkShortcuts('Ctrl+Alt+H', 'Ctrl+Alt+J')).toEqual({ boss: null, quick: null })
  })
})

describe('treat presets', () => {
  it.each([null, 'not json', '[]', '{}', '[{"name":"","price":3}]'])('%j gives the defaults', (text) => {
    expect(readTreatPresets(text)).toEqual(DEFAULT_TREATS)
  })

  it('keeps a stored list and brings back 养娃奶粉钱 at the end', () => {
    const list = readTreatPresets(JSON.stringify([{ name: '煎饼', price: 8, emoji: '🥞' }, { name: 'bad', price: -1 }]))
    expect(list).toEqual([
      { name: '煎饼', price: 8, emoji: '🥞' },
      { name: '养娃奶粉钱', price: 200, emoji: '🍼' },
    ])
  })

  it('adds with the gift emoji and removes by position', () => {
    const added = withPreset(DEFAULT_TREATS, ' 手冲 ', 25)
    expect(added.at(-1)).toEqual({ name: '手冲', price: 25, emoji: '🎁' })
    expect(withoutPreset(added, 0)[0].name).toBe('生椰拿铁')
  })
})
