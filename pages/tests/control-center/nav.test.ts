// The sidebar's stored order, drag moves and tab rules.
import { describe, expect, it } from 'vitest'
import {
  defaultGroupOrder,
  dragTarget,
  initialTabState,
  moveGroup,
  moveItem,
  openTabEvent,
  restoreGroupOrder,
  restoreGroupOrderText,
  selectTab,
  toggleGroup,
  SHELL_STORAGE_KEYS,
  type StoredGroupOrder,
} from '../../src/control-center/nav'

const ids = (order: StoredGroupOrder[]) => order.map((g) => g.id)
const DEFAULT_IDS = ['tasks', 'host', 'side', 'rank_law', 'support']

describe('restoring the group order', () => {
  it.each([
    ['a missing key', null],
    ['text that is not JSON', '{oops'],
    ['an empty list', '[]'],
    ['an object', '{"id":"side"}'],
    ['a number', '42'],
    ['only unknown groups', '[{"id":"nope","itemIds":[]}]'],
  ])('%s gives the default order', (_name, text) => {
    expect(restoreGroupOrderText(text)).toEqual(defaultGroupOrder())
  })

  it('puts a stored group first, completes its items and appends the others in default order', () => {
    const order = restoreGroupOrder([{ id: 'side', itemIds: ['games'] }])
    expect(ids(order)).toEqual(['side', 'tasks', 'host', 'rank_law', 'support'])
    expect(order[0].itemIds).toEqual(['games', 'skins'])
  })

  it('skips unknown and repeated groups, foreign, repeated and malformed items', () => {
    const order = restoreGroupOrder([
      { id: 'rank_law', itemIds: ['reminders', 'salary', 'reminders', 7, 'law'] },
      { id: 'ghost', itemIds: ['todos'] },
      { id: 'rank_law', itemIds: ['benchmark'] },
      null,
      'host',
      { id: 'host', itemIds: 'salary' },
    ])
    expect(ids(order)).toEqual(['rank_law', 'host', 'tasks', 'side', 'support'])
    expect(order[0].itemIds).toEqual(['reminders', 'law', 'benchmark'])
    expect(order[1].itemIds).toEqual(['salary', 'career', 'resume', 'jobs'])
  })

  it('round-trips what the shell saves', () => {
    const moved = moveItem(moveGroup(defaultGroupOrder(), 'support', 0), 'knowledge', 0)
    expect(restoreGroupOrderText(JSON.stringify(moved))).toEqual(moved)
  })
})

describe('moving groups and items', () => {
  it.each([
    ['down one', 'tasks', 1, ['host', 'tasks', 'side', 'rank_law', 'support']],
    ['to the end', 'host', 4, ['tasks', 'side', 'rank_law', 'support', 'host']],
    ['past the end is clamped', 'side', 99, ['tasks', 'host', 'rank_law', 'support', 'side']],
    ['before the start is clamped', 'rank_law', -3, ['rank_law', 'tasks', 'host', 'side', 'support']],
    ['an unknown group changes nothing', 'nope', 0, DEFAULT_IDS],
  ])('group %s', (_name, id, to, expected) => {
    expect(ids(moveGroup(defaultGroupOrder(), id, to))).toEqual(expected)
  })

  it('moves an item only within its group and leaves the input alone', () => {
    const before = defaultGroupOrder()
    const after = moveItem(before, 'secretary', 0)
    expect(after[0].itemIds).toEqual(['secretary', 'todos', 'schedule', 'knowledge'])
    expect(after.slice(1)).toEqual(before.slice(1))
    expect(before[0].itemIds[0]).toBe('todos')
    expect(moveItem(before, 'settings', 0)).toEqual(before)
  })

  // Three rows 40 px high from y = 100: [100,140) [140,180) [180,220).
  const rows = [0, 1, 2].map((i) => ({ top: 100 + i * 40, height: 40 }))
  it.each([
    ['not yet past 28 % of the next row', 0, 150, 0.28, 0],
    ['past 28 % of the next row', 0, 152, 0.28, 1],
    ['above everything: the first', 2, 10, 0.28, 0],
    ['below everything: the last', 0, 900, 0.28, 2],
    ['upward, within 25 % of the target bottom', 2, 171, 0.25, 2],
    ['upward, past 25 % of the target bottom', 2, 169, 0.25, 1],
    ['upward, a row further', 2, 120, 0.25, 0],
    ['on its own row', 1, 150, 0.28, 1],
  ])('drag target: %s', (_name, from, y, threshold, expected) => {
    expect(dragTarget(rows, from, y, threshold)).toBe(expected)
  })
})

