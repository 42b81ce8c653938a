// @vitest-environment happy-dom
// The shell as a user drives it: the sidebar tree by keyboard, tabs from events, pages that
// arrive later, bad input held at the field, the drawer pin, and Enter inside an IME.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { HostError } from '../../src/host'
import { LocalStoreClient } from '../../src/store/localStore'
import { update } from '../../src/store/sharedRecord'
import ControlCenter from '../../src/control-center/ControlCenter.vue'
import UiField from '../../src/shared/ui/UiField.vue'
import UiDrawer from '../../src/shared/ui/UiDrawer.vue'

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
})

async function shell(initial: Record<string, string> = {}) {
  const host = new FakeHost()
  // A returning user: the first run's guided tour is behind them.
  const backend = installFakeStore(host, { 'ruvo.settings': JSON.stringify({ monthlySalary: 8000 }), 'ruvo.onboarding_done_v1': '1', ...initial })
  host.handle('list_custom_skins', () => [])
  const client = host.client('settings')
  const store = new LocalStoreClient(client)
  await store.init()
  const el = document.createElement('div')
  document.body.appendChild(el)
  wrapper = mount(ControlCenter, {
    props: { host: client, store, update, startup: [], reloadSteps: [], version: '9.9.9' },
    attachTo: el,
  })
  await flushPromises()
  return { host, backend, store, w: wrapper }
}

/** Waits for what a lazily loaded page renders. */
async function waitFor<T>(find: () => T | null | undefined): Promise<T> {
  for (let i = 0; i < 100; i++) {
    const found = find()
    if (found) return found
    await new Promise((r) => setTimeout(r, 20))
    await flushPromises()
  }
  throw new Error('timed out waiting')
}

const page = (w: VueWrapper) => w.find('.cc__scroll').attributes('data-page')
const groupOrder = (w: VueWrapper) => w.findAll('[data-group]').map((g) => g.attributes('data-group'))

describe('the control-center shell', () => {
  it('starts on the start view with the version and the stored group order', async () => {
    const { w } = await shell({ 'ruvo.nav_groups_order_v1': JSON.stringify([{ id: 'side', itemIds: ['games'] }]) })
    expect(page(w)).toBe('start')
    expect(w.text()).toContain('控制中心 v9.9.9')
    expect(groupOrder(w)).toEqual(['side', 'tasks', 'host', 'rank_law', 'support'])
  })

  it('"ruvo:open-tab" opens the page and its group; an unknown tab shows the start view', async () => {
    const { host, w } = await shell()
    host.emitTo(null, 'ruvo:open-tab', { tab: 'todos', subPage: 'report' })
    await flushPromises()
    expect(page(w)).toBe('reports')
    expect(w.find('[data-group="tasks"]').classes()).toContain('is-open')
    host.emitTo(null, 'ruvo:open-tab', { tab: '<script>x</script>' })
    await flushPromises()
    expect(page(w)).toBe('start')
    expect(w.html()).not.toContain('<script>x')
  })

  it('a page that comes later is a designed card, never blank', async () => {
    const { w } = await shell()
    await w.find('[data-nav-node="group:host"]').trigger('click')
    await w.find('[data-nav-node="item:career:host"]').trigger('click')
    await flushPromises()
    const later = w.find('[data-later="true"]')
    expect(later.exists()).toBe(true)
    expect(later.text()).toContain('将在后续版本上线')
    expect(later.text()).toContain('履历')
    expect(w.find('[data-nav-node="item:career:host"]').text()).toContain('即将上线')
  })

  it('the sidebar is a tree: arrows move, Enter opens, Alt+↓ moves a group and stores it', async () => {
    const { w, backend } = await shell()
    const tasks = w.find('[data-nav-node="group:tasks"]')
    ;(tasks.element as HTMLElement).focus()
    await tasks.trigger('keydown', { key: 'Enter' })
    expect(w.find('[data-group="tasks"]').classes()).toContain('is-open')
    await tasks.trigger('keydown', { key: 'ArrowDown' })
    expect(document.activeElement?.getAttribute('data-nav-node')).toBe('item:todos:tasks')
    await w.find('[data-nav-node="item:schedule:tasks"]').trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(page(w)).toBe('schedule')

    await w.find('[data-nav-node="group:tasks"]').trigger('keydown', { key: 'ArrowDown', altKey: true })
    await flushPromises()
    expect(groupOrder(w)).toEqual(['host', 'tasks', 'side', 'rank_law', 'support'])
    const saved = JSON.parse(backend.entries.get('ruvo.nav_groups_order_v1')!)
    expect(saved.map((g: { id: string }) => g.id)).toEqual(['host', 'tasks', 'side', 'rank_law', 'support'])
    expect(saved[1].itemIds).toEqual(['todos', 'schedule', 'secretary', 'knowledge'])

    await w.find('[data-nav-node="item:secretary:tasks"]').trigger('keydown', { key: 'ArrowUp', altKey: true })
    await flushPromises()
    expect(JSON.parse(backend.entries.get('ruvo.nav_groups_order_v1')!)[1].itemIds).toEqual(['todos', 'secretary', 'schedule', 'knowledge'])
  })

  it('folding the group of the current page goes back to the start view', async () => {
    const { w } = await shell()
    await w.find('[data-nav-node="group:host"]').trigger('click')
    await w.find('[data-nav-node="item:salary:host"]').trigger('click')
    await flushPromises()
    expect(page(w)).toBe('salary')
    await w.find('[data-nav-node="group:host"]').trigger('click')
    expect(page(w)).toBe('start')
  })

  it('bad input stays at its field, marks the record unsaved, and is never stored', async () => {
    const { w, backend } = await shell()
    await w.find('[data-nav-node="group:host"]').trigger('click')
    await w.find('[data-nav-node="item:salary:host"]').trigger('click')
    await flushPromises()
    const salary = await waitFor(() => document.querySelector<HTMLInputElement>('[data-path="monthlySalary"] input'))
    salary.value = '-5'
    salary.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(document.querySelector('[data-path="monthlySalary"] [role="alert"]')?.textContent).toBe('月工资需在 0 到 10,000,000 元之间')
    expect(w.find('[data-testid="saving-state"]').text()).toContain('未保存')
    await new Promise((r) => setTimeout(r, 300))
    expect(JSON.parse(backend.entries.get('ruvo.settings')!).monthlySalary).toBe(8000)

    salary.value = '9000'
    salary.dispatchEvent(new Event('input'))
    await new Promise((r) => setTimeout(r, 300))
    await flushPromises()
    expect(JSON.parse(backend.entries.get('ruvo.settings')!).monthlySalary).toBe(9000)
    expect(w.find('[data-testid="saving-state"]').text()).toContain('配置已实时同步')
  })
})

