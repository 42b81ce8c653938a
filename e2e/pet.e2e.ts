// The live pet in the real program: what it draws for every skin, the boss key freezing it,
// taps and what they ask of the HUD, drags by the real mouse, a custom skin imported and
// deleted while in use, the pixel-ratio cap and a monitor that goes away.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync } from 'node:fs'
import { join } from 'node:path'
import { tmpdir } from 'node:os'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, waitUntil } from './harness'
import { startDesktop } from './desktop'
import { bodyBox, differing, grab, meanColour, type Box, type Crop } from './pet-helpers'

const shots = process.env.RUVO_SHOTS ?? mkdtempSync(join(tmpdir(), 'ruvo-pet-shots-'))
mkdirSync(shots, { recursive: true })

// Monday 14 December 2026: a workday.
const at = (h: number, m: number) => new Date(2026, 11, 14, h, m, 0).getTime()
const SKINS = ['shiba', 'cat', 'maid', 'catgirl', 'butler', 'anime_girl']

interface PetState {
  phase: string
  pose: string
  skinId: string
  picture: string
  badge: string
  bossHidden: boolean
  dragging: boolean
  customSkins: string[]
}
interface Stats {
  frames: number
  backing: { width: number; height: number }
  lastMode: string
  lastPieces: number
  pose: string
  skinId: string
}

const petState = (app: App) => app.evaluate<PetState>('pet', 'window.__ruvoTest.pet.state()')
const petStats = (app: App) => app.evaluate<Stats>('pet', 'window.__ruvoTest.pet.stats()')

async function setAppearance(app: App, appearance: Record<string, unknown>, extra: Record<string, unknown> = {}) {
  await app.evaluate('settings', `(async () => {
    const s = window.__ruvoTest.LocalStore
    const cur = s.getJson('ruvo.settings', {})
    await s.setJson('ruvo.settings', { ...cur, ...${JSON.stringify(extra)}, appearance: { ...(cur.appearance ?? {}), ...${JSON.stringify(appearance)} } })
    window.__ruvoTest.host.emit('ruvo:changed')
    return true })()`)
}

async function setClock(app: App, ms: number) {
  await app.evaluate('pet', `window.__ruvoTest.clock.set(${ms}); true`)
}

function petBox(app: App): Box {
  const g = app.geometry('pet')!
  return { x: g.x, y: g.y, width: g.width, height: g.height }
}

/** Where the badge's 18 px box (6 px from the top-right edges, bobbing 4 px up) can reach. */
function badgeBox(side: number): Box {
  return { x: side - 6 - 24, y: 0, width: 24, height: 6 + 24 }
}

/** The four 10 × 10 corners, without the badge's own box at the top right. */
function cornerDiff(shown: Crop, hidden: Crop): number {
  const side = shown.width
  const badge = badgeBox(side)
  let worst = 0
  for (const [x0, y0] of [[0, 0], [side - 10, 0], [0, side - 10], [side - 10, side - 10]]) {
    for (let y = y0; y < y0 + 10; y++) {
      for (let x = x0; x < x0 + 10; x++) {
        if (x >= badge.x && x < badge.x + badge.width && y < badge.y + badge.height) continue
        worst = Math.max(worst, differing(shown, hidden, { x, y, width: 1, height: 1 }))
      }
    }
  }
  return worst
}

async function bossKey(app: App, hidden: boolean) {
  app.xdotool('key', 'ctrl+alt+h')
  await waitUntil(() => app.isViewable('pet') !== hidden, hidden ? 'the boss key to hide the pet' : 'the pet to come back')
  await waitUntil(async () => (await petState(app)).bossHidden === hidden, 'the pet page to hear the boss key')
}

async function centre(app: App) {
  const g = app.geometry('pet')!
  return { x: g.x + Math.round(g.width / 2), y: g.y + Math.round(g.height * 0.6) }
}

async function click(app: App) {
  const c = await centre(app)
  app.xdotool('mousemove', String(c.x), String(c.y))
  await sleep(60)
  app.xdotool('click', '1')
}

/** Presses on the pet, moves the mouse by (dx, dy) in steps and releases; resolves at the release. */
async function drag(app: App, dx: number, dy: number, grabAt?: { x: number; y: number }) {
  const c = grabAt ?? (await centre(app))
  app.xdotool('mousemove', String(c.x), String(c.y))
  await sleep(80)
  app.xdotool('mousedown', '1')
  const steps = 12
  for (let i = 1; i <= steps; i++) {
    app.xdotool('mousemove', String(Math.round(c.x + (dx * i) / steps)), String(Math.round(c.y + (dy * i) / steps)))
    await sleep(30)
  }
  await sleep(100)
  app.xdotool('mouseup', '1')
  return Date.now()
}

