// Starts the real program on a private desktop and drives its four pages over the DevTools
// protocol, with real input from xdotool.
import CDP from 'chrome-remote-interface'
import { spawn, execFileSync, type ChildProcess } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { startDesktop, track, waitUntil, type Desktop } from './desktop'
import { startTripwire } from './fixtures/tripwire.mjs'

export { waitUntil }

export const repoRoot = resolve(__dirname, '..')
export const binary = process.env.RUVO_BIN ?? join(repoRoot, 'build', 'bin', 'ruvo-pet')
export const labels = ['pet', 'pet-hud', 'settings', 'awakening'] as const
export type Label = (typeof labels)[number]
const pageOf: Record<Label, string> = {
  pet: 'index.html',
  'pet-hud': 'pet-hud.html',
  settings: 'settings.html',
  awakening: 'awakening.html',
}

export interface AppOptions {
  env?: Record<string, string>
  /** Reuse the folders of an earlier run (to test what survives a restart). */
  home?: string
  desktop?: Desktop
  /** Another build of the program (the stand-in build, say); `binary` by default. */
  binary?: string
}

function freePort(): Promise<number> {
  return new Promise((res, rej) => {
    const srv = createServer()
    srv.listen(0, '127.0.0.1', () => {
      const port = (srv.address() as { port: number }).port
      srv.close(() => res(port))
    })
    srv.on('error', rej)
  })
}

export class App {
  readonly clients = new Map<Label, CDP.Client>()
  stderr = ''
  /** Each stderr line with the moment it arrived (ms since the epoch). */
  readonly stderrLines: { at: number; text: string }[] = []
  exitCode: number | null = null
  /** The signal that ended the program, when one did. */
  exitSignal: NodeJS.Signals | null = null
  startError: Error | null = null
  /** The proxy every request outside the loopback would reach; see `start`. */
  tripwire: Awaited<ReturnType<typeof startTripwire>> | null = null

  private constructor(
    readonly desktop: Desktop,
    readonly home: string,
    readonly env: NodeJS.ProcessEnv,
    readonly port: number,
    readonly proc: ChildProcess,
    private readonly ownsDesktop: boolean,
  ) {
    let partial = ''
    proc.stderr?.on('data', (d: Buffer) => {
      this.stderr += d.toString()
      const lines = (partial + d.toString()).split('\n')
      partial = lines.pop() ?? ''
      for (const text of lines) this.stderrLines.push({ at: Date.now(), text })
    })
    proc.on('error', (error) => (this.startError = error))
    proc.on('exit', (code, signal) => {
      this.exitSignal = signal
      this.exitCode = code ?? -1
    })
  }

