// The real client: the host object over Qt's web channel.
import { ListenerRegistry } from './listeners'
import { webNotices } from './webNotices'
import { HostError, type HostClient, type OuterPosition, type Unlisten } from './types'

interface Signal<A extends unknown[]> {
  connect(fn: (...args: A) => void): void
}

interface HostObject {
  label: string
  invoke(callId: number, name: string, argsJson: string): void
  emitEvent(name: string, payloadJson: string): void
  startMove(): void
  hideWindow(): void
  minimizeWindow(): void
  reply: Signal<[number, boolean, string]>
  event: Signal<[string, string]>
  moved: Signal<[number, number]>
}

interface ChannelGlobals {
  QWebChannel?: new (transport: unknown, ready: (channel: { objects: { host: HostObject } }) => void) => unknown
  qt?: { webChannelTransport?: unknown }
}

export function channelAvailable(): boolean {
  const g = globalThis as ChannelGlobals
  return typeof g.QWebChannel === 'function' && g.qt?.webChannelTransport !== undefined
}

function parseJson(text: string): unknown {
  return text === '' ? null : JSON.parse(text)
}

export function connectChannel(): Promise<HostClient> {
  const g = globalThis as ChannelGlobals
  return new Promise((resolve) => {
    new g.QWebChannel!(g.qt!.webChannelTransport, (channel) => {
      const host = channel.objects.host
      const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: unknown) => void; name: string }>()
      const listeners = new ListenerRegistry()
      const movedHandlers = new Set<(p: OuterPosition) => void>()
      let nextId = 1

      host.reply.connect((callId, ok, json) => {
        const call = pending.get(callId)
        if (!call) return
        pending.delete(callId)
        if (!ok) return call.reject(new HostError(json, call.name))
        try {
          call.resolve(parseJson(json))
        } catch (error) {
          call.reject(error)
        }
      })
      host.event.connect((name, payloadJson) => listeners.dispatch(name, parseJson(payloadJson)))
      host.moved.connect((x, y) => movedHandlers.forEach((h) => h({ x, y })))

      const client: HostClient = {
        label: host.label,
        invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
          const callId = nextId++
          return new Promise<T>((res, rej) => {
            pending.set(callId, { resolve: res as (v: unknown) => void, reject: rej, name })
            host.invoke(callId, name, JSON.stringify(args))
          })
        },
        fetchData<T>(path: string): Promise<T> {
          // The engine's fetch() does not reach custom schemes; XHR does.
          return new Promise<T>((res, rej) => {
            const xhr = new XMLHttpRequest()
            xhr.open('GET', `ruvo://app${path}`)
            xhr.responseType = 'json'
            xhr.onload = () => {
              const body = xhr.response as { error?: string } | null
              if (xhr.status !== 200 || body === null || typeof body.error === 'string') {
                rej(new HostError(body?.error ?? `读取 ${path} 失败: ${xhr.status}`, path))
              } else res(body as T)
            }
            xhr.onerror = () => rej(new HostError(`读取 ${path} 失败`, path))
            xhr.send()
          })
        },
        listen<T>(name: string, handler: (payload: T) => void): Unlisten {
          return listeners.add(name, handler as (p: unknown) => void)
        },
        emit(name: string, payload?: unknown) {
          host.emitEvent(name, JSON.stringify(payload ?? null))
        },
        window: {
          startDragging: () => host.startMove(),
          hide: () => host.hideWindow(),
          minimize: () => host.minimizeWindow(),
          onMoved(handler) {
            movedHandlers.add(handler)
            return () => movedHandlers.delete(handler)
          },
        },
        notices: webNotices(),
      }
      resolve(client)
    })
  })
}
