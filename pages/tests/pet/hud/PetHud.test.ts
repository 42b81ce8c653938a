// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { FakeHost, installFakeStore } from '../../../src/host/testing'
import { useHost } from '../../../src/host'
import { initLocalStore } from '../../../src/store/localStore'
import { clockControl } from '../../../src/shared/clock'
import { DEFAULT_SETTINGS } from '../../../src/settings/settingsDefaults'
import PetHud from '../../../src/pet/hud/PetHud.vue'

let host: FakeHost
let backend: { entries: Map<string, string> }
const shown: Record<string, unknown>[] = []
let wrapper: VueWrapper | null = null

beforeAll(async () => {
  host = new FakeHost()
  backend = installFakeStore(host, { 'ruvo.settings': JSON.stringify({ ...DEFAULT_SETTINGS, monthlySalary: 10_000 }) })
  host.handle('show_pet_hud', (args) => (shown.push(args), false))
  for (const name of ['hide_pet_hud', 'sync_pet_hud_position', 'list_custom_skins']) host.handle(name, () => (name === 'list_custom_skins' ? [] : null))
  host.handle('get_secret', () => null)
  const client = host.client('pet-hud')
  useHost(client)
  await initLocalStore(client)
  // Monday 14 December 2026, 10:00.
  clockControl.set(new Date(2026, 11, 14, 10, 0).getTime(), true)
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = null
})

async function hud() {
  wrapper = mount(PetHud, { attachTo: document.body })
  await flushPromises()
  return wrapper
}

const todos = () => JSON.parse(backend.entries.get('ruvo.todos') ?? '[]')

describe('PetHud', () => {
  it('shows speech as text, line breaks kept, never as markup', async () => {
    const w = await hud()
    host.emitTo(null, 'ruvo:hud-say', { text: '<img src=x onerror=alert(1)>\n第二行' })
    await flushPromises()
    const p = w.find('.speech-text')
    expect(p.text()).toContain('<img src=x onerror=alert(1)>')
    expect(p.element.querySelector('img')).toBeNull()
    expect(p.element.textContent).toContain('\n第二行')
  })

  it('Enter while an input method composes neither sends nor adds; a plain Enter does', async () => {
    const w = await hud()
    host.emitTo(null, 'ruvo:quick-input')
    await flushPromises()
    const input = w.find('.secretary input')
    await input.setValue('买牛奶')
    await input.trigger('keydown', { key: 'Enter', isComposing: true })
    await input.trigger('keydown', { key: 'Enter', keyCode: 229 })
    await flushPromises()
    expect(todos()).toEqual([])
    await input.trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(todos().map((t: { title: string }) => t.title)).toEqual(['买牛奶'])

    host.emitTo(null, 'ruvo:hud-open', {})
    await flushPromises()
    await w.find('.todo-pill').trigger('click')
    await flushPromises()
    const add = w.find('.todo-foot input')
    await add.setValue('交周报')
    await add.trigger('keydown', { key: 'Enter', isComposing: true })
    await flushPromises()
    expect(todos()).toHaveLength(1)
    await add.trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(todos().map((t: { title: string }) => t.title)).toEqual(['交周报', '买牛奶'])
    expect(w.findAll('.todo-title').map((b) => b.text())).toEqual(['交周报', '买牛奶'])
  })

  it('Tab cycles the mode and shows its badge, placeholder and send label', async () => {
    const w = await hud()
    host.emitTo(null, 'ruvo:quick-input')
    await flushPromises()
    const input = w.find('.secretary input')
    await input.trigger('keydown', { key: 'Tab' })
    expect(w.find('.mode').text()).toBe('📝待办')
    expect(input.attributes('placeholder')).toBe('直接记入待办 (如: 订单002)...')
    expect(w.find('.send').text()).toBe('记入')
    await input.trigger('keydown', { key: 'Tab' })
    await input.trigger('keydown', { key: 'Tab' })
    expect(w.find('.mode').text()).toBe('✨智能')
  })

  it('the card carries phase, density and theme on its root, and the prompt card its answers', async () => {
    const w = await hud()
    host.emitTo(null, 'ruvo:hud-open', {})
    await flushPromises()
    const root = w.find('.hud')
    expect(root.attributes()).toMatchObject({ 'data-phase': 'working', 'data-density': 'standard', 'data-theme': 'light' })
    expect(w.find('.badge').text()).toBe('💼 搬砖中')
    host.emitTo(null, 'ruvo:hud-ot-prompt', { kind: 'ask-end', endAtMs: 1 })
    await flushPromises()
    expect(w.findAll('.prompt-actions button').map((b) => b.text())).toEqual(['是的，已下班', '还在加班中'])
  })
})
