import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient, StoreWriteError } from '../../src/store/localStore'

async function windows(initial: Record<string, string> = {}, failWith?: (key: string) => string | null) {
  // Events and answers arrive later than the host sent them, as over the real channel.
  const host = new FakeHost({ transportDelay: true })
  const backend = installFakeStore(host, initial, { failWith })
  const pet = new LocalStoreClient(host.client('pet'))
  const settings = new LocalStoreClient(host.client('settings'))
  await Promise.all([pet.init(), settings.init()])
  return { host, backend, pet, settings }
}

describe('LocalStore', () => {
  it('reads what was stored before the page started, synchronously, with JSON fallbacks', async () => {
    const { pet } = await windows({ 'ruvo.todos': '[1,2]', broken: '{oops', 'ruvo.attendance_auto': 'false' })
    expect(pet.getJson('ruvo.todos', [])).toEqual([1, 2])
    expect(pet.getJson('broken', { fallback: true })).toEqual({ fallback: true })
    expect(pet.getJson('missing', 7)).toBe(7)
    expect(pet.get('ruvo.attendance_auto')).toBe('false')
  })

  it('shows a write at once and tells the other window which key changed', async () => {
    const { pet, settings, backend } = await windows()
    const seen: [string, string | null, boolean][] = []
    settings.subscribe('ruvo.overtime', (k, v, remote) => seen.push([k, v, remote]))
    const written = pet.setJson('ruvo.overtime', [{ start: 1 }])
    expect(pet.get('ruvo.overtime')).toBe('[{"start":1}]')
    await written
    expect(backend.entries.get('ruvo.overtime')).toBe('[{"start":1}]')
    expect(settings.get('ruvo.overtime')).toBe('[{"start":1}]')
    expect(seen).toEqual([['ruvo.overtime', '[{"start":1}]', true]])
  })

  it('converges on the last write the host committed when two windows write one key', async () => {
    const { pet, settings, backend } = await windows({ k: 'old' })
    const shownByPet: (string | null)[] = []
    pet.subscribe('k', (_, v) => shownByPet.push(v))
    // Both writes leave before either is acknowledged; the host commits pet's first.
    await Promise.all([pet.set('k', 'from pet'), settings.set('k', 'from settings')])
    expect(backend.entries.get('k')).toBe('from settings')
    expect(pet.get('k')).toBe('from settings')
    expect(settings.get('k')).toBe('from settings')
    // The pet never went back to its own value after seeing the later one.
    expect(shownByPet).toEqual(['from pet', 'from settings'])
  })

  it('does not flicker back to an older value that arrives while its own write is in flight', async () => {
    const { pet, settings } = await windows({ k: 'old' })
    const shownByPet: (string | null)[] = []
    pet.subscribe('k', (_, v) => shownByPet.push(v))
    // The host commits settings' write first; its notice reaches the pet after the pet wrote.
    const first = settings.set('k', 'from settings')
    const second = pet.set('k', 'from pet')
    await Promise.all([first, second])
    expect(shownByPet).toEqual(['from pet'])
    expect(settings.get('k')).toBe('from pet')
  })

  it('keeps a window\'s own quick successive writes in order', async () => {
    const { pet, settings } = await windows()
    const shown: (string | null)[] = []
    pet.subscribe('k', (_, v) => shown.push(v))
    await Promise.all(['1', '2', '3'].map((v) => pet.set('k', v)))
    expect(pet.get('k')).toBe('3')
    expect(settings.get('k')).toBe('3')
    expect(shown).toEqual(['1', '2', '3'])
  })

  it('reports a refused write and shows the committed value again', async () => {
    const { pet, settings } = await windows({ k: 'kept' }, (key) => (key === 'k' ? '写入数据存储失败: disk full' : null))
    const errors: string[] = []
    pet.onWriteError((e) => errors.push(e.message))
    const write = pet.set('k', 'lost?')
    expect(pet.get('k')).toBe('lost?')
    await expect(write).rejects.toBeInstanceOf(StoreWriteError)
    await expect(pet.set('k', 'again')).rejects.toThrow('disk full')
    expect(errors).toEqual(['写入数据存储失败: disk full', '写入数据存储失败: disk full'])
    expect(pet.get('k')).toBe('kept')
    expect(settings.get('k')).toBe('kept')
  })

  it('removes keys and applies several keys at once', async () => {
    const { pet, settings } = await windows({ a: '1', b: '2' })
    await pet.setMany([
      { key: 'a', value: null },
      { key: 'c', value: '3' },
    ])
    await pet.remove('b')
    expect(settings.keys().sort()).toEqual(['c'])
    expect(pet.get('a')).toBeNull()
  })

  it('does not replay changes the snapshot already holds', async () => {
    const host = new FakeHost()
    installFakeStore(host)
    const early = new LocalStoreClient(host.client('pet'))
    await early.init()
    await early.set('k', 'v1')
    const late = new LocalStoreClient(host.client('pet-hud'))
    await late.init()
    const seen: unknown[] = []
    late.subscribe(null, (k, v) => seen.push([k, v]))
    await early.set('k', 'v2')
    expect(late.get('k')).toBe('v2')
    expect(seen).toEqual([['k', 'v2']])
  })
})
