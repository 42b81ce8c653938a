// The todo list in the shared store. The HUD and the control center both change it, so every
// change is made by id on the newest copy through the shared-record helper; the event that
// follows is only a hint, and listeners read the store.
import { exposeTestHandle, type HostClient, type Unlisten } from '../host'
import type { LocalStoreClient } from '../store/localStore'
import { update } from '../store/sharedRecord'
import { readTodoList, toggleTodo, viewTodos, type TodoItem } from '../engine/todos'
import { StorageKeys } from '../settings/storageKeys'

export const TODOS_CHANGED = 'ruvo:todos-changed'

function parseList(text: string | null): unknown[] {
  if (text === null) return []
  try {
    return readTodoList(JSON.parse(text))
  } catch {
    return []
  }
}

/** The todos as they show; empty when the stored value is missing or unreadable. */
export function loadTodos(store: LocalStoreClient): TodoItem[] {
  return viewTodos(parseList(store.get(StorageKeys.todos)))
}

function announce(host: HostClient): void {
  try {
    // No list in the payload: receivers read the store, which holds the newest commit whatever
    // order the hints arrive in.
    host.emit(TODOS_CHANGED, null)
  } catch {
    // Saved already; the store's own change notice still reaches every window.
  }
}

/** Writes a whole list (a restore, a fresh start). Rejects when the host could not commit it. */
export async function saveTodos(store: LocalStoreClient, host: HostClient, list: readonly TodoItem[]): Promise<void> {
  await store.setJson(StorageKeys.todos, list)
  announce(host)
}

/**
 * Applies `change` to the newest stored list (as stored, odd items included) and writes its
 * result; undefined writes nothing. The change may run more than once when another window
 * writes in between, so it computes only from the list it is given.
 */
export async function changeTodos(
  store: LocalStoreClient,
  host: HostClient,
  change: (list: unknown[]) => unknown[] | undefined,
): Promise<boolean> {
  let wrote = false
  await update(
    StorageKeys.todos,
    (current) => {
      const next = change(parseList(current))
      wrote = next !== undefined
      return next === undefined ? undefined : JSON.stringify(next)
    },
    store,
  )
  if (wrote) announce(host)
  return wrote
}

/**
 * Calls back with the list read from the store whenever it may have changed: on the event and on
 * the store's change of the key. A value already delivered is not delivered twice.
 */
export function subscribeTodos(store: LocalStoreClient, host: HostClient, callback: (list: TodoItem[]) => void): Unlisten {
  let delivered: string | null | undefined
  const reread = () => {
    const text = store.get(StorageKeys.todos)
    if (text === delivered) return
    delivered = text
    callback(viewTodos(parseList(text)))
  }
  const offStore = store.subscribe(StorageKeys.todos, reread)
  const offEvent = host.listen(TODOS_CHANGED, reread)
  return () => {
    offStore()
    offEvent()
  }
}

// For the end-to-end runs and the benchmark: the same operations the pages use.
exposeTestHandle('todoStore', { changeTodos, loadTodos, toggleTodo })
