// The awakening window as a user meets it: the run that starts with the program, its end state,
// dragging by the header, closing with "✕", replays from the tray and under the boss key, and
// the sound on a private PulseAudio server with a null sink. Screenshots go to RUVO_SHOTS when set.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, waitUntil } from './harness'
import { startDesktop, track, type Desktop } from './desktop'
import { openMenu, clickIcon, startTrayHost, trayIcon } from './tray-helpers'

const shots = process.env.RUVO_SHOTS
const MUTE_KEY = 'ruvo.mini_games_muted_v1'

interface Stats {
  t: number
  frames: number
  loops: number
  particles: number
  state: { titleComplete: boolean; blessing: number; unlocked: number; presented: number; running: boolean }
  visibility: string
}

function stats(app: App): Promise<Stats> {
  return app.evaluate<Stats>(
    'awakening',
    `(() => { const h = window.__ruvoTest.awakening; return { t: h.t, frames: h.frames, loops: h.loops, particles: h.particles, state: h.state(), visibility: document.visibilityState } })()`,
  )
}

function shot(app: App, name: string): void {
  if (!shots) return
  mkdirSync(shots, { recursive: true })
  app.screenshot(join(shots, name))
}

/** A private sound server whose only output is a null sink; its streams are the program's plays. */
class Pulse {
  private constructor(
    readonly dir: string,
    readonly proc: ChildProcess,
  ) {}

  get server(): string {
    return `unix:${join(this.dir, 'pulse.sock')}`
  }

  static async start(): Promise<Pulse | null> {
    const dir = mkdtempSync(join(tmpdir(), 'ruvo-pulse-'))
    mkdirSync(join(dir, 'run'), { recursive: true, mode: 0o700 })
    let proc: ChildProcess
    try {
      proc = track(
        spawn(
          'pulseaudio',
          ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disable-shm=yes', '--use-pid-file=no',
            '--load=module-null-sink sink_name=ruvo_null',
            `--load=module-native-protocol-unix socket=${join(dir, 'pulse.sock')} auth-anonymous=1`],
          { env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: join(dir, 'run') }, stdio: 'ignore' },
        ),
      )
    } catch {
      return null
    }
    const pulse = new Pulse(dir, proc)
    try {
      await waitUntil(() => pulse.answers(), 'the sound server', 8000)
    } catch {
      pulse.stop()
      return null
    }
    return pulse
  }

  private answers(): boolean {
    try {
      execFileSync('pactl', ['-s', this.server, 'info'], { stdio: 'ignore' })
      return true
    } catch {
      return false
    }
  }

  /** Streams playing into the server now. */
  streams(): number {
    const out = execFileSync('pactl', ['-s', this.server, 'list', 'short', 'sink-inputs']).toString().trim()
    return out ? out.split('\n').length : 0
  }

  stop(): void {
    this.proc.kill('SIGKILL')
    rmSync(this.dir, { recursive: true, force: true })
  }
}

/** Centre of an element of the awakening page, in screen coordinates. */
async function screenPoint(app: App, selector: string): Promise<{ x: number; y: number }> {
  const box = await app.evaluate<{ x: number; y: number }>(
    'awakening',
    `(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 } })()`,
  )
  const g = app.geometry('awakening')!
  return { x: Math.round(g.x + box.x), y: Math.round(g.y + box.y) }
}

async function chooseTray(app: App, steps: number): Promise<void> {
  await clickIcon(app, await trayIcon(app), 3)
  await waitUntil(() => openMenu(app) !== undefined, 'the tray menu to open')
  app.xdotool('key', ...Array(steps).fill('Down'), 'Return')
  await waitUntil(() => openMenu(app) === undefined, 'the tray menu to close')
}

/** How far t moves over about a second of wall time. */
async function rate(app: App): Promise<number> {
  const a = await stats(app)
  const start = Date.now()
  await sleep(1000)
  const b = await stats(app)
  return (b.t - a.t) / ((Date.now() - start) / 1000)
}