describe('the live pet', () => {
  let app: App
  let hiddenCrop: Crop
  beforeAll(async () => {
    app = await App.start({ env: { RUVO_E2E_NOW: String(at(10, 0)) } })
    // Only the pet stays on the desktop.
    await app.evaluate('awakening', 'window.__ruvoTest.host.window.hide(); true')
    await app.evaluate('settings', 'window.__ruvoTest.host.window.hide(); true')
    await setAppearance(app, {}, { monthlySalary: 12000 })
    app.xdotool('mousemove', '5', '5')
    await waitUntil(async () => (await petStats(app)).frames > 30, 'the pet to draw')
    await app.record('pet-hud', ['ruvo:hud-open', 'ruvo:hud-say', 'ruvo:hud-hide', 'ruvo:hud-sync-pos'])
  })
  afterAll(async () => app?.stop())

  it('freezes under the boss key, says nothing while hidden, and moves again after', async () => {
    await sleep(500)
    const box = petBox(app)
    await bossKey(app, true)
    const frozen = (await petStats(app)).frames
    app.xdotool('key', 'a')
    await app.evaluate('settings', `window.__ruvoTest.host.emit('ruvo:awakening-finished'); true`)
    await sleep(2000)
    expect((await petStats(app)).frames).toBe(frozen)
    hiddenCrop = grab(app, box, join(shots, 'boss-hidden.png'))
    await bossKey(app, false)
    await waitUntil(async () => (await petStats(app)).frames > frozen + 20, 'frames after the boss key')
    expect(await app.recorded('pet-hud', 'ruvo:hud-say')).toEqual([])
  })

  it.each(SKINS)('draws %s idle and working: body and badge over the desktop, corners clear', async (skin) => {
    const box = petBox(app)
    await setAppearance(app, { skinId: skin })
    for (const [pose, time] of [['idle', at(8, 30)], ['working', at(10, 0)]] as const) {
      await setClock(app, time)
      await waitUntil(async () => {
        const s = await petStats(app)
        return s.skinId === skin && s.pose === pose && s.lastMode !== 'none'
      }, `${skin} ${pose}`)
      await sleep(400)
      const shown = grab(app, box, join(shots, `${skin}-${pose}.png`))
      expect(differing(shown, hiddenCrop, bodyBox(box.width)), `${skin} ${pose} body`).toBeGreaterThanOrEqual(0.15)
      expect(cornerDiff(shown, hiddenCrop), `${skin} ${pose} corners`).toBe(0)
      expect(differing(shown, hiddenCrop, badgeBox(box.width)), `${skin} ${pose} badge`).toBeGreaterThan(0.05)
    }
  })

  it('opens the card on a tap, says the rage line on the third quick tap, a phase line when pinned', async () => {
    await setAppearance(app, { skinId: 'shiba' })
    await setClock(app, at(10, 0))
    await sleep(2600)
    await click(app)
    const [open] = await app.waitForEvent('pet-hud', 'ruvo:hud-open')
    expect(open.payload).toEqual({ autoHideMs: 5000 })
    await sleep(2600)
    for (let i = 0; i < 3; i++) {
      await click(app)
      await sleep(150)
    }
    const says = await app.waitForEvent('pet-hud', 'ruvo:hud-say')
    expect((says.at(-1)!.payload as { text: string }).text).toBe('💢 哎呀！连戳 3 下啦，元气柴犬要被你戳晕了啦！')
    await setAppearance(app, { cardAlwaysShow: true })
    await sleep(2600)
    const before = (await app.recorded('pet-hud', 'ruvo:hud-say')).length
    await click(app)
    const after = await app.waitForEvent('pet-hud', 'ruvo:hud-say', before + 1)
    expect(['每一秒都在涨钱！', '摸一下鱼，不扣钱。', '喝口水，转转脖子～', '老板键是 Ctrl+Alt+H，记住啦。']).toContain(
      (after.at(-1)!.payload as { text: string }).text,
    )
    await setAppearance(app, { cardAlwaysShow: false })
  })

  it('follows a drag, hides the card and lands within half a second of the release, sideways and upwards', async () => {
    for (const [dx, dy] of [[-300, 0], [0, -250]]) {
      const start = app.geometry('pet')!
      const hides = (await app.recorded('pet-hud', 'ruvo:hud-hide')).length
      await drag(app, dx, dy)
      // Timed in the page from just after the release until the pet lands.
      const landed = await app.evaluate<number>('pet', `new Promise((res) => {
        const t0 = performance.now()
        const poll = () => (window.__ruvoTest.pet.state().dragging ? setTimeout(poll, 10) : res(performance.now() - t0))
        poll() })`)
      expect(landed).toBeLessThan(500)
      const end = app.geometry('pet')!
      expect(Math.abs(end.x - start.x - dx)).toBeLessThan(40)
      expect(Math.abs(end.y - start.y - dy)).toBeLessThan(40)
      expect((await app.recorded('pet-hud', 'ruvo:hud-hide')).length).toBeGreaterThan(hides)
    }
  })

  it('comes back fully onto the screen when dropped 80 % off it', async () => {
    const g = app.geometry('pet')!
    const { width: screenW, height: screenH } = app.desktop
    // Held by its top-left corner and pulled into the bottom-right corner of the screen.
    const grabAt = { x: g.x + 4, y: g.y + 4 }
    const seen: { x: number; y: number }[] = []
    const watch = setInterval(() => seen.push(app.geometry('pet')!), 40)
    await drag(app, screenW - 1 - grabAt.x, screenH - 1 - grabAt.y, grabAt)
    await waitUntil(() => {
      const now = app.geometry('pet')!
      return now.x >= 0 && now.y >= 0 && now.x + now.width <= screenW && now.y + now.height <= screenH
    }, 'the pet back on the screen', 5000)
    clearInterval(watch)
    // It really was mostly off the screen before it came back.
    const visible = (p: { x: number; y: number }) =>
      (Math.max(0, Math.min(screenW, p.x + g.width) - p.x) * Math.max(0, Math.min(screenH, p.y + g.height) - p.y)) / (g.width * g.height)
    expect(Math.min(...seen.map(visible))).toBeLessThan(0.5)
  })

  it('picks up typing while working', async () => {
    await setClock(app, at(10, 0))
    await app.evaluate('pet', 'true')
    const before = await app.evaluate<number>('pet', 'window.__ruvoTest.pet.typingEnergy()')
    for (let i = 0; i < 10; i++) {
      app.xdotool('key', 'shift')
      await sleep(140)
    }
    const after = await app.evaluate<number>('pet', 'window.__ruvoTest.pet.typingEnergy()')
    expect(after).toBeGreaterThan(Math.max(0.3, before))
  })

  it('shows a custom skin imported while selected within 2 s, and shiba as soon as it is deleted', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'ruvo-flat-'))
    const skin = join(folder, 'flat')
    mkdirSync(join(skin, 'art'), { recursive: true })
    execFileSync('convert', ['-size', '336x336', 'xc:#1e90ff', join(skin, 'art', 'Pose A.png')])
    const manifest = { id: 'flat', name: '纯蓝', type: 'image-pose', states: { idle: { file: 'art/Pose A.png' }, working: { file: 'art/Pose A.png' } } }
    execFileSync('bash', ['-c', `cat > "${join(skin, 'skin.json')}"`], { input: JSON.stringify(manifest) })
    await setClock(app, at(10, 0))
    await setAppearance(app, { skinId: 'flat' })
    const imported = await app.invoke('settings', 'import_skin_path', { path: skin })
    expect(imported.ok).toBe(true)
    const started = Date.now()
    await waitUntil(async () => (await petStats(app)).skinId === 'flat' && (await petStats(app)).lastMode !== 'none', 'the custom skin', 2000)
    await sleep(200)
    const box = petBox(app)
    const shown = grab(app, box, join(shots, 'custom-flat.png'))
    const [r, g, b] = meanColour(shown, { x: 60, y: 70, width: 20, height: 20 })
    expect(Date.now() - started).toBeLessThan(2500)
    expect(Math.abs(r - 0x1e) + Math.abs(g - 0x90) + Math.abs(b - 0xff)).toBeLessThan(40)
    const removed = await app.invoke('settings', 'delete_custom_skin', { id: 'flat' })
    expect(removed.ok).toBe(true)
    await waitUntil(async () => (await petState(app)).skinId === 'shiba', 'shiba after the deletion', 2000)
    await setAppearance(app, { skinId: 'shiba' })
  })
})

