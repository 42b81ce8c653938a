// An in-memory host for unit tests and for running the pages in a plain browser.
import { ListenerRegistry } from './listeners'
import { HostError, type HostClient, type OuterPosition } from './types'

export type FakeCommand = (args: Record<string, unknown>, sender: string) => unknown | Promise<unknown>

/** Several fake windows sharing one event bus and one command table, like the real host. */
export class FakeHost {
  readonly commands = new Map<string, FakeCommand>()
  /** Every event that crossed the bus, in order, for assertions. */
  readonly sent: { to: string | null; name: string; payload: unknown }[] = []
  private readonly windows = new Map<string, { listeners: ListenerRegistry; moved: Set<(p: OuterPosition) => void> }>()

  handle(name: string, command: FakeCommand): this {
    this.commands.set(name, command)
    return this
  }

  /** Sends an event as the host would: to every window, or to those of one label. */
  emitTo(label: string | null, name: string, payload: unknown = null): void {
    this.sent.push({ to: label, name, payload })
    // Round-trip through JSON so that pages never share objects, as over the real channel.
    const wire = JSON.stringify(payload ?? null)
    for (const [windowLabel, w] of this.windows) {
      if (label === null || label === windowLabel) w.listeners.dispatch(name, JSON.parse(wire))
    }
  }

  moveWindow(label: string, position: OuterPosition): void {
    this.windows.get(label)?.moved.forEach((h) => h(position))
  }

  client(label: string): HostClient {
    const w = { listeners: new ListenerRegistry(), moved: new Set<(p: OuterPosition) => void>() }
    this.windows.set(label, w)
    return {
      label,
      invoke: async <T>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
        const command = this.commands.get(name)
        if (!command) throw new HostError(`未知命令: ${name}`, name)
        try {
          return JSON.parse(JSON.stringify((await command(JSON.parse(JSON.stringify(args)), label)) ?? null)) as T
        } catch (error) {
          throw error instanceof HostError ? error : new HostError(String((error as Error)?.message ?? error), name)
        }
      },
      listen: (name, handler) => w.listeners.add(name, handler as (p: unknown) => void),
      emit: (name, payload) => this.emitTo(null, name, payload),
      window: {
        startDragging: () => {},
        hide: () => {},
        onMoved: (handler) => {
          w.moved.add(handler)
          return () => w.moved.delete(handler)
        },
      },
    }
  }
}