  static async start(options: AppOptions = {}): Promise<App> {
    const desktop = options.desktop ?? (await startDesktop())
    const home = options.home ?? mkdtempSync(join(tmpdir(), 'ruvo-e2e-'))
    const runtime = join(home, 'run')
    mkdirSync(runtime, { recursive: true, mode: 0o700 })
    const port = await freePort()
    // Every *_proxy variable points at a loopback proxy that must never be used: loopback
    // addresses go direct, so a connection there is a request that tried to leave the machine.
    const tripwire = await startTripwire()
    const env: NodeJS.ProcessEnv = {
      ...process.env,
      ...tripwire.env,
      DISPLAY: desktop.display,
      HOME: home,
      XDG_RUNTIME_DIR: runtime,
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_DATA_HOME: join(home, '.local', 'share'),
      RUVO_DATA_DIR: join(home, 'data'),
      RUVO_E2E: '1',
      // No session bus: libdbus would otherwise start one per run that outlives the test.
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(runtime, 'no-session-bus')}`,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      // The guided tours start by themselves only in the runs that test them (RUVO_E2E_TOURS=1).
      RUVO_E2E_TOURS: '0',
      ...options.env,
    }
    const proc = track(spawn(options.binary ?? binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] }))
    const app = new App(desktop, home, env, port, proc, !options.desktop)
    app.tripwire = tripwire
    await app.connectAll()
    return app
  }

  /** Waits until every page is on the app's origin, connected to the host and has loaded its store. */
  private async connectAll(timeoutMs = 45_000): Promise<void> {
    const end = Date.now() + timeoutMs
    while (Date.now() < end) {
      if (this.startError) throw new Error(`cannot start ${binary} (run \`make build\` first?): ${this.startError.message}`)
      if (this.exitCode !== null) throw new Error(`program exited with ${this.exitCode}: ${this.stderr}`)
      try {
        const targets = await CDP.List({ port: this.port, host: '127.0.0.1' })
        for (const label of labels) {
          if (this.clients.has(label)) continue
          const target = targets.find((t) => t.type === 'page' && t.url === `ruvo://app/${pageOf[label]}`)
          if (target) this.clients.set(label, await CDP({ port: this.port, host: '127.0.0.1', target }))
        }
        if (this.clients.size === labels.length) {
          const ready = await Promise.all(labels.map((l) => this.evaluate(l, '!!window.__ruvoTest?.LocalStore').catch(() => false)))
          if (ready.every(Boolean)) return
        }
      } catch {
        // the debugging server is not up yet
      }
      await sleep(150)
    }
    throw new Error(`pages did not load in time; stderr: ${this.stderr}`)
  }

  /** URLs of every page the browser engine has open. */
  async pageUrls(): Promise<string[]> {
    const targets = await CDP.List({ port: this.port, host: '127.0.0.1' })
    return targets.filter((t) => t.type === 'page').map((t) => t.url)
  }

  /** Evaluates an expression (awaiting a promise) in a window's page and returns its value. */
  async evaluate<T = unknown>(label: Label, expression: string): Promise<T> {
    const client = this.clients.get(label)
    if (!client) throw new Error(`no page for ${label}`)
    const { result, exceptionDetails } = await client.Runtime.evaluate({
      expression,
      awaitPromise: true,
      returnByValue: true,
    })
    if (exceptionDetails) {
      const text = exceptionDetails.exception?.description ?? exceptionDetails.text
      throw new Error(`evaluate in ${label} failed: ${text}`)
    }
    return result.value as T
  }

  /** Calls a host command from a window; resolves {ok, value} or {ok: false, error}. */
  invoke<T = unknown>(label: Label, name: string, args: Record<string, unknown> = {}) {
    return this.evaluate<{ ok: true; value: T } | { ok: false; error: string }>(
      label,
      `window.__ruvoTest.host.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)})
         .then(value => ({ ok: true, value }), e => ({ ok: false, error: String(e.message ?? e) }))`,
    )
  }

  /** Starts recording events of the given names in a window; read them with `recorded`. */
  async record(label: Label, names: string[]): Promise<void> {
    await this.evaluate(
      label,
      `(() => { const t = window.__ruvoTest; t.events ??= []; t.unrec ??= [];
        for (const n of ${JSON.stringify(names)}) t.unrec.push(t.host.listen(n, p => t.events.push({ name: n, payload: p, at: Date.now() })));
        return true })()`,
    )
  }

  recorded(label: Label, name?: string): Promise<{ name: string; payload: unknown; at: number }[]> {
    return this.evaluate(label, `(window.__ruvoTest.events ?? []).filter(e => ${JSON.stringify(name ?? null)} === null || e.name === ${JSON.stringify(name ?? null)})`)
  }

  async waitForEvent(label: Label, name: string, count = 1, timeoutMs = 15_000) {
    const end = Date.now() + timeoutMs
    while (Date.now() < end) {
      const events = await this.recorded(label, name)
      if (events.length >= count) return events
      await sleep(100)
    }
    throw new Error(`${label} did not receive ${count} × ${name}`)
  }

  xdotool(...args: string[]): string {
    return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: this.desktop.display } }).toString().trim()
  }

  /** The X window of a label, found by its title. */
  windowId(label: Label): string | null {
    const titles: Record<Label, string> = {
      pet: '^砚川工伴$',
      'pet-hud': '^砚川工伴 · 悬浮面板$',
      settings: '^砚川工伴 · 控制中心$',
      awakening: '^砚川工伴 · 系统觉醒$',
    }
    try {
      return this.xdotool('search', '--all', '--name', titles[label]).split('\n')[0] || null
    } catch {
      return null
    }
  }

  /** Geometry of a window's client area on the screen, or null. */
  geometry(label: Label): { x: number; y: number; width: number; height: number } | null {
    const id = this.windowId(label)
    if (!id) return null
    const out = this.xdotool('getwindowgeometry', '--shell', id)
    const v = Object.fromEntries(out.split('\n').map((l) => l.split('=')).map(([k, n]) => [k, Number(n)]))
    return { x: v.X, y: v.Y, width: v.WIDTH, height: v.HEIGHT }
  }

  /** Whether the window is mapped (viewable) right now. */
  isViewable(label: Label): boolean {
    const id = this.windowId(label)
    if (!id) return false
    const out = execFileSync('xwininfo', ['-id', id], { env: { ...process.env, DISPLAY: this.desktop.display } }).toString()
    return /Map State: IsViewable/.test(out)
  }

  screenshot(file: string): void {
    execFileSync('import', ['-window', 'root', file], { env: { ...process.env, DISPLAY: this.desktop.display } })
  }

  async stop(options: { keepHome?: boolean; signal?: NodeJS.Signals } = {}): Promise<void> {
    // Killed first, so that "killed right after the last write" holds to the moment.
    if (this.exitCode === null) {
      const exited = new Promise((r) => this.proc.once('exit', r))
      this.proc.kill(options.signal ?? 'SIGKILL')
      await Promise.race([exited, sleep(5000)])
    }
    for (const c of this.clients.values()) await c.close().catch(() => {})
    this.clients.clear()
    if (this.ownsDesktop) await this.desktop.stop()
    if (!options.keepHome) rmSync(this.home, { recursive: true, force: true })
    await this.tripwire?.close()
    if (this.tripwire && this.tripwire.hits.length > 0) {
      throw new Error(`the program tried to reach the network through the proxy: ${this.tripwire.hits.join('; ')}`)
    }
  }
}


export function writeFile(path: string, content: string): void {
  writeFileSync(path, content)
}
