// A private X desktop for one test file: Xvfb, a window manager and a compositor, so that
// transparency, stacking and focus behave as on a user's machine.
import { spawn, execFileSync, type ChildProcess } from 'node:child_process'
import { existsSync } from 'node:fs'
import { setTimeout as sleep } from 'node:timers/promises'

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
  procs.push(xvfb)
  await waitFor(() => displayAnswers(display), `X server ${display}`)
  const env = { ...process.env, DISPLAY: display }
  procs.push(spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' }))
  procs.push(spawn('xcompmgr', [], { env, stdio: 'ignore' }))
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
