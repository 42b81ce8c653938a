import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../../src/host/testing'
import { LocalStoreClient } from '../../../src/store/localStore'
import { DEFAULT_SETTINGS } from '../../../src/settings/settingsDefaults'
import { PetWindowController, type PetView } from '../../../src/pet/window/petWindowController'
import type { ResolvedPose } from '../../../src/pet/skins'

const at = (h: number, m: number, day = 14) => new Date(2026, 11, day, h, m).getTime() // Monday 14 December 2026

class FakeView implements PetView {
  sprites: ResolvedPose[] = []
  pulses: number[] = []
  gazes: [number, number][] = []
  drags: [boolean, number | undefined][] = []
  paused: boolean[] = []
  pokeTimes: number[] = []
  combo = 0
  setSprite(r: ResolvedPose) { this.sprites.push(r) }
  setParticlesEnabled() {}
  setHovered() {}
  setGaze(x: number, y: number) { this.gazes.push([x, y]) }
  setDragging(flag: boolean, v?: number) { this.drags.push([flag, v]) }
  triggerPoke(ms: number) {
    this.pokeTimes.push(ms)
    this.combo++
    return { combo: this.combo, isRage: this.combo >= 3 }
  }
  pushTypingPulse(i: number) { this.pulses.push(i) }
  setPaused(flag: boolean) { this.paused.push(flag) }
  get pose() { return this.sprites.at(-1)?.pose }
}

async function pet(appearance: Partial<typeof DEFAULT_SETTINGS.appearance> = {}, extra: Record<string, string> = {}) {
  const host = new FakeHost()
  const settings = { ...DEFAULT_SETTINGS, monthlySalary: 10000, appearance: { ...DEFAULT_SETTINGS.appearance, ...appearance } }
  installFakeStore(host, { 'ruvo.settings': JSON.stringify(settings), ...extra })
  let listing: unknown = []
  const answers: ((v: unknown) => void)[] = []
  let deferred = false
  host.handle('list_custom_skins', () => (deferred ? new Promise((res) => answers.push(res)) : listing))
  host.handle('wake_pet_window', () => { throw new Error('no window') })
  const client = host.client('pet')
  const store = new LocalStoreClient(client)
  await store.init()
  const view = new FakeView()
  const timers: { fn: () => void; ms: number; kind: string }[] = []
  let clicks = 0
  const clock = { t: at(10, 0) }
  const shown: { phase: string; theme: string; badge: string }[] = []
  const c = new PetWindowController({
    host: client, store, now: () => clock.t, monotonic: () => clock.t, random: () => 0,
    timers: {
      setTimeout: (fn, ms) => timers.push({ fn, ms, kind: 'timeout' }),
      clearTimeout: () => {},
      setInterval: (fn, ms) => timers.push({ fn, ms, kind: 'interval' }),
      clearInterval: () => {},
    },
    view, playClick: () => clicks++, pixelRatio: () => 1, show: (s) => shown.push(s),
  })
  c.start()
  await new Promise((r) => setTimeout(r, 0))
  const sent = (name: string) => host.sent.filter((e) => e.name === name).map((e) => e.payload)
  return {
    host, store, view, c, clock, shown, timers, sent,
    clicks: () => clicks,
    setListing: (v: unknown) => (listing = v),
    defer: () => { deferred = true; return answers },
  }
}

