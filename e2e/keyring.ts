import { spawn, execFileSync, type ChildProcess } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { waitUntil } from './harness'

/** A private D-Bus session with GNOME Keyring's Secret Service, its login keyring unlocked. */
export async function startKeyring() {
  const dir = mkdtempSync(join(tmpdir(), 'ruvo-keyring-'))
  const run = join(dir, 'run')
  mkdirSync(run, { mode: 0o700 })
  const env: NodeJS.ProcessEnv = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: run, XDG_DATA_HOME: join(dir, 'data'), XDG_CONFIG_HOME: join(dir, 'config') }
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env, stdio: ['ignore', 'pipe', 'ignore'] })
  const address = await new Promise<string>((resolve) => bus.stdout!.once('data', (d: Buffer) => resolve(d.toString().split('\n')[0].trim())))
  env.DBUS_SESSION_BUS_ADDRESS = address
  const hasService = () => {
    try {
      return execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'], { env }).toString().includes('boolean true')
    } catch {
      return false
    }
  }
  let daemon: ChildProcess | null = null
  const startDaemon = async () => {
    // It reads the login keyring's password from its input and unlocks (or creates) it.
    daemon = spawn('gnome-keyring-daemon', ['--unlock', '--components=secrets', '--foreground'], { env, stdio: ['pipe', 'ignore', 'ignore'] })
    daemon.stdin!.end('ruvo-test')
    await waitUntil(hasService, 'the Secret Service on the private bus')
  }
  const stopDaemon = async () => {
    if (!daemon) return
    const gone = new Promise((r) => daemon!.once('exit', r))
    daemon.kill('SIGTERM')
    await gone
    daemon = null
    await waitUntil(() => !hasService(), 'the Secret Service to leave the bus')
  }
  await startDaemon()
  return {
    address,
    lock() {
      execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.secrets', '/org/freedesktop/secrets', 'org.freedesktop.Secret.Service.Lock', 'array:objpath:/org/freedesktop/secrets/collection/login'], { env })
    },
    /** A fresh daemon over the same keyring files: unlocked again with the password. */
    async restart() {
      await stopDaemon()
      await startDaemon()
    },
    async stop() {
      await stopDaemon()
      bus.kill('SIGTERM')
      rmSync(dir, { recursive: true, force: true })
    },
  }
}