describe('the awakening window', () => {
  let desktop: Desktop
  let stopTray: () => void
  let pulse: Pulse | null
  let app: App

  beforeAll(async () => {
    desktop = await startDesktop()
    stopTray = await startTrayHost(desktop)
    pulse = await Pulse.start()
    app = await App.start({ desktop, env: pulse ? { PULSE_SERVER: pulse.server } : {} })
    await app.record('settings', ['ruvo:awakening-finished', 'ruvo:awakening-replay'])
  })
  afterAll(async () => {
    await app?.stop()
    pulse?.stop()
    stopTray?.()
    await desktop?.stop()
  })

  it('starts its run with the window, with the start-up sound', async () => {
    expect(app.isViewable('awakening')).toBe(true)
    const s = await stats(app)
    expect(s.t).toBeGreaterThan(0)
    expect(s.state.running).toBe(true)
    expect(s.loops).toBe(1)
    if (pulse) await waitUntil(() => pulse!.streams() > 0, 'the start-up sound to play', 5000)
    // Under Xvfb's software compositing the run draws a few frames a second, and the step clamp
    // slows its clock to match (bench/awakening has the figures): move it on instead of waiting.
    await app.evaluate('awakening', 'window.__ruvoTest.awakening.seek(5.9)')
    await waitUntil(async () => (await stats(app)).t >= 6, 'the run to reach 6 s', 15_000)
    shot(app, 'awakening-6s.png')
  })

  it('ends with five activated cards, the banner at level 2, the last caption and the whole title', async () => {
    await app.evaluate('awakening', 'window.__ruvoTest.awakening.seek(17.0)')
    await waitUntil(async () => (await stats(app)).t >= 17.1, 'the run to reach 17.1 s', 20_000)
    const view = await app.evaluate<{ cards: string[]; banner: string; caption: string; title: string; caret: boolean }>(
      'awakening',
      `({ cards: [...document.querySelectorAll('[data-awk="card-state"]')].map(e => e.textContent.trim()),
          banner: document.querySelector('[data-awk="banner"]').dataset.level,
          caption: document.querySelector('.awk__text').textContent.trim(),
          title: document.querySelector('[data-awk="title"]').textContent.trim(),
          caret: !!document.querySelector('.awk__caret') })`,
    )
    expect(view).toEqual({
      cards: Array(5).fill('✦ 已激活'),
      banner: '2',
      caption: '「 祝宿主：日进斗金，准点下班！ 」',
      title: '叮！检测到宿主，激活砚川工伴',
      caret: false,
    })
    expect((await stats(app)).state).toMatchObject({ titleComplete: true, blessing: 2, unlocked: 5, presented: -1 })
    await sleep(800)
    shot(app, 'awakening-end.png')
  })

  it('moves with a drag on the header, not with a press on "✕"', async () => {
    const before = app.geometry('awakening')!
    const skip = await screenPoint(app, '[data-awk="skip"]')
    app.xdotool('mousemove', String(skip.x), String(skip.y))
    app.xdotool('mousedown', '1')
    await sleep(150)
    app.xdotool('mousemove', String(skip.x - 120), String(skip.y + 80))
    await sleep(150)
    app.xdotool('mouseup', '1')
    await sleep(400)
    expect(app.geometry('awakening')).toEqual(before)
    expect((await stats(app)).state.running).toBe(true)

    const header = await screenPoint(app, '.awk__system')
    app.xdotool('mousemove', String(header.x), String(header.y))
    app.xdotool('mousedown', '1')
    await sleep(150)
    for (let i = 1; i <= 6; i++) {
      app.xdotool('mousemove', String(header.x - 20 * i), String(header.y + 10 * i))
      await sleep(40)
    }
    app.xdotool('mouseup', '1')
    await waitUntil(() => app.geometry('awakening')!.x !== before.x, 'the window to move', 3000)
    const after = app.geometry('awakening')!
    expect(after.x - before.x).toBeCloseTo(-120, -1)
    expect(after.y - before.y).toBeCloseTo(60, -1)
  })

  it('plays the sound again from its replay button', async () => {
    if (!pulse) return
    expect(await app.invoke('settings', 'stop_awakening_audio')).toEqual({ ok: true, value: null })
    await waitUntil(() => pulse!.streams() === 0, 'the sound to stop', 5000)
    await app.evaluate('awakening', `document.querySelector('[data-awk="replay"]').click()`)
    await waitUntil(() => pulse!.streams() > 0, 'the replay button to play', 5000)
    expect((await stats(app)).t).toBeLessThan(2)
  })

  it('closes once on a double click on "✕": hidden, the control center shown, no more frames', async () => {
    const skip = await screenPoint(app, '[data-awk="skip"]')
    app.xdotool('mousemove', String(skip.x), String(skip.y))
    app.xdotool('click', '--repeat', '2', '--delay', '80', '1')
    await app.waitForEvent('settings', 'ruvo:awakening-finished')
    await waitUntil(() => !app.isViewable('awakening') && app.isViewable('settings'), 'the control center instead')
    await sleep(1500)
    expect(await app.recorded('settings', 'ruvo:awakening-finished')).toHaveLength(1)
    const a = await stats(app)
    await sleep(2000)
    const b = await stats(app)
    expect(b.frames).toBe(a.frames)
    expect(b.state.running).toBe(false)
    if (pulse) expect(pulse.streams()).toBe(0)
  })

  it('replays from the tray from t ≈ 0 with one frame loop', async () => {
    const replays = (await app.recorded('settings', 'ruvo:awakening-replay')).length
    await chooseTray(app, 4) // ⚡ 重播砚川系统觉醒特效
    await app.waitForEvent('settings', 'ruvo:awakening-replay', replays + 1)
    await waitUntil(() => app.isViewable('awakening'), 'the awakening window to show')
    const s = await stats(app)
    expect(s.t).toBeLessThan(1.5)
    expect(s.state.running).toBe(true)
    expect(s.loops).toBeLessThanOrEqual(1)
    // One loop runs the clock at wall speed at most; two chained loops would run it twice as fast.
    expect(await rate(app)).toBeLessThan(1.3)
  })

  it('stays one loop after ten replays in 100 ms', async () => {
    await app.evaluate('settings', `Promise.all(Array.from({ length: 10 }, () => window.__ruvoTest.host.invoke('replay_awakening_window')))`)
    await sleep(300)
    const s = await stats(app)
    expect(s.t).toBeLessThan(1)
    expect(s.loops).toBeLessThanOrEqual(1)
    const r = await rate(app)
    expect(r).toBeGreaterThan(0)
    expect(r).toBeLessThan(1.3)
  })

  it('freezes under the boss key: hidden page, t still for 3 s', async () => {
    app.xdotool('key', 'ctrl+alt+h')
    await waitUntil(() => !app.isViewable('awakening'), 'the window to hide')
    await waitUntil(async () => (await stats(app)).visibility === 'hidden', 'the page to report hidden', 5000)
    const a = await stats(app)
    await sleep(3000)
    const b = await stats(app)
    expect(b.t).toBe(a.t)
    expect(b.frames).toBe(a.frames)
    app.xdotool('key', 'ctrl+alt+h')
    await waitUntil(() => app.isViewable('pet'), 'the pet to come back')
  })
})

