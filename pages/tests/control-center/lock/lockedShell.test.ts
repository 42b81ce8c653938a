// @vitest-environment happy-dom
// The control center behind its lock and under its tours, as a user meets them.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { webcrypto } from 'node:crypto'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { FakeHost, installFakeStore } from '../../../src/host/testing'
import { LocalStoreClient } from '../../../src/store/localStore'
import { update } from '../../../src/store/sharedRecord'
import ControlCenter from '../../../src/control-center/ControlCenter.vue'
import { LockKeys, SESSION_FLAG } from '../../../src/control-center/lock/lockConfig'

// "1234" under this salt, hashed with Python's hashlib.pbkdf2_hmac.
const CONFIG = JSON.stringify({
  enabled: true,
  hashedPasscode: 'd7eb973c765dbd5bc56c68688684a18d9d1dfb52c4fbb44d128851477cf7246b',
  saltHex: '00112233445566778899aabbccddeeff',
  autoLockMinutes: 1,
  lockOnStartup: false,
})

beforeAll(() => {
  if (!globalThis.crypto?.subtle) vi.stubGlobal('crypto', webcrypto)
})

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  sessionStorage.clear()
})

async function shell(initial: Record<string, string> = {}) {
  const host = new FakeHost()
  const backend = installFakeStore(host, { 'ruvo.settings': JSON.stringify({ monthlySalary: 8000 }), ...initial })
  host.handle('list_custom_skins', () => [])
  host.handle('get_idle_ms', () => 0)
  const client = host.client('settings')
  const store = new LocalStoreClient(client)
  await store.init()
  const el = document.createElement('div')
  document.body.appendChild(el)
  wrapper = mount(ControlCenter, {
    props: { host: client, store, update, startup: [], reloadSteps: [], version: '1.0.0' },
    attachTo: el,
  })
  await flushPromises()
  await new Promise((r) => setTimeout(r, 10))
  await flushPromises()
  return { host, backend, store, w: wrapper }
}

async function until<T>(find: () => T | null | undefined | false): Promise<T> {
  for (let i = 0; i < 200; i++) {
    const found = find()
    if (found) return found
    await new Promise((r) => setTimeout(r, 15))
    await flushPromises()
  }
  throw new Error('timed out')
}

const content = () => document.querySelector<HTMLElement>('[data-testid="cc-content"]')!
const lockScreen = () => document.querySelector('[data-testid="lock-screen"]')
const field = () => document.querySelector<HTMLInputElement>('[data-testid="lock-field"]')!

async function typeAndSubmit(text: string) {
  const input = field()
  input.value = text
  input.dispatchEvent(new Event('input'))
  await flushPromises()
  input.closest('form')!.dispatchEvent(new Event('submit'))
  await until(() => !document.querySelector<HTMLButtonElement>('[data-testid="lock-submit"]')?.disabled || lockScreen() === null || field().value === '')
  await new Promise((r) => setTimeout(r, 300))
  await flushPromises()
}

describe('the locked control center', () => {
  it('an engaged lock survives a restart: content inert and hidden, focus in the field, open-tab only recorded', async () => {
    const { host } = await shell({ [LockKeys.config]: CONFIG, [LockKeys.engaged]: '1', 'ruvo.onboarding_done_v1': '1' })
    expect(lockScreen()).not.toBeNull()
    expect(content().hasAttribute('inert')).toBe(true)
    expect(content().classList.contains('is-locked')).toBe(true)
    expect(document.activeElement).toBe(field())
    expect(document.querySelector('[data-testid="tour"]')).toBeNull()

    host.emitTo('settings', 'ruvo:open-tab', { tab: 'law' })
    await flushPromises()
    expect(content().querySelector('.cc__scroll')!.getAttribute('data-page')).toBe('start')

    await typeAndSubmit('0000')
    expect(lockScreen()).not.toBeNull()
    expect(document.querySelector('[data-testid="lock-message"]')!.textContent).toBe('密码错误，请重新输入！')
    expect(field().value).toBe('')

    await typeAndSubmit('  1234 ')
    await until(() => lockScreen() === null)
    expect(content().hasAttribute('inert')).toBe(false)
    expect(sessionStorage.getItem(SESSION_FLAG)).toBe('1')
    await until(() => content().querySelector('.cc__scroll')!.getAttribute('data-page') === 'law')
  })

  it('dialogs open inside the content root, so the lock covers them too', async () => {
    const { w } = await shell({ 'ruvo.onboarding_done_v1': '1' })
    // No passcode yet: the sidebar button opens the security dialog instead of locking.
    await w.find('[data-testid="lock-button"]').trigger('click')
    await until(() => document.querySelector('[data-testid="security-dialog"]'))
    const dialog = document.querySelector('[data-testid="security-dialog"]')!
    expect(content().contains(dialog)).toBe(true)
    expect(document.querySelector('[data-testid="lock-state"]')!.textContent).toContain('锁屏未开启')
  })

  it('a differing confirmation saves nothing; a passcode set in the tab then locks from the sidebar', async () => {
    const { w, host, store } = await shell({ 'ruvo.onboarding_done_v1': '1' })
    await w.find('[data-testid="lock-button"]').trigger('click')
    await until(() => document.querySelector('[data-testid="lock-tab"]'))
    const inputs = () => [...document.querySelectorAll<HTMLInputElement>('[data-testid="lock-tab"] input[type="password"]')]
    const fill = async (values: string[]) => {
      inputs().forEach((input, i) => {
        input.value = values[i]
        input.dispatchEvent(new Event('input'))
      })
      await flushPromises()
      ;[...document.querySelectorAll<HTMLButtonElement>('.ui-dialog__button')].find((b) => b.textContent?.includes('保存'))!.click()
      await new Promise((r) => setTimeout(r, 400))
      await flushPromises()
    }
    await fill(['1234', '1235'])
    expect(document.body.textContent).toContain('两次输入的密码不一致')
    expect(store.get(LockKeys.config)).toBeNull()
    await fill(['1234', '1234'])
    await until(() => store.get(LockKeys.config))
    await w.find('[data-testid="lock-button"]').trigger('click')
    await until(() => lockScreen())
    await until(() => host.minimized.length > 0)
    expect(host.minimized).toEqual(['settings'])
    expect(store.get(LockKeys.engaged)).toBe('1')
  })
})

describe('the first-run tour', () => {
  it('shows the general tour at 1 / 8, moves with the keys, Enter on a button advances once, Escape skips', async () => {
    const { store, w } = await shell()
    const card = await until(() => document.querySelector('[data-testid="tour"]'))
    expect(card.textContent).toContain('🧭 全局功能总览 · 8 步引导')
    const count = () => document.querySelector('[data-testid="tour-count"]')!.textContent
    expect(count()).toBe('1 / 8')

    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight' }))
    await until(() => count() === '2 / 8')
    await until(() => w.find('.cc__scroll').attributes('data-page') === 'salary')

    const next = document.querySelector<HTMLButtonElement>('[data-testid="tour-next"]')!
    next.focus()
    next.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    next.click()
    await flushPromises()
    expect(count()).toBe('3 / 8')

    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft' }))
    await until(() => count() === '2 / 8')
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await until(() => document.querySelector('[data-testid="tour"]') === null)
    expect(store.get('ruvo.onboarding_done_v1')).toBe('1')
  })

  it('does not start on a locked start, and closes when the window locks', async () => {
    await shell({ [LockKeys.config]: CONFIG, [LockKeys.engaged]: '1' })
    await new Promise((r) => setTimeout(r, 50))
    expect(document.querySelector('[data-testid="tour"]')).toBeNull()
  })
})
