import { describe, expect, it } from 'vitest'
import {
  addTodo, createTodo, parseTodoText, readTodoList, removeTodo, setTodoCompleted, toggleTodo, viewTodos,
  type TodoItem,
} from '../../src/engine/todos'
import { at } from './fixtures/tickerSettings'

const monday = at(2026, 3, 2, 10) // Monday 2 March 2026, 10:00

describe('parseTodoText', () => {
  it.each([
    // The examples people type most.
    ['明天下午3点 交付原型', monday, { cleanTitle: '交付原型', dueDate: '2026-03-03', dueTime: '15:00' }],
    ['30分钟后 回电话', at(2026, 3, 2, 23, 50), { cleanTitle: '回电话', dueDate: '2026-03-03', dueTime: '00:20', relative: true }],
    ['中午12点 吃饭', monday, { cleanTitle: '吃饭', dueDate: '2026-03-02', dueTime: '12:00' }],
    ['晚上8点 健身', monday, { cleanTitle: '健身', dueDate: '2026-03-02', dueTime: '20:00' }],
    ['下午13点 开会', monday, { cleanTitle: '开会', dueDate: '2026-03-02', dueTime: '13:00' }],
    ['中午1点 午餐会', monday, { cleanTitle: '午餐会', dueDate: '2026-03-02', dueTime: '13:00' }],
    ['订单002', monday, { cleanTitle: '订单002' }],
    ['提醒我', monday, { cleanTitle: '提醒我' }],
    ['半小时后 下楼取快递', monday, { cleanTitle: '下楼取快递', dueDate: '2026-03-02', dueTime: '10:30', relative: true }],
    ['2个钟后 复盘', monday, { cleanTitle: '复盘', dueDate: '2026-03-02', dueTime: '12:00', relative: true }],
    ['15:30 评审', monday, { cleanTitle: '评审', dueDate: '2026-03-02', dueTime: '15:30' }],
    ['9点20分 站会', monday, { cleanTitle: '站会', dueDate: '2026-03-02', dueTime: '09:20' }],
    ['后天 出差', monday, { cleanTitle: '出差', dueDate: '2026-03-04' }],
    ['今天 写周报', monday, { cleanTitle: '写周报', dueDate: '2026-03-02' }],
    ['待办：整理发票', monday, { cleanTitle: '整理发票' }],
    ['TODO  review PR', monday, { cleanTitle: 'review PR' }],
    ['记得 明天 浇花', monday, { cleanTitle: '浇花', dueDate: '2026-03-03' }],
  ])('%s', (text, now, expected) => {
    expect(parseTodoText(text, now)).toEqual(expected)
  })

  it.each([
    // "大后天" is three days on, and the whole word leaves the title.
    ['大后天 交报告', monday, { cleanTitle: '交报告', dueDate: '2026-03-05' }],
    // Twelve at night is midnight: 00:00 of the next day.
    ['晚上12点 上线', monday, { cleanTitle: '上线', dueDate: '2026-03-03', dueTime: '00:00', nextDay: true }],
    ['明天晚上12点 上线', monday, { cleanTitle: '上线', dueDate: '2026-03-04', dueTime: '00:00', nextDay: true }],
    // "点半" is thirty minutes, and no "半" is left behind.
    ['下午3点半 面试', monday, { cleanTitle: '面试', dueDate: '2026-03-02', dueTime: '15:30' }],
    // Numbers are whole, decimals included, never the tail of a longer number.
    ['1.5小时后 交稿', monday, { cleanTitle: '交稿', dueDate: '2026-03-02', dueTime: '11:30', relative: true }],
    ['2.5分钟后 关火', monday, { cleanTitle: '关火', dueDate: '2026-03-02', dueTime: '10:02', relative: true }],
    ['编号12.5小时后', monday, { cleanTitle: '编号', dueDate: '2026-03-02', dueTime: '22:30', relative: true }],
  ])('mended: %s', (text, now, expected) => {
    expect(parseTodoText(text, now)).toEqual(expected)
  })

  it.each([
    ['25点 开会'],
    ['8:60 开会'],
    ['0分钟后 开会'],
    ['0小时后 开会'],
    ['订单002'],
    ['3：30 开会'],
    ['99999999999999999999分钟后 开会'],
    ['9999999999999999小时后 开会'],
  ])('no time in %s: the text stays the title', (text) => {
    const parsed = parseTodoText(text, monday)
    expect(parsed.dueTime).toBeUndefined()
    expect(parsed.cleanTitle).toBe(text)
  })

  it.each([
    ['end of a month', at(2026, 1, 31, 9), '2026-02-01'],
    ['end of a year', at(2026, 12, 31, 23, 59), '2027-01-01'],
    ['before a leap day', at(2028, 2, 28, 9), '2028-02-29'],
    ['on a leap day', at(2028, 2, 29, 9), '2028-03-01'],
    ['end of February in a common year', at(2027, 2, 28, 9), '2027-03-01'],
  ])('明天 at the %s', (_, now, expected) => {
    expect(parseTodoText('明天 开会', now)).toEqual({ cleanTitle: '开会', dueDate: expected })
  })
})

