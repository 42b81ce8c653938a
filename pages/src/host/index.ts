// The only way pages reach the host. Nothing else touches the web channel.
import { channelAvailable, connectChannel } from './channel'
import type { HostClient } from './types'

export * from './types'

let current: HostClient | null = null
let connecting: Promise<HostClient> | null = null

/**
 * Connects once. Inside the program the channel must be there: writes must never land in a
 * stand-in. Only in a plain browser during development does an in-memory host answer.
 */
export function connectHost(fallbackLabel = 'pet'): Promise<HostClient> {
  if (current) return Promise.resolve(current)
  // One channel per page: a second one on the same transport would take over its messages.
  if (connecting) return connecting
  const connection = channelAvailable()
    ? connectChannel()
    : location.protocol === 'ruvo:'
      ? Promise.reject(new Error('无法连接到宿主程序'))
      : browserFake(fallbackLabel)
  connecting = connection.then(
    (client) => {
      current = client
      exposeTestHandle('host', client)
      return client
    },
  )
  return connecting
}

async function browserFake(label: string): Promise<HostClient> {
  // Loaded on demand so that the program's own bundle does not carry the stand-in.
  const { FakeHost, installFakeStore } = await import('./testing')
  const fake = new FakeHost()
  installFakeStore(fake)
  return fake.client(label)
}

/** The connected client; only valid after `connectHost` resolved (pages mount after it). */
export function host(): HostClient {
  if (!current) throw new Error('host not connected yet')
  return current
}

/** Lets tests inject a fake host. */
export function useHost(client: HostClient): void {
  current = client
  connecting = Promise.resolve(client)
}

interface TestWindow {
  __RUVO_E2E__?: boolean
  __ruvoTest?: Record<string, unknown>
}

/** Exposes a module to the end-to-end tests; only when the host started in test mode. */
export function exposeTestHandle(name: string, value: unknown): void {
  const w = globalThis as TestWindow
  if (w.__RUVO_E2E__ !== true) return
  w.__ruvoTest ??= {}
  w.__ruvoTest[name] = value
}