describe('the awakening window when the games are muted', () => {
  let pulse: Pulse | null
  let app: App

  beforeAll(async () => {
    pulse = await Pulse.start()
    const first = await App.start({ env: pulse ? { PULSE_SERVER: pulse.server } : {} })
    await first.evaluate('settings', `window.__ruvoTest.LocalStore.set(${JSON.stringify(MUTE_KEY)}, '1')`)
    const home = first.home
    await first.stop({ keepHome: true })
    app = await App.start({ home, env: pulse ? { PULSE_SERVER: pulse.server } : {} })
  })
  afterAll(async () => {
    await app?.stop()
    pulse?.stop()
  })

  it('plays nothing at start, on a replay or from the replay button', async (ctx) => {
    if (!pulse) ctx.skip()
    await sleep(1500)
    expect(pulse!.streams()).toBe(0)
    expect(await app.invoke('settings', 'replay_awakening_window')).toEqual({ ok: true, value: null })
    await sleep(800)
    expect(pulse!.streams()).toBe(0)
    await app.evaluate('awakening', `document.querySelector('[data-awk="replay"]').click()`)
    await sleep(800)
    expect(pulse!.streams()).toBe(0)
    // The run itself goes on.
    expect((await stats(app)).state.running).toBe(true)
  })
})