describe('pixel ratio', () => {
  it.each([[2, 280], [3, 280]])('QT_SCALE_FACTOR=%s gives a %s px backing store', async (factor, side) => {
    const app = await App.start({ env: { QT_SCALE_FACTOR: String(factor) } })
    try {
      await waitUntil(async () => (await petStats(app)).frames > 5, 'the pet to draw')
      expect((await petStats(app)).backing).toEqual({ width: side, height: side })
    } finally {
      await app.stop()
    }
  })
})

describe('two monitors', () => {
  it('brings the pet back when the monitor it sits on goes away', async () => {
    const desktop = await startDesktop(3840, 1080)
    const xrandr = (...args: string[]) => execFileSync('xrandr', args, { env: { ...process.env, DISPLAY: desktop.display } }).toString()
    xrandr('--setmonitor', 'LEFT', '1920/508x1080/286+0+0', 'screen')
    xrandr('--setmonitor', 'RIGHT', '1920/508x1080/286+1920+0', 'none')
    const app = await App.start({ desktop })
    try {
      await app.evaluate('awakening', 'window.__ruvoTest.host.window.hide(); true')
      await app.evaluate('settings', 'window.__ruvoTest.host.window.hide(); true')
      const screens = await app.evaluate<number>('pet', 'screen.width')
      const g = app.geometry('pet')!
      // Onto the right-hand monitor.
      await drag(app, 2400 - g.x, 0)
      await waitUntil(() => app.geometry('pet')!.x > 1920, 'the pet on the second monitor', 5000)
      xrandr('--delmonitor', 'RIGHT')
      await waitUntil(() => {
        const now = app.geometry('pet')!
        return now.x + now.width <= 1920
      }, `the pet back on the first monitor (screen width ${screens})`, 8000)
    } finally {
      await app.stop()
      await desktop.stop()
    }
  })
})
