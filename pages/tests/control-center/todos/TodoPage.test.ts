// @vitest-environment happy-dom
import { beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { FakeHost, installFakeStore } from '../../../src/host/testing'
import { useHost } from '../../../src/host'
import { initLocalStore, type LocalStoreClient } from '../../../src/store/localStore'
import { clockControl } from '../../../src/shared/clock'
import TodoPage from '../../../src/control-center/todos/TodoPage.vue'
import { cellTooltip, overtimeText, tallyByDay } from '../../../src/control-center/todos/todoCalendar'
import type { TodoItem } from '../../../src/engine/todos'

let store: LocalStoreClient
let backend: { entries: Map<string, string> }
const wrappers: VueWrapper[] = []

beforeAll(async () => {
  // Where the shell puts the pages' drawers.
  const slot = document.createElement('div')
  slot.id = 'cc-drawer-slot'
  document.body.appendChild(slot)
  const host = new FakeHost()
  backend = installFakeStore(host)
  const client = host.client('settings')
  useHost(client)
  store = await initLocalStore(client)
})

beforeEach(async () => {
  while (wrappers.length) wrappers.pop()!.unmount()
  await store.remove('ruvo.todos')
  await store.remove('ruvo.overtime')
  // Tuesday 10 March 2026, 23:50.
  clockControl.set(new Date(2026, 2, 10, 23, 50).getTime(), true)
})

async function page() {
  const wrapper = mount(TodoPage, { attachTo: document.body })
  wrappers.push(wrapper)
  await flushPromises()
  return wrapper
}

/** Calendar parts live in the shell's drawer slot, outside the page's own element. */
const cal = (selector: string) => document.querySelector(selector) as HTMLElement
async function click(selector: string) {
  cal(selector).click()
  await flushPromises()
}

const stored = (): Record<string, unknown>[] => JSON.parse(backend.entries.get('ruvo.todos') ?? '[]')
const titles = (w: VueWrapper) => w.findAll('[data-testid=todo-title]').map((t) => t.text())

async function type(w: VueWrapper, text: string) {
  const input = w.find('[data-testid=todo-input]')
  await input.setValue(text)
  await input.trigger('keydown', { key: 'Enter' })
  await flushPromises()
}

describe('todo page', () => {
  it('adds to the selected day, completes through the dialog, re-opens and deletes', async () => {
    const w = await page()
    expect(w.find('[data-testid=todo-empty]').text()).toBe('暂无待办事项。')
    await click('[data-date="2026-03-12"]')
    expect((w.find('[data-testid=todo-input]').element as HTMLInputElement).placeholder)
      .toBe('输入待办(默认归入 2026-03-12)，如：下午3点 交付原型 / 审核日报...')
    await type(w, '下午3点 交付原型')
    expect(stored()).toMatchObject([{ title: '交付原型', dueDate: '2026-03-12', dueTime: '15:00', priority: 'medium', completed: false }])
    expect(titles(w)).toEqual(['交付原型'])
    expect((w.find('[data-testid=todo-input]').element as HTMLInputElement).value).toBe('')

    // Completing asks first; cancelling changes nothing.
    await w.find('[data-testid=todo-check]').trigger('click')
    expect(document.body.textContent).toContain('确认待办已完成？')
    expect(document.querySelector('[data-testid=confirm-title]')?.textContent).toBe('交付原型')
    ;(document.querySelector('.ui-dialog__actions button') as HTMLButtonElement).click() // 取消
    await flushPromises()
    expect(stored()[0].completed).toBe(false)
    await w.find('[data-testid=todo-check]').trigger('click')
    const confirm = [...document.querySelectorAll('.ui-dialog__actions button')].find((b) => b.textContent?.includes('✅ 确认完成')) as HTMLButtonElement
    confirm.click()
    await flushPromises()
    expect(stored()[0]).toMatchObject({ completed: true, completedAt: new Date(2026, 2, 10, 23, 50).getTime() })

    // Re-opening needs no confirmation and drops the completion time.
    await w.find('[data-testid=todo-check]').trigger('click')
    await flushPromises()
    expect(stored()[0].completed).toBe(false)
    expect(stored()[0]).not.toHaveProperty('completedAt')

    await w.find('[data-testid=todo-delete] ').trigger('click')
    await flushPromises()
    expect(stored()).toEqual([])
    expect(w.find('[data-testid=todo-empty]').exists()).toBe(true)
  })

  it('keeps a relative time\'s own date, lets the selected day replace date words, and adds nothing for blank text', async () => {
    const w = await page()
    await type(w, '30分钟后 回电话')
    await type(w, '明天 开会')
    await type(w, '   ')
    expect(stored().map((t) => [t.title, t.dueDate, t.dueTime])).toEqual([
      ['开会', '2026-03-10', undefined],
      ['回电话', '2026-03-11', '00:20'],
    ])
    // Only today's item is in the day list; "全部日期" shows both, with the other one's date.
    expect(titles(w)).toEqual(['开会'])
    await w.find('[data-testid=scope-all] button').trigger('click')
    expect(titles(w)).toEqual(['开会', '回电话'])
    expect(w.findAll('[data-testid=todo-due]').map((d) => d.text())).toEqual(['2026-03-10', '2026-03-11 00:20'])
  })

  it('filters, counts and picks up another window\'s change; odd stored items are written back untouched', async () => {
    const odd = { id: 'legacy', title: '旧条目', priority: 'urgent', createdAt: new Date(2026, 2, 10, 9).getTime(), extra: 1 }
    const done: TodoItem = { id: 'd', title: '已做完', completed: true, completedAt: 5, priority: 'high', dueDate: '2026-03-10', createdAt: 1 }
    await store.setJson('ruvo.todos', [odd, done])
    const w = await page()
    expect(titles(w)).toEqual(['旧条目', '已做完'])
    expect(w.find('[data-testid=filter-pending]').text()).toBe('待办 (1)')
    expect(w.find('[data-testid=filter-done]').text()).toBe('已完成 (1)')
    await w.find('[data-testid=filter-done] button').trigger('click')
    expect(titles(w)).toEqual(['已做完'])
    await w.find('[data-testid=filter-all] button').trigger('click')

    await type(w, '审核日报')
    expect(stored()[1]).toEqual(odd)

    // Titles are text, markup included.
    await type(w, '<img src=x onerror=alert(1)>审核')
    expect(titles(w)[0]).toBe('<img src=x onerror=alert(1)>审核')
    expect(w.find('[data-testid=todo-list] img').exists()).toBe(false)

    // Another window writes: the page shows the stored list.
    await store.setJson('ruvo.todos', [done])
    await flushPromises()
    expect(titles(w)).toEqual(['已做完'])
  })

  it('shows counts and overtime in the calendar, and 今日 goes back to today', async () => {
    const day = (h: number, m = 0) => new Date(2026, 2, 9, h, m).getTime()
    await store.setJson('ruvo.overtime', [{ start: day(18), end: day(19, 30) }, { start: day(20), end: day(20, 3) }])
    await store.setJson('ruvo.todos', [
      { id: 'a', title: 'a', completed: false, priority: 'medium', dueDate: '2026-03-09', createdAt: 1 },
      { id: 'b', title: 'b', completed: true, priority: 'medium', dueDate: '2026-03-09', createdAt: 1 },
    ])
    const w = await page()
    expect(cal('[data-date="2026-03-09"]').title).toBe('2026-03-09 · 待办 1 项 · 已完 1 项 · 加班 2 笔 (1.6h)')
    expect(cal('[data-date="2026-03-11"]').title).toBe('2026-03-11 · 暂无记录')
    await click('[data-date="2026-03-09"]')
    expect(w.find('[data-testid=day-overtime]').text()).toBe('加班 1.6h')
    cal('[data-testid=cal-title]').parentElement!.querySelector('button')!.click()
    await flushPromises()
    expect(cal('[data-testid=cal-title]').textContent).toBe('2026年2月')
    await click('[data-testid=cal-today]')
    expect(cal('[data-testid=cal-title]').textContent).toBe('2026年3月')
    expect(cal('[data-date="2026-03-10"]').getAttribute('aria-selected')).toBe('true')
  })
})

describe('calendar texts', () => {
  it('writes overtime as hours from 0.1 h, else minutes', () => {
    expect(overtimeText(5 * 60)).toBe('5分钟')
    expect(overtimeText(6 * 60)).toBe('0.1h')
    expect(overtimeText(5400)).toBe('1.5h')
  })

  it('counts a running session up to now and dates todos by their due day', () => {
    const start = new Date(2026, 2, 9, 18).getTime()
    const tally = tallyByDay([], [{ start }], start + 1800_000).get('2026-03-09')
    expect(tally).toEqual({ pending: 0, done: 0, overtimeCount: 1, overtimeSec: 1800 })
    expect(cellTooltip('2026-03-09', tally)).toBe('2026-03-09 · 加班 1 笔 (0.5h)')
  })
})
