import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore, type FakeCommand } from '../../src/host/testing'
import { LocalStoreClient, StoreWriteError, initLocalStore } from '../../src/store/localStore'
import { SharedRecordConflict, update, updateMany } from '../../src/store/sharedRecord'

async function windows(initial: Record<string, string> = {}, failWith?: (key: string) => string | null) {
  // Events and answers arrive later than the host sent them, as over the real channel.
  const host = new FakeHost({ transportDelay: true })
  const backend = installFakeStore(host, initial, { failWith })
  const pet = new LocalStoreClient(host.client('pet'))
  const settings = new LocalStoreClient(host.client('settings'))
  await Promise.all([pet.init(), settings.init()])
  return { host, backend, pet, settings }
}

const append = (item: string) => (current: string | null) => JSON.stringify([...JSON.parse(current ?? '[]'), item])

/** Counts the host's store_apply answers that refused a conditional write. */
function countRefusals(host: FakeHost) {
  const inner = host.commands.get('store_apply')!
  const seen = { refused: 0 }
  host.handle('store_apply', async (args, sender) => {
    const answer = (await inner(args, sender)) as { committed?: boolean }
    if (answer?.committed === false) seen.refused++
    return answer
  })
  return seen
}

describe('update', () => {
  it('keeps both edits when two windows change one record at the same time', async () => {
    const { host, backend, pet, settings } = await windows({ 'ruvo.todos': '[]' })
    const seen = countRefusals(host)
    // Both read the same copy before either write reaches the host: one of them is refused
    // and runs its change again on the other's result.
    await Promise.all([
      update('ruvo.todos', append('from pet'), pet),
      update('ruvo.todos', append('from settings'), settings),
    ])
    expect(seen.refused).toBe(1)
    const stored = JSON.parse(backend.entries.get('ruvo.todos')!)
    expect(stored.sort()).toEqual(['from pet', 'from settings'])
    expect(pet.get('ruvo.todos')).toBe(backend.entries.get('ruvo.todos'))
    expect(settings.get('ruvo.todos')).toBe(backend.entries.get('ruvo.todos'))
  })

  it('loses no increment among many racing updates from both windows', async () => {
    const { backend, pet, settings } = await windows()
    const bump = (current: string | null) => String(Number(current ?? '0') + 1)
    await Promise.all(Array.from({ length: 12 }, (_, i) => update('n', bump, i % 2 ? pet : settings)))
    expect(backend.entries.get('n')).toBe('12')
    expect(pet.get('n')).toBe('12')
    expect(settings.get('n')).toBe('12')
  })

  it('builds on a write of its own window that is still on its way', async () => {
    const { backend, pet } = await windows({ k: 'a' })
    const plain = pet.set('k', 'ab')
    await update('k', (current) => current + 'c', pet)
    await plain
    expect(backend.entries.get('k')).toBe('abc')
  })

  it('writes nothing for undefined and removes the key for null', async () => {
    const { host, backend, pet } = await windows({ k: 'v' })
    const before = host.sent.length
    await update('k', () => undefined, pet)
    expect(host.sent.length).toBe(before)
    expect(pet.get('k')).toBe('v')
    await update('k', (current) => (current === 'v' ? null : 'unexpected'), pet)
    expect(backend.entries.has('k')).toBe(false)
    expect(pet.get('k')).toBeNull()
  })

  it('gives up with a conflict after a bounded number of attempts when another writer always wins', async () => {
    const { host, backend, pet } = await windows({ k: '0' })
    const inner = host.commands.get('store_apply')! as FakeCommand
    let rival = 0
    host.handle('store_apply', async (args, sender) => {
      // Another window's write lands just before each of ours.
      await host.commands.get('store_set')!({ key: 'k', value: `rival ${++rival}` }, 'settings')
      return inner(args, sender)
    })
    let runs = 0
    const attempt = update('k', (current) => (runs++, current + '+pet'), pet)
    await expect(attempt).rejects.toBeInstanceOf(SharedRecordConflict)
    await expect(attempt).rejects.toThrow(/k/)
    expect(runs).toBeGreaterThan(1)
    expect(runs).toBeLessThan(20)
    expect(backend.entries.get('k')).toBe(`rival ${rival}`)
    expect(pet.get('k')).toBe(`rival ${rival}`)
  })

  it('passes a failed write to the caller without running the change again', async () => {
    const { pet } = await windows({ k: 'kept' }, (key) => (key === 'k' ? '写入数据存储失败: disk full' : null))
    let runs = 0
    await expect(update('k', () => (runs++, 'new'), pet)).rejects.toBeInstanceOf(StoreWriteError)
    expect(runs).toBe(1)
    expect(pet.get('k')).toBe('kept')
  })

  it('uses the window\'s store when none is given', async () => {
    const host = new FakeHost()
    const backend = installFakeStore(host, { k: '1' })
    await initLocalStore(host.client('pet'))
    await update('k', (current) => current + '2')
    expect(backend.entries.get('k')).toBe('12')
  })
})

describe('updateMany', () => {
  it('reads all keys from one copy and writes them in one transaction, retrying as a whole', async () => {
    const { host, backend, pet, settings } = await windows({ a: '10', b: '0' })
    const seen = countRefusals(host)
    // A transfer between two keys in one window, an edit of one of them in the other.
    const transfer = updateMany(['a', 'b'], (c) => ({ a: String(Number(c.a) - 3), b: String(Number(c.b) + 3) }), pet)
    const edit = update('b', (current) => String(Number(current) + 100), settings)
    await Promise.all([transfer, edit])
    expect(seen.refused).toBe(1)
    expect([backend.entries.get('a'), backend.entries.get('b')]).toEqual(['7', '103'])
    const commits = host.sent.filter((e) => e.name === 'ruvo:store-changed').map((e) => (e.payload as { key: string }).key)
    expect(commits.sort()).toEqual(['a', 'b', 'b'])
  })

  it('is refused when a key it only read changed', async () => {
    const { backend, pet, settings } = await windows({ total: '1', copy: '' })
    // Settings changes `total`; before the pet hears of it, the pet mirrors `total` into `copy`.
    await Promise.all([
      settings.set('total', '2'),
      updateMany(['total', 'copy'], (c) => ({ copy: `copy of ${c.total}` }), pet),
    ])
    expect(backend.entries.get('copy')).toBe('copy of 2')
  })

  it('refuses a result naming a key it did not read, and writes nothing', async () => {
    const { host, pet } = await windows({ a: '1' })
    const before = host.sent.length
    await expect(updateMany(['a'], () => ({ a: '2', other: 'x' }), pet)).rejects.toThrow(/other/)
    await expect(updateMany([], () => ({}), pet)).rejects.toThrow()
    expect(host.sent.length).toBe(before)
    expect(pet.get('a')).toBe('1')
  })

  it('passes null for missing keys and removes keys set to null', async () => {
    const { backend, pet } = await windows({ a: '1' })
    let seen: Record<string, string | null> = {}
    await updateMany(['a', 'missing'], (c) => ((seen = c), { a: null, missing: 'now here' }), pet)
    expect(seen).toEqual({ a: '1', missing: null })
    expect([...backend.entries]).toEqual([['missing', 'now here']])
  })
})
