import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient, STORE_CHANGED, STORE_SNAPSHOT, StoreWriteError, type StoreChange } from '../../src/store/localStore'
import { INLINE_LIMIT, PART_UNITS } from '../../src/store/protocol'
import { update } from '../../src/store/sharedRecord'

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

describe('LocalStore with large values', () => {
  const big = (fill: string) => fill.repeat(INLINE_LIMIT + 1)

  it('announces a large value by size; another window fetches it before showing it, the writer does not', async () => {
    const { host, backend, pet, settings } = await windows()
    const seen: [string, number | undefined][] = []
    settings.subscribe(null, (k, v) => seen.push([k, v?.length]))
    await pet.set('big', big('a'))
    await settings.caughtUp(pet.seq)
    const announced = host.sent.filter((e) => e.name === STORE_CHANGED).map((e) => e.payload as StoreChange)
    expect(announced[0]).toMatchObject({ key: 'big', size: INLINE_LIMIT + 1 })
    expect('value' in announced[0]).toBe(false)
    expect(settings.get('big')).toBe(big('a'))
    expect(seen).toEqual([['big', INLINE_LIMIT + 1]])
    expect(backend.reads).toEqual([{ key: 'big', from: 'settings' }])
    // Exactly the limit still rides along.
    await pet.set('edge', 'é'.repeat(INLINE_LIMIT / 2))
    expect(host.sent.at(-1)!.payload).toHaveProperty('value')
  })

  it('keeps commit order: a small change after a large one waits for the large value', async () => {
    const { pet, settings } = await windows()
    const order: string[] = []
    settings.subscribe(null, (k) => order.push(`${k}:${settings.get('big')?.length ?? 0}`))
    await Promise.all([pet.set('big', big('a')), pet.set('small', '1')])
    await settings.caughtUp(pet.seq)
    // When `small` showed, `big` was already there.
    expect(order).toEqual([`big:${INLINE_LIMIT + 1}`, `small:${INLINE_LIMIT + 1}`])
  })

  it('skips a large value that was replaced before it could be fetched', async () => {
    const { backend, pet, settings } = await windows()
    const shown: string[] = []
    settings.subscribe('big', (_, v) => shown.push(v![0]))
    await Promise.all([pet.set('big', big('1')), pet.set('big', big('2')), pet.set('after', 'x')])
    await settings.caughtUp(pet.seq)
    expect(shown).toEqual(['2'])
    expect(settings.get('after')).toBe('x')
    expect(backend.reads.filter((r) => r.from === 'settings')).toHaveLength(1)
  })

  it('does not show an older change that waited behind a large value once its own newer write is answered', async () => {
    const { pet, settings } = await windows()
    const shownByPet: (string | null)[] = []
    pet.subscribe('k', (_, v) => shownByPet.push(v))
    // The pet hears settings' two changes, the first of them large, and has the answer to its
    // own later write of `k` before the large value arrives.
    const writes = [settings.set('x', big('s')), settings.set('k', 'settings'), pet.set('k', 'pet')]
    await Promise.all(writes)
    await pet.caughtUp(settings.seq)
    expect(pet.get('x')).toBe(big('s'))
    expect(shownByPet).toEqual(['pet'])
    expect(settings.get('k')).toBe('pet')
  })
})

describe('LocalStore reading a large value in parts', () => {
  it('joins the parts, and starts again when the value changes between two parts', async () => {
    const { host, pet, settings } = await windows()
    const first = 'a'.repeat(PART_UNITS) + 'b'.repeat(PART_UNITS) + 'c'
    const second = 'z'.repeat(PART_UNITS + 7)
    const inner = host.commands.get('store_get_part')!
    const asked: number[] = []
    host.handle('store_get_part', async (args, sender) => {
      if (sender === 'settings') asked.push(Number(args.offset))
      // Another window replaces the value just before settings asks for its second part.
      if (sender === 'settings' && asked.length === 2) await host.commands.get('store_set')!({ key: 'big', value: second }, 'pet-hud')
      return inner(args, sender)
    })
    const shown: number[] = []
    settings.subscribe('big', (_, v) => shown.push(v!.length))
    await pet.set('big', first)
    await new Promise<void>((resolve) => {
      const check = () => (settings.get('big') === second ? resolve() : setTimeout(check, 5))
      check()
    })
    expect(asked).toEqual([0, PART_UNITS, 0, PART_UNITS])
    expect(shown).toEqual([second.length])
  })

  it('reads a whole value in three parts', async () => {
    const { pet, settings } = await windows()
    const value = '字'.repeat(PART_UNITS * 2) + '🐕'
    await pet.set('big', value)
    await settings.caughtUp(pet.seq)
    expect(settings.get('big')).toBe(value)
  })
})

describe('LocalStore with cold keys', () => {
  const log = 'ruvo.chat_log_v2.0001'

  it('leaves cold keys out of the copy and reads them on demand', async () => {
    const { host, pet, settings } = await windows({ [log]: '["hello"]', 'ruvo.todos': '[]' })
    expect(pet.keys()).toEqual(['ruvo.todos'])
    expect(() => pet.get(log)).toThrow(/getCold/)
    expect(await pet.getCold(log)).toBe('["hello"]')
    await expect(pet.getCold('ruvo.todos')).rejects.toThrow()
    const heard: string[] = []
    settings.onColdChange((k) => heard.push(k))
    await pet.set(log, '["hello","again"]')
    await settings.caughtUp(pet.seq)
    expect(heard).toEqual([log])
    expect(await settings.getCold(log)).toBe('["hello","again"]')
    // Even a small cold value is announced without it.
    const announced = host.sent.filter((e) => e.name === STORE_CHANGED).at(-1)!.payload as StoreChange
    expect(announced).toEqual({ key: log, seq: pet.seq, size: 17, writeId: expect.any(String) })
    await pet.remove(log)
    expect(await settings.getCold(log)).toBeNull()
  })

  it('agrees with the host on the cold prefixes the snapshot names', async () => {
    const host = new FakeHost()
    installFakeStore(host)
    host.serve(STORE_SNAPSHOT, () => ({ seq: 0, cold: ['other.'], entries: { 'ruvo.chat_log_v2.x': 'warm here' } }))
    const client = new LocalStoreClient(host.client('pet'))
    await client.init()
    expect(client.isCold('other.1')).toBe(true)
    expect(client.get('ruvo.chat_log_v2.x')).toBe('warm here')
  })

  it('keeps both edits when two windows update one cold key at once', async () => {
    const { backend, pet, settings } = await windows({ [log]: '[]' })
    const append = (item: string) => (current: string | null) => JSON.stringify([...JSON.parse(current ?? '[]'), item])
    await Promise.all([update(log, append('pet'), pet), update(log, append('settings'), settings), update(log, append('pet 2'), pet)])
    expect(JSON.parse(backend.entries.get(log)!).sort()).toEqual(['pet', 'pet 2', 'settings'])
  })
})
