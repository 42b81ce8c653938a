// Starting the stand-in build against the platform's stand-in (shared by the job list's
// end-to-end tests and its bench).
import { dirname, join } from 'node:path'
import { binary } from './harness'
import type { startModelServer } from './fixtures/model-server.mjs'

type Server = Awaited<ReturnType<typeof startModelServer>>

export const standinBinary = process.env.RUVO_STANDIN_BIN ?? join(dirname(binary), 'ruvo-pet-standin')

export function standinEnv(server: Server): Record<string, string> {
  return {
    RUVO_STANDIN_ORIGIN: `https://127.0.0.1:${server.h2Port}`,
    RUVO_STANDIN_CA: server.caFile,
    // The tray's windows are found by the release program's class name.
    RESOURCE_NAME: 'ruvo-pet',
  }
}
