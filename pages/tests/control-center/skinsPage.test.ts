// @vitest-environment happy-dom
// The skins page with imported packages: their texts stay text, a delete asks first, and the
// list follows "ruvo:skins-changed".
import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient } from '../../src/store/localStore'
import { update } from '../../src/store/sharedRecord'
import ControlCenter from '../../src/control-center/ControlCenter.vue'
import { startupSteps } from '../../src/control-center/startup'

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
})

const hostile = {
  id: 'evil',
  manifest: { name: '<img src=x onerror="window.pwned=1">', author: '<script>alert(1)</script>' },
  assets: { 'idle.png': 'ruvo://app/__skins/evil/idle.png' },
}

async function waitFor<T>(find: () => T | null | undefined): Promise<T> {
  for (let i = 0; i < 100; i++) {
    const found = find()
    if (found) return found
    await new Promise((r) => setTimeout(r, 20))
    await flushPromises()
  }
  throw new Error('timed out waiting')
}

describe('the skins page', () => {
  it('shows imported texts as text, deletes after confirmation and falls back to the shiba', async () => {
    const host = new FakeHost()
    const backend = installFakeStore(host, { 'ruvo.settings': JSON.stringify({ appearance: { skinId: 'evil' } }) })
    let listed = [hostile]
    const deleted: unknown[] = []
    host
      .handle('list_custom_skins', () => listed)
      .handle('delete_custom_skin', (args) => {
        deleted.push(args.id)
        listed = []
        host.emitTo(null, 'ruvo:skins-changed')
        return null
      })
    const client = host.client('settings')
    const store = new LocalStoreClient(client)
    await store.init()
    const el = document.createElement('div')
    document.body.appendChild(el)
    const customOnly = startupSteps.filter((s) => s.id === 'custom-skins')
    wrapper = mount(ControlCenter, { props: { host: client, store, update, startup: customOnly, reloadSteps: [], version: '1' }, attachTo: el })
    await flushPromises()
    host.emitTo(null, 'ruvo:open-tab', { tab: 'skins' })
    const card = await waitFor(() => document.querySelector('[data-skin="evil"]'))
    expect(card.querySelector('.skin__name')?.textContent).toBe('<img src=x onerror="window.pwned=1">')
    expect(card.textContent).toContain('<script>alert(1)</script>')
    expect(card.querySelector('script, img[onerror]')).toBeNull()
    expect(card.textContent).toContain('✓ 当前使用')

    ;(card.querySelector('[data-delete-skin="evil"]') as HTMLButtonElement).click()
    await flushPromises()
    expect(deleted).toEqual([])
    const dialog = document.querySelector('[role="dialog"]')!
    expect(dialog.textContent).toContain('<img src=x onerror="window.pwned=1">')
    ;[...dialog.querySelectorAll('button')].find((b) => b.textContent?.trim() === '删除')!.click()
    await waitFor(() => (document.querySelector('[data-skin="evil"]') ? null : true))
    expect(deleted).toEqual(['evil'])
    await new Promise((r) => setTimeout(r, 300))
    expect(JSON.parse(backend.entries.get('ruvo.settings')!).appearance.skinId).toBe('shiba')
  })
})