describe('tab rules', () => {
  const order = defaultGroupOrder()
  const start = initialTabState(null)

  it('starts on the start view with every group folded and the stored sub-page', () => {
    expect(start).toEqual({ tab: '', subPage: 'todo', expanded: {} })
    expect(initialTabState('report').subPage).toBe('report')
    expect(initialTabState('bogus').subPage).toBe('todo')
  })

  it.each([
    ['an item opens its group', 'schedule', { tab: 'schedule', subPage: 'todo', expanded: { tasks: true } }],
    ['"reports" is the todos page on its report sub-page', 'reports', { tab: 'todos', subPage: 'report', expanded: { tasks: true } }],
    ['settings belongs to no group', 'settings', { tab: 'settings', subPage: 'todo', expanded: {} }],
    ['an unknown id shows the start view', '<img src=x>', { tab: '', subPage: 'todo', expanded: {} }],
  ])('selecting: %s', (_name, id, expected) => {
    expect(selectTab(start, order, id)).toEqual(expected)
  })

  it('opens only the group that holds the item', () => {
    expect(selectTab(start, order, 'skins').expanded).toEqual({ side: true })
  })

  it('folding the group of the current page goes back to the start view; other groups do not', () => {
    const onSalary = selectTab(start, order, 'salary')
    const withTasks = toggleGroup(onSalary, order, 'tasks')
    expect(withTasks).toMatchObject({ tab: 'salary', expanded: { host: true, tasks: true } })
    expect(toggleGroup(withTasks, order, 'tasks')).toMatchObject({ tab: 'salary', expanded: { tasks: false } })
    expect(toggleGroup(withTasks, order, 'host')).toMatchObject({ tab: '', expanded: { host: false } })
  })

  it('a direct group opens its tab instead of folding', () => {
    expect(toggleGroup(start, order, 'support')).toMatchObject({ tab: 'support' })
    expect(toggleGroup(start, order, 'nope')).toBe(start)
  })

  it.each([
    ['the HUD asks for the todo list', { tab: 'todos', subPage: 'todo' }, { tab: 'todos', subPage: 'todo' }],
    ['a sub-page alone keeps it', { tab: 'todos' }, { tab: 'todos', subPage: 'report' }],
    ['no alias for "reports"', { tab: 'reports' }, { tab: '', subPage: 'report' }],
    ['a bad sub-page is ignored', { tab: 'salary', subPage: 'x' }, { tab: 'salary', subPage: 'report' }],
    ['no payload', null, { tab: '', subPage: 'report' }],
  ])('"ruvo:open-tab": %s', (_name, payload, expected) => {
    const from = { ...start, subPage: 'report' as const }
    expect(openTabEvent(from, order, payload)).toMatchObject(expected)
  })
})

it('the shell keeps its order under the v1 key, and lists every key it writes', () => {
  expect(SHELL_STORAGE_KEYS).toContain('ruvo.nav_groups_order_v1')
  expect(SHELL_STORAGE_KEYS).not.toContain('ruvo.nav_order')
  expect(SHELL_STORAGE_KEYS).toEqual(
    expect.arrayContaining([
      'ruvo.todos_subpage',
      'ruvo.salary_drawer_pinned',
      'ruvo.schedule_drawer_pinned',
      'ruvo.todo_calendar_drawer_pinned',
      'ruvo.report_archive_drawer_pinned',
      'ruvo.treat_presets',
      'ruvo.autostart_user_set_v2',
    ]),
  )
})
