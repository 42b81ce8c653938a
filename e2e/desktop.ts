// A private X desktop for one test file: Xvfb, a window manager and a compositor, so that
// transparency, stacking and focus behave as on a user's machine.
import { spawn, execFileSync, type ChildProcess } from 'node:child_process'
import { setTimeout as sleep } from 'node:timers/promises'

// Everything a test run starts is ended when it exits, even after a failure, a timeout or a
// cancelled run.
const started = new Set<ChildProcess>()
const endAll = () => started.forEach((p) => p.kill('SIGKILL'))
process.once('exit', endAll)
for (const signal of ['SIGINT', 'SIGTERM'] as const) {
  process.once(signal, () => {
    endAll()
    process.exit(128 + (signal === 'SIGINT' ? 2 : 15))
  })
}

/** Registers a child process to be killed when the test run exits. */
export function track(child: ChildProcess): ChildProcess {
  started.add(child)
  child.once('exit', () => started.delete(child))
  return child
}

export interface Desktop {
  display: string
  width: number
  height: number
  stop(): Promise<void>
}

export async function waitUntil(check: () => boolean | Promise<boolean>, what: string, ms = 10_000): Promise<void> {
  const end = Date.now() + ms
  while (Date.now() < end) {
    if (await check()) return
    await sleep(50)
  }
  throw new Error(`timed out waiting for ${what}`)
}

/** Starts Xvfb on a display number it picks itself, so that two runs never share one. */
function startXvfb(width: number, height: number): Promise<{ xvfb: ChildProcess; display: string }> {
  return new Promise((resolve, reject) => {
    const xvfb = track(
      spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '+extension', 'Composite'], {
        stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
      }),
    )
    let text = ''
    xvfb.stdio[3]!.on('data', (chunk: Buffer) => {
      text += chunk.toString()
      if (text.includes('\n')) resolve({ xvfb, display: `:${text.trim()}` })
    })
    xvfb.once('error', reject)
    xvfb.once('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)))
  })
}

function displayAnswers(display: string): boolean {
  try {
    execFileSync('xdpyinfo', ['-display', display], { stdio: 'ignore' })
    return true
  } catch {
    return false
  }
}

function windowManagerReady(display: string): boolean {
  try {
    const out = execFileSync('xprop', ['-display', display, '-root', '_NET_SUPPORTING_WM_CHECK']).toString()
    return /window id # 0x[0-9a-f]+/.test(out)
  } catch {
    return false
  }
}

export async function startDesktop(width = 1920, height = 1080): Promise<Desktop> {
  const { xvfb, display } = await startXvfb(width, height)
  const procs: ChildProcess[] = [xvfb]
  await waitUntil(() => displayAnswers(display), `X server ${display}`)
  const env = { ...process.env, DISPLAY: display }
  procs.push(track(spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' })))
  procs.push(track(spawn('xcompmgr', [], { env, stdio: 'ignore' })))
  await waitUntil(() => windowManagerReady(display), 'the window manager')
  // The compositor has no readiness sign a shell tool can read; it starts in well under this.
  await sleep(150)
  return {
    display,
    width,
    height,
    async stop() {
      for (const p of procs.reverse()) p.kill('SIGTERM')
      await sleep(100)
    },
  }
}
