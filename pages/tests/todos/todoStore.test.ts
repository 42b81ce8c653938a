import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient } from '../../src/store/localStore'
import { addTodo, createTodo, toggleTodo, type TodoItem } from '../../src/engine/todos'
import { changeTodos, loadTodos, saveTodos, subscribeTodos, TODOS_CHANGED } from '../../src/todos/todoStore'

const item = (id: string, extra: Partial<TodoItem> = {}): TodoItem => ({
  id, title: id, completed: false, priority: 'medium', dueDate: '2026-03-02', createdAt: 1, ...extra,
})

async function twoWindows(initial: Record<string, string> = {}) {
  // Events and answers arrive later than the host sent them, as over the real channel.
  const host = new FakeHost({ transportDelay: true })
  const backend = installFakeStore(host, initial)
  const hudHost = host.client('pet-hud')
  const ccHost = host.client('settings')
  const hud = new LocalStoreClient(hudHost)
  const cc = new LocalStoreClient(ccHost)
  await Promise.all([hud.init(), cc.init()])
  return { host, backend, hud, cc, hudHost, ccHost }
}

const settle = () => new Promise((r) => setTimeout(r, 20))
const stored = (backend: { entries: Map<string, string> }) => JSON.parse(backend.entries.get('ruvo.todos')!)

describe('todo store across windows', () => {
  it('keeps a HUD toggle and a control-center add made at the same moment', async () => {
    const { backend, hud, cc, hudHost, ccHost } = await twoWindows({ 'ruvo.todos': JSON.stringify([item('a'), item('b')]) })
    const added = createTodo('下午3点 交付原型', { dueDate: '2026-03-10' }, 1_000, () => 0)!
    await Promise.all([
      changeTodos(hud, hudHost, (list) => toggleTodo(list, 'b', 2_000)),
      changeTodos(cc, ccHost, (list) => addTodo(list, added)),
    ])
    await settle()
    expect(stored(backend)).toEqual([added, item('a'), item('b', { completed: true, completedAt: 2_000 })])
    expect(loadTodos(hud)).toEqual(loadTodos(cc))
  })

  it('writes nothing and announces nothing for an id that is gone', async () => {
    const { host, backend, hud, hudHost } = await twoWindows({ 'ruvo.todos': JSON.stringify([item('a')]) })
    const before = backend.entries.get('ruvo.todos')
    expect(await changeTodos(hud, hudHost, (list) => toggleTodo(list, 'gone', 1))).toBe(false)
    expect(backend.entries.get('ruvo.todos')).toBe(before)
    expect(host.sent.filter((e) => e.name === TODOS_CHANGED)).toEqual([])
  })

  it('calls back with the stored list, not a stale payload that arrives after a newer commit', async () => {
    const { hud, cc, hudHost, ccHost } = await twoWindows({ 'ruvo.todos': JSON.stringify([item('a')]) })
    const seen: string[][] = []
    subscribeTodos(hud, hudHost, (list) => seen.push(list.map((t) => t.id)))
    await saveTodos(cc, ccHost, [item('new'), item('a')])
    await settle()
    // Another window broadcasts an old list after that commit.
    ccHost.emit(TODOS_CHANGED, [item('a')])
    await settle()
    expect(seen).toEqual([['new', 'a']])
    expect(loadTodos(hud).map((t) => t.id)).toEqual(['new', 'a'])
  })

  it('reads a missing or unreadable list as empty', async () => {
    const { hud } = await twoWindows({ 'ruvo.todos': '{not json' })
    expect(loadTodos(hud)).toEqual([])
    const { cc } = await twoWindows()
    expect(loadTodos(cc)).toEqual([])
  })
})

describe('the pet window\'s copy of the list', () => {
  it('follows the store, not a stale list an event carries', async () => {
    const { startPetLoops } = await import('../../src/pet/window/petLoops')
    const host = new FakeHost()
    installFakeStore(host, { 'ruvo.todos': JSON.stringify([item('a')]) })
    const pet = host.client('pet')
    const petStore = new LocalStoreClient(pet)
    const cc = host.client('settings')
    const ccStore = new LocalStoreClient(cc)
    await Promise.all([petStore.init(), ccStore.init()])
    const loops = startPetLoops({ host: pet, store: petStore, now: () => 0, timers: { setInterval: () => 0, clearInterval: () => {} } })
    await saveTodos(ccStore, cc, [item('new'), item('a')])
    cc.emit(TODOS_CHANGED, [item('a')])
    expect((loops.todos as TodoItem[]).map((t) => t.id)).toEqual(['new', 'a'])
    loops.stop()
  })
})
