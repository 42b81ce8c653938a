// @vitest-environment happy-dom
// The chat page and its memory drawer in a DOM: Enter during an input-method composition does
// not send, the field takes at most 20,000 characters, the last session cannot be deleted, and
// the drawer marks what does not fit the prompt and counts what is typed.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { FakeHost, installFakeStore } from '../../../src/host/testing'
import { LocalStoreClient } from '../../../src/store/localStore'
import { update } from '../../../src/store/sharedRecord'
import { SettingsEditor } from '../../../src/control-center/settingsEditor'
import { SHELL_CONTEXT } from '../../../src/control-center/shell/shellContext'
import { toasts } from '../../../src/shared/ui/toast'
import SecretaryPage from '../../../src/control-center/secretary/SecretaryPage.vue'
import { INDEX_KEY } from '../../../src/ai/secretary/sessionStore'
import { MEMORY_KEY } from '../../../src/ai/secretary/memory'
import { KEEP_ONE_ALERT, type MemoryEntry } from '../../../src/ai/secretary/model'

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  toasts.splice(0)
  document.body.innerHTML = ''
})

async function settle() {
  for (let i = 0; i < 5; i++) {
    await flushPromises()
    await new Promise((r) => setTimeout(r, 0))
  }
}

async function mountPage(seed: Record<string, string> = {}) {
  const host = new FakeHost()
  const backend = installFakeStore(host, seed)
  // No key saved: a send answers at once without the model.
  host.handle('get_secret', () => null)
  const client = host.client('settings')
  const store = new LocalStoreClient(client)
  await store.init()
  const editor = new SettingsEditor(store, client, update)
  const openTab = vi.fn()
  const el = document.createElement('div')
  document.body.appendChild(el)
  wrapper = mount(SecretaryPage, {
    attachTo: el,
    global: { provide: { [SHELL_CONTEXT as symbol]: { host: client, store, editor, openTab, setSubPage: () => {}, fullReload: async () => {} } } },
  })
  await settle()
  const index = async () => JSON.parse((await store.getCold(INDEX_KEY)) ?? '[]') as { id: string; messageCount: number }[]
  return { wrapper, backend, store, index, openTab }
}

describe('the chat input', () => {
  it.each<[string, boolean, KeyboardEventInit]>([
    ['while composing', true, {}],
    ['that ends a composition (isComposing)', false, { isComposing: true }],
    ['reported as key 229', false, { keyCode: 229 }],
    ['with Shift', false, { shiftKey: true }],
  ])('Enter %s does not send', async (_name, composing, init) => {
    const { wrapper, index } = await mountPage()
    const field = wrapper.get('[data-testid="sec-input"]')
    await field.setValue('明天几点开会')
    if (composing) await field.trigger('compositionstart')
    field.element.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true, ...init }))
    await settle()
    expect((await index())[0].messageCount).toBe(1)
    expect((field.element as HTMLTextAreaElement).value).toBe('明天几点开会')
  })

  it('a plain Enter after the composition ends sends, and the field refuses more than 20,000 characters', async () => {
    const { wrapper, index } = await mountPage()
    const field = wrapper.get('[data-testid="sec-input"]')
    expect(field.attributes('maxlength')).toBe('20000')
    await field.setValue('明天几点开会')
    await field.trigger('compositionstart')
    await field.trigger('compositionend')
    field.element.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }))
    await settle()
    // The question and the not-configured answer.
    expect((await index())[0].messageCount).toBe(3)
    expect((field.element as HTMLTextAreaElement).value).toBe('')
  })
})

describe('sessions', () => {
  it('refuses to delete the last session and deletes one of two', async () => {
    const { wrapper, index } = await mountPage()
    await wrapper.get('[data-testid="sec-delete"]').trigger('click')
    await settle()
    expect(toasts.map((t) => t.text)).toContain(KEEP_ONE_ALERT)
    expect(await index()).toHaveLength(1)

    toasts.splice(0)
    const [first] = await index()
    await wrapper.get('[data-testid="sec-new"]').trigger('click')
    await settle()
    expect(await index()).toHaveLength(2)
    // The new session is the open one; the button deletes it.
    await wrapper.get('[data-testid="sec-delete"]').trigger('click')
    await settle()
    expect((await index()).map((h) => h.id)).toEqual([first.id])
    expect(toasts).toHaveLength(0)
  })
})

describe('the memory drawer', () => {
  const entry = (id: string, content: string, category = 'profile'): MemoryEntry => ({ id, category, content, createdAt: 1, updatedAt: 1, source: 'manual' })

  it('marks entries that do not fit the prompt or have an unknown category as 未注入 and counts what is typed', async () => {
    // Seven entries of 480 characters fill the 3,000-character block; the seventh does not fit.
    const big = Array.from({ length: 7 }, (_, i) => entry(`e${i}`, `${i}`.repeat(480)))
    const { wrapper } = await mountPage({ [MEMORY_KEY]: JSON.stringify([entry('odd', '未知类别的条目', 'gossip'), ...big]) })
    wrapper.getComponent({ name: 'MemoryDrawer' }).vm.$emit('update:open', true)
    await settle()
    const cards = wrapper.findAll('[data-testid="sec-memory-entry"]')
    expect(cards).toHaveLength(8)
    const off = cards.filter((c) => c.text().includes('未注入')).map((c) => c.find('.mem__content').text())
    expect(off).toEqual(['未知类别的条目', '6'.repeat(480)])
    const meter = wrapper.get('[data-testid="sec-memory-meter"]').text()
    const injected = Number(/注入 (\d+) \/ 3000 字/.exec(meter)?.[1])
    expect(injected).toBeGreaterThan(6 * 480)
    expect(injected).toBeLessThanOrEqual(3000)

    await wrapper.get('[data-testid="sec-memory-add"]').trigger('click')
    await settle()
    const text = document.querySelector('[data-testid="sec-memory-text"]') as HTMLTextAreaElement
    text.value = '  领导😀姓周  '
    text.dispatchEvent(new Event('input'))
    await settle()
    // Characters, not UTF-16 units, and without the blanks around.
    expect(document.querySelector('.mem__counter')?.textContent).toBe('5 / 500')
  })
})
