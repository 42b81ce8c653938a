// An in-memory host for unit tests and for running the pages in a plain browser.
import { ListenerRegistry } from './listeners'
import { HostError, type HostClient, type NoticeOptions, type OuterPosition } from './types'

export type FakeCommand = (args: Record<string, unknown>, sender: string) => unknown | Promise<unknown>

/** Several fake windows sharing one event bus and one command table, like the real host. */
export interface FakeHostOptions {
  /**
   * Deliver events and answers later, in order per window, like the real channel; by default
   * they are delivered at once.
   */
  transportDelay?: boolean
}

export class FakeHost {
  constructor(private readonly options: FakeHostOptions = {}) {}

  readonly commands = new Map<string, FakeCommand>()
  readonly data = new Map<string, () => unknown>()
  /** Every event that crossed the bus, in order, for assertions. */
  readonly sent: { to: string | null; name: string; payload: unknown }[] = []
  private readonly windows = new Map<string, FakeWindow>()
  /** Desktop notices shown so far, and the permission the "system" has given or will give. */
  readonly notices: ({ from: string; title: string } & NoticeOptions)[] = []
  /** Labels of the windows that asked to be minimised, in order. */
  readonly minimized: string[] = []
  noticePermission: NotificationPermission = 'default'
  noticeAnswer: NotificationPermission = 'granted'

  handle(name: string, command: FakeCommand): this {
    this.commands.set(name, command)
    return this
  }

  serve(path: string, body: () => unknown): this {
    this.data.set(path, body)
    return this
  }

  /** Sends an event as the host would: to every window, or to those of one label. */
  emitTo(label: string | null, name: string, payload: unknown = null): void {
    this.sent.push({ to: label, name, payload })
    // Round-trip through JSON so that pages never share objects, as over the real channel.
    const wire = JSON.stringify(payload ?? null)
    for (const [windowLabel, w] of this.windows) {
      if (label === null || label === windowLabel) w.deliver(() => w.listeners.dispatch(name, JSON.parse(wire)))
    }
  }

  moveWindow(label: string, position: OuterPosition): void {
    this.windows.get(label)?.moved.forEach((h) => h(position))
  }

  client(label: string): HostClient {
    const w = new FakeWindow(this.options.transportDelay === true)
    this.windows.set(label, w)
    return {
      label,
      invoke: async <T>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
        const command = this.commands.get(name)
        if (!command) throw new HostError(`未知命令: ${name}`, name)
        let outcome: { ok: true; value: unknown } | { ok: false; error: HostError }
        try {
          const value = await command(JSON.parse(JSON.stringify(args)), label)
          outcome = { ok: true, value: JSON.parse(JSON.stringify(value ?? null)) }
        } catch (error) {
          outcome = { ok: false, error: error instanceof HostError ? error : new HostError(String((error as Error)?.message ?? error), name) }
        }
        // The answer travels behind the events the command sent, as over the real channel.
        await new Promise<void>((resolve) => w.deliver(resolve))
        if (!outcome.ok) throw outcome.error
        return outcome.value as T
      },
      fetchData: async <T>(path: string): Promise<T> => {
        const body = this.data.get(path)
        if (!body) throw new HostError(`读取 ${path} 失败: 404`, path)
        const value = JSON.parse(JSON.stringify(body()))
        await new Promise<void>((resolve) => w.deliver(resolve))
        return value as T
      },
      listen: (name, handler) => w.listeners.add(name, handler as (p: unknown) => void),
      emit: (name, payload) => this.emitTo(null, name, payload),
      window: {
        startDragging: () => {},
        hide: () => {},
        minimize: () => {
          this.minimized.push(label)
        },
        onMoved: (handler) => {
          w.moved.add(handler)
          return () => w.moved.delete(handler)
        },
      },
      notices: {
        permitted: () => this.noticePermission === 'granted',
        requestPermission: async () => {
          if (this.noticePermission === 'default') this.noticePermission = this.noticeAnswer
          return this.noticePermission === 'granted'
        },
        show: (title, options = {}) => {
          if (this.noticePermission !== 'granted') return false
          this.notices.push({ from: label, title, ...options })
          return true
        },
      },
    }
  }
}

/** One window's end of the channel: everything reaches it in the order it was sent. */
class FakeWindow {
  readonly listeners = new ListenerRegistry()
  readonly moved = new Set<(p: OuterPosition) => void>()
  private queue: Promise<void> = Promise.resolve()

  constructor(private readonly delayed: boolean) {}

  deliver(fn: () => void): void {
    if (!this.delayed) {
      fn()
      return
    }
    this.queue = this.queue.then(() => new Promise<void>((resolve) => setTimeout(() => (fn(), resolve()), 0)))
  }
}