describe('the brand', () => {
  it('replays the awakening, and shows the overlay inside this window when it cannot', async () => {
    const { host, w } = await shell()
    const calls: string[] = []
    host.handle('replay_awakening_window', () => {
      calls.push('replay')
      throw new HostError('<b>显示窗口失败</b>: no display', 'replay_awakening_window')
    })
    host.handle('play_awakening_audio', () => calls.push('play'))
    host.handle('stop_awakening_audio', () => calls.push('stop'))
    await w.find('.brand').trigger('click')
    await vi.waitFor(() => expect(document.querySelector('.awk--modal')).not.toBeNull())
    expect(calls).toEqual(['replay', 'play'])
    ;(document.querySelector('[data-awk="enter"]') as HTMLButtonElement).click()
    await vi.waitFor(() => expect(document.querySelector('.awk--modal')).toBeNull(), { timeout: 2000 })
    expect(calls).toEqual(['replay', 'play', 'stop'])
  })
})

describe('shared components', () => {
  it('Enter while an input method composes is not a commit', async () => {
    const field = mount(UiField, { props: { modelValue: '', label: '名称' } })
    const input = field.find('input')
    await input.trigger('keydown', { key: 'Enter', isComposing: true })
    await input.trigger('keydown', { key: 'Enter', keyCode: 229 })
    expect(field.emitted('commit')).toBeUndefined()
    await input.trigger('keydown', { key: 'Enter' })
    expect(field.emitted('commit')).toHaveLength(1)
    field.unmount()
  })

  it('the drawer pin is stored at once and read back; Escape sends an unpinned drawer back', async () => {
    const host = new FakeHost()
    const backend = installFakeStore(host)
    const store = new LocalStoreClient(host.client('settings'))
    await store.init()
    const first = mount(UiDrawer, { props: { title: '薪资设置', pinKey: 'ruvo.salary_drawer_pinned', store }, attachTo: document.body })
    await first.trigger('mouseenter')
    expect(first.classes()).toContain('is-open')
    await first.trigger('keydown', { key: 'Escape' })
    expect(first.classes()).not.toContain('is-open')
    await first.find('button').trigger('click')
    await flushPromises()
    expect(backend.entries.get('ruvo.salary_drawer_pinned')).toBe('true')
    expect(first.find('button').text()).toContain('📌 已固定')
    first.unmount()
    const again = mount(UiDrawer, { props: { title: '薪资设置', pinKey: 'ruvo.salary_drawer_pinned', store } })
    expect(again.classes()).toContain('is-open')
    again.unmount()
  })
})
