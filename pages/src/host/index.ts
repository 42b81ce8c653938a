// The only way pages reach the host. Nothing else touches the web channel.
import { channelAvailable, connectChannel } from './channel'
import { FakeHost } from './fake'
import { installFakeStore } from './fakeStore'
import type { HostClient } from './types'

export * from './types'
export { FakeHost } from './fake'
export { installFakeStore } from './fakeStore'

let current: HostClient | null = null
let connecting: Promise<HostClient> | null = null

/** Connects once; outside the program (a plain browser during development) a fake host answers. */
export function connectHost(fallbackLabel = 'pet'): Promise<HostClient> {
  if (current) return Promise.resolve(current)
  connecting ??= (channelAvailable() ? connectChannel() : Promise.resolve(browserFake(fallbackLabel))).then(
    (client) => {
      current = client
      exposeTestHandle('host', client)
      return client
    },
  )
  return connecting
}

function browserFake(label: string): HostClient {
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
