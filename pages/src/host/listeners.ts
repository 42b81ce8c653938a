import type { Unlisten } from './types'

/** Named listeners; an event nobody listens to is dropped. */
export class ListenerRegistry {
  private readonly byName = new Map<string, Set<(payload: unknown) => void>>()

  add(name: string, handler: (payload: unknown) => void): Unlisten {
    let set = this.byName.get(name)
    if (!set) {
      set = new Set()
      this.byName.set(name, set)
    }
    set.add(handler)
    const own = set
    return () => {
      own.delete(handler)
      // Only the set this listener joined; a later listener may have started a new one.
      if (own.size === 0 && this.byName.get(name) === own) this.byName.delete(name)
    }
  }

  dispatch(name: string, payload: unknown): void {
    const set = this.byName.get(name)
    if (!set) return
    for (const handler of [...set]) {
      try {
        handler(payload)
      } catch (error) {
        // One faulty listener must not keep the others from the event.
        console.error(`listener of ${name} failed`, error)
      }
    }
  }
}
