// Helpers for the monitor tests: the host's named threads, a plain X client to click through
// to, and the gaze arithmetic in single precision as the host does it.
import { spawn, type ChildProcess } from 'node:child_process'
import { readdirSync, readFileSync } from 'node:fs'
import { setTimeout as sleep } from 'node:timers/promises'
import type { App } from './harness'

/** Names of the program's threads as the system shows them. */
export function threadNames(pid: number): string[] {
  const names: string[] = []
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      names.push(readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim())
    } catch {
      // the thread ended meanwhile
    }
  }
  return names
}

/** An `xev` window at a given place, counting the mouse buttons pressed on it. */
export class ButtonWitness {
  private output = ''
  private constructor(private readonly proc: ChildProcess) {
    proc.stdout?.on('data', (d: Buffer) => (this.output += d.toString()))
  }

  static async start(app: App, geometry: { x: number; y: number; width: number; height: number }): Promise<ButtonWitness> {
    // Line-buffered, so every event reaches us as it happens.
    const proc = spawn(
      'stdbuf',
      ['-oL', 'xev', '-name', 'ruvo-witness', '-geometry', `${geometry.width}x${geometry.height}+${geometry.x}+${geometry.y}`, '-event', 'button'],
      { env: { ...process.env, DISPLAY: app.desktop.display }, stdio: ['ignore', 'pipe', 'ignore'] },
    )
    const witness = new ButtonWitness(proc)
    const end = Date.now() + 10_000
    while (Date.now() < end) {
      try {
        if (app.xdotool('search', '--onlyvisible', '--name', '^ruvo-witness$')) return witness
      } catch {
        // not mapped yet
      }
      await sleep(100)
    }
    witness.stop()
    throw new Error('the xev window did not appear')
  }

  get presses(): number {
    return (this.output.match(/^ButtonPress event/gm) ?? []).length
  }

  stop(): void {
    this.proc.kill('SIGTERM')
  }
}

/** The gaze in single precision: full deflection at 520 px sideways, 420 px down. */
export function expectedGaze(cursor: { x: number; y: number }, pet: { x: number; y: number; width: number; height: number }) {
  const f = Math.fround
  const clamp = (v: number) => Math.min(1, Math.max(-1, v))
  const ox = f(f(pet.x) + f(f(0.5) * f(pet.width)))
  const oy = f(f(pet.y) + f(f(0.52) * f(pet.height)))
  return { x: clamp(f(f(f(cursor.x) - ox) / 520)), y: clamp(f(f(f(cursor.y) - oy) / 420)) }
}