describe('createTodo', () => {
  const now = at(2026, 3, 2, 23, 50).getTime()
  const random = () => 0.5

  it('makes an item with an id of the instant and five base-36 characters', () => {
    expect(createTodo('明天下午3点 交付原型', {}, now, random)).toEqual({
      id: `todo_${now}_iiiii`, title: '交付原型', completed: false, priority: 'medium',
      dueDate: '2026-03-03', dueTime: '15:00', createdAt: now,
    })
    expect(createTodo('审核日报', { priority: 'high' }, now, () => 0.999999)).toMatchObject({
      id: `todo_${now}_zzzzz`, title: '审核日报', priority: 'high', dueDate: '2026-03-02',
    })
    expect(createTodo('提醒我', {}, now, random)?.title).toBe('提醒我')
  })

  it('creates nothing from blank text', () => {
    for (const text of ['', '   ', '\n\t']) expect(createTodo(text, {}, now, random)).toBeNull()
  })

  it('lets the chosen day replace date words and clock times, but not a relative time', () => {
    const chosen = { dueDate: '2026-03-10' }
    expect(createTodo('明天 开会', chosen, now, random)).toMatchObject({ title: '开会', dueDate: '2026-03-10' })
    expect(createTodo('下午3点 交付原型', chosen, now, random)).toMatchObject({ title: '交付原型', dueDate: '2026-03-10', dueTime: '15:00' })
    // At 23:50 half an hour on is tomorrow 00:20, whatever day is selected.
    expect(createTodo('30分钟后 回电话', chosen, now, random)).toMatchObject({ title: '回电话', dueDate: '2026-03-03', dueTime: '00:20' })
    expect(createTodo('30分钟后 回电话', { dueDate: '2026-03-02' }, now, random)).toMatchObject({ dueDate: '2026-03-03', dueTime: '00:20' })
    expect(createTodo('晚上12点 上线', chosen, now, random)).toMatchObject({ dueDate: '2026-03-11', dueTime: '00:00' })
  })
})

describe('list operations by id', () => {
  const item = (id: string, extra: Partial<TodoItem> = {}): TodoItem => ({
    id, title: id, completed: false, priority: 'medium', dueDate: '2026-03-02', createdAt: 1, ...extra,
  })

  it('completes, re-opens without a completion time, removes and adds in front', () => {
    let list: unknown[] = [item('a'), item('b')]
    list = setTodoCompleted(list, 'b', true, 500)!
    expect(list[1]).toEqual({ ...item('b'), completed: true, completedAt: 500 })
    list = toggleTodo(list, 'b', 600)!
    expect(list[1]).toEqual(item('b'))
    expect(Object.keys(list[1] as object)).not.toContain('completedAt')
    list = addTodo(list, item('c'))
    expect((list as TodoItem[]).map((t) => t.id)).toEqual(['c', 'a', 'b'])
    list = removeTodo(list, 'a')!
    expect((list as TodoItem[]).map((t) => t.id)).toEqual(['c', 'b'])
  })

  it('answers undefined (nothing to write) for an id that is not there', () => {
    const list = [item('a')]
    expect(setTodoCompleted(list, 'zz', true, 1)).toBeUndefined()
    expect(toggleTodo(list, 'zz', 1)).toBeUndefined()
    expect(removeTodo(list, 'zz')).toBeUndefined()
  })

  it('shows odd stored items sensibly and writes them back untouched', () => {
    const created = at(2026, 2, 20, 9).getTime()
    const odd = { id: 'odd', title: '旧数据', priority: 'urgent', createdAt: created, tag: 'kept', completed: 'yes' }
    const stored: unknown[] = [odd, 'not a todo', { title: 'no id' }, item('x')]
    expect(viewTodos(stored)).toEqual([
      { id: 'odd', title: '旧数据', completed: false, priority: 'medium', dueDate: '2026-02-20', createdAt: created },
      item('x'),
    ])
    const after = setTodoCompleted(stored, 'x', true, 9)!
    expect(after.slice(0, 3)).toEqual(stored.slice(0, 3))
    expect(after[0]).toBe(odd)
    expect(readTodoList({ not: 'a list' })).toEqual([])
  })
})
