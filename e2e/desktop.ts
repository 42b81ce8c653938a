// A private X desktop for one test file: Xvfb, a window manager and a compositor, so that
// transparency, stacking and focus behave as on a user's machine.
import { spawn, execFileSync, type ChildProcess } from 'node:child_process'
import { existsSync } from 'node:fs'
import { setTimeout as sleep } from 'node:timers/promises'

// Everything a test run starts is ended when it exits, even after a failure or a timeout.
const started = new Set<ChildProcess>()
process.once('exit', () => started.forEach((p) => p.kill('SIGKILL')))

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

function freeDisplayNumber(): number {
  for (let n = 120 + Math.floor(Math.random() * 200); n < 1000; n++) {
    if (!existsSync(`/tmp/.X${n}-lock`) && !existsSync(`/tmp/.X11-unix/X${n}`)) return n
  }
  throw new Error('no free X display number')
}

async function waitFor(check: () => boolean, what: string, ms = 10_000): Promise<void> {
  const end = Date.now() + ms
  while (Date.now() < end) {
    if (check()) return
    await sleep(50)
  }
  throw new Error(`timed out waiting for ${what}`)
}

function displayAnswers(display: string): boolean {
  try {
    execFileSync('xdpyinfo', ['-display', display], { stdio: 'ignore' })
    return true
  } catch {
    return false
  }
}

export async function startDesktop(width = 1920, height = 1080): Promise<Desktop> {
  const display = `:${freeDisplayNumber()}`
  const procs: ChildProcess[] = []
  const xvfb = spawn('Xvfb', [display, '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '+extension', 'Composite'], {
    stdio: 'ignore',
  })
  procs.push(track(xvfb))
  await waitFor(() => displayAnswers(display), `X server ${display}`)
  const env = { ...process.env, DISPLAY: display }
  procs.push(track(spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' })))
  procs.push(track(spawn('xcompmgr', [], { env, stdio: 'ignore' })))
  await sleep(400)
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