describe('pet window', () => {
  it('starts in the pose and badge of the phase, refreshes every 250 ms and tells the renderer only of changes', async () => {
    const w = await pet({ theme: 'dark' })
    expect(w.view.pose).toBe('working')
    expect(w.shown.at(-1)).toEqual({ phase: 'working', theme: 'dark', badge: '💼' })
    const refresh = w.timers.find((t) => t.kind === 'interval')!
    expect(refresh.ms).toBe(250)
    refresh.fn()
    expect(w.view.sprites).toHaveLength(1)
    w.clock.t = at(12, 30)
    refresh.fn()
    expect(w.view.pose).toBe('lunch')
    expect(w.view.sprites).toHaveLength(2)
  })

  it('relays bus payloads safely: pulses, gaze, and nothing while boss-hidden', async () => {
    const w = await pet()
    w.host.emitTo('pet', 'ruvo:input-pulse', {})
    w.host.emitTo('pet', 'ruvo:input-pulse', { intensity: 'x' })
    w.host.emitTo('pet', 'ruvo:input-pulse', { intensity: 3 })
    w.host.emitTo('pet', 'ruvo:input-pulse', { intensity: -1 })
    w.host.emitTo('pet', 'ruvo:cursor-gaze', { x: 'left', y: 9 })
    w.host.emitTo('pet', 'ruvo:cursor-gaze', null)
    expect(w.view.pulses).toEqual([0.65, 0.65, 1, 0])
    expect(w.view.gazes).toEqual([[0, 1], [0, 0]])
    w.host.emitTo(null, 'ruvo:boss', 'yes')
    expect(w.view.paused).toEqual([])
    w.host.emitTo(null, 'ruvo:boss', true)
    w.host.emitTo('pet', 'ruvo:input-pulse', { intensity: 1 })
    w.host.emitTo('pet', 'ruvo:cursor-gaze', { x: 1, y: 1 })
    w.host.emitTo(null, 'ruvo:awakening-finished')
    expect(w.view.paused).toEqual([true])
    expect(w.view.pulses).toHaveLength(4)
    expect(w.view.gazes).toHaveLength(2)
    expect(w.sent('ruvo:hud-say')).toEqual([])
    w.host.emitTo(null, 'ruvo:boss', false)
    expect(w.view.paused).toEqual([true, false])
  })

  it('ignores typing when typing sync is off', async () => {
    const w = await pet({ typingSyncEnabled: false })
    w.host.emitTo('pet', 'ruvo:input-pulse', { intensity: 1 })
    expect(w.view.pulses).toEqual([])
  })

  it('opens the card on a tap, says the rage line on the third, pokes for 750 / 1150 ms', async () => {
    const w = await pet()
    w.c.tap()
    expect(w.view.pose).toBe('poke')
    expect(w.sent('ruvo:hud-open')).toEqual([{ autoHideMs: 5000 }])
    expect(w.timers.at(-1)!.ms).toBe(750)
    w.c.tap()
    w.c.tap()
    expect(w.sent('ruvo:hud-say')).toEqual([{ text: '💢 哎呀！连戳 3 下啦，元气柴犬要被你戳晕了啦！', ms: 3600, warn: false }])
    expect(w.sent('ruvo:hud-open')).toHaveLength(2)
    const clear = w.timers.at(-1)!
    expect(clear.ms).toBe(1150)
    clear.fn()
    expect(w.view.pose).toBe('working')
    expect(w.clicks()).toBe(3)
  })

  it('says a phase line instead when the card is pinned, and is silent while the games are muted', async () => {
    const w = await pet({ cardAlwaysShow: true }, { 'ruvo.mini_games_muted_v1': '1' })
    w.c.tap()
    expect(w.sent('ruvo:hud-open')).toEqual([])
    expect(w.sent('ruvo:hud-say')).toEqual([{ text: '每一秒都在涨钱！', ms: 3500, warn: false }])
    expect(w.clicks()).toBe(0)
  })

  it('hides the card when a drag starts unless pinned, and syncs a pinned card while it moves', async () => {
    const w = await pet()
    w.c.drag.pointerDown(0, 0)
    w.c.drag.pointerMove(6, 0)
    expect(w.sent('ruvo:hud-hide')).toEqual([{}])
    const pinned = await pet({ cardAlwaysShow: true })
    pinned.c.drag.pointerDown(0, 0)
    pinned.c.drag.pointerMove(6, 0)
    pinned.host.moveWindow('pet', { x: 10, y: 10 })
    pinned.host.moveWindow('pet', { x: 10, y: 30 })
    expect(pinned.sent('ruvo:hud-hide')).toEqual([])
    expect(pinned.sent('ruvo:hud-sync-pos')).toEqual([{}])
  })

  it('wakes on a WeChat login (errors ignored) and names the process', async () => {
    const w = await pet()
    w.host.emitTo(null, 'ruvo:wechat-login', {})
    w.host.emitTo(null, 'ruvo:wechat-login', { process: 'WeChat.exe' })
    await new Promise((r) => setTimeout(r, 0))
    expect(w.sent('ruvo:hud-say').map((p) => (p as { text: string }).text)).toEqual([
      '💬 检测到微信 (Weixin.exe) 已登录，砚川工伴已自动唤醒就绪～',
      '💬 检测到微信 (WeChat.exe) 已登录，砚川工伴已自动唤醒就绪～',
    ])
  })

  it('re-lists custom skins when they change: an import shows at once, a deletion gives shiba', async () => {
    const pkg = { id: 'mine', manifest: { name: '小橘', states: { working: { file: 'art/Pose A.png' } } }, assets: { 'art/Pose A.png': '/custom/mine/a.png' } }
    const w = await pet({ skinId: 'mine' })
    expect(w.view.sprites.at(-1)!.skinId).toBe('shiba')
    w.setListing([pkg])
    w.host.emitTo(null, 'ruvo:skins-changed')
    await new Promise((r) => setTimeout(r, 0))
    expect(w.view.sprites.at(-1)!.picture).toBe('/custom/mine/a.png')
    w.view.combo = 2
    w.c.tap()
    expect((w.sent('ruvo:hud-say').at(-1) as { text: string }).text).toContain('小橘要被你戳晕了啦')
    w.setListing([])
    w.host.emitTo(null, 'ruvo:skins-changed')
    await new Promise((r) => setTimeout(r, 0))
    expect(w.view.sprites.at(-1)!.skinId).toBe('shiba')
  })

  it('lets the newest listing win and keeps the list when a listing fails', async () => {
    const a = { id: 'a', manifest: {}, assets: { 'idle.png': '/a.png' } }
    const b = { id: 'b', manifest: {}, assets: { 'idle.png': '/b.png' } }
    const w = await pet({ skinId: 'b' })
    const answers = w.defer()
    w.host.emitTo(null, 'ruvo:skins-changed')
    w.host.emitTo(null, 'ruvo:skins-changed')
    await new Promise((r) => setTimeout(r, 0))
    answers[1]([b])
    await new Promise((r) => setTimeout(r, 0))
    answers[0]([a])
    await new Promise((r) => setTimeout(r, 0))
    expect(w.c.customSkins.map((p) => p.id)).toEqual(['b'])
    w.host.handle('list_custom_skins', () => { throw new Error('读取失败') })
    w.host.emitTo(null, 'ruvo:skins-changed')
    await new Promise((r) => setTimeout(r, 0))
    expect(w.c.customSkins.map((p) => p.id)).toEqual(['b'])
  })

  it('says each picture problem once, and nothing while boss-hidden', async () => {
    const w = await pet({ skinId: 'mine' })
    w.host.emitTo(null, 'ruvo:boss', true)
    w.c.pictureProblem('皮肤「小橘」的图片 art/Pose A.png 无法显示')
    expect(w.sent('ruvo:hud-say')).toEqual([])
    w.host.emitTo(null, 'ruvo:boss', false)
    w.c.pictureProblem('皮肤「小橘」的图片 art/Pose A.png 无法显示')
    w.c.pictureProblem('皮肤「小橘」的图片 art/Pose A.png 无法显示')
    w.c.pictureProblem('皮肤「小橘」的图片 art/Pose B.png 无法显示')
    expect(w.sent('ruvo:hud-say')).toEqual([
      { text: '皮肤「小橘」的图片 art/Pose A.png 无法显示', ms: 5500, warn: true },
      { text: '皮肤「小橘」的图片 art/Pose B.png 无法显示', ms: 5500, warn: true },
    ])
  })
})
