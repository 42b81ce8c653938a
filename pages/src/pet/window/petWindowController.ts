// Everything the pet window does, apart from drawing its elements: the pose from the phase,
// the badge, taps and drags, what it relays from the host to the renderer and what it asks
// the HUD to say. The loops of the work-time engine (attendance, detector, reminders) run in
// petLoops.ts beside it. Clock, timers, sound and the renderer are passed in.
import type { HostClient, Unlisten } from '../../host'
import type { LocalStoreClient } from '../../store/localStore'
import { loadSettings, subscribeSettings, type AppSettings } from '../../settings/settings'
import { StorageKeys } from '../../settings/storageKeys'
import { loadSessions } from '../../attendance/sessionsStore'
import type { OvertimeSession } from '../../engine/overtimeSession'
import { hasOpenSession } from '../../engine/overtimeSession'
import { dayTypeOf } from '../../engine/holidayCalendar'
import { secondsOfDay } from '../../engine/localDate'
import { scheduleOf } from '../../engine/schedule'
import { workPhaseOf, type WorkPhase } from '../../engine/workPhase'
import { resolvePose, skinById, skinDisplayName, type CustomSkinPackage, type ResolvedPose } from '../skins'
import type { PokeResult } from '../renderer/petMotion'
import { gazeComponent, pulseIntensity } from '../renderer/petMotion'
import { CustomSkinList } from './customSkinList'
import { DragTracker, type DragTimers } from './dragTracker'
import { GAME_AUDIO_MUTED_KEY } from './clickSound'
import { PhaseBadge, poseForPhase } from './petPhase'

export const PetEvents = {
  boss: 'ruvo:boss',
  inputPulse: 'ruvo:input-pulse',
  cursorGaze: 'ruvo:cursor-gaze',
  wechatLogin: 'ruvo:wechat-login',
  awakeningFinished: 'ruvo:awakening-finished',
  hudSay: 'ruvo:hud-say',
  hudOpen: 'ruvo:hud-open',
  hudHide: 'ruvo:hud-hide',
  hudSyncPos: 'ruvo:hud-sync-pos',
} as const

export const REFRESH_MS = 250
export const POKE_MS = 750
export const RAGE_POKE_MS = 1150

/** The renderer as the window uses it. */
export interface PetView {
  setSprite(resolved: ResolvedPose): void
  setParticlesEnabled(flag: boolean): void
  setHovered(flag: boolean): void
  setGaze(x: number, y: number): void
  setDragging(flag: boolean, velocityX?: number): void
  triggerPoke(nowMs: number): PokeResult
  pushTypingPulse(intensity: number): void
  setPaused(flag: boolean): void
}

export interface PetWindowDeps {
  host: HostClient
  store: LocalStoreClient
  /** Wall clock for the work day (the pages' settable clock). */
  now: () => number
  /** Monotonic milliseconds for poke combos. */
  monotonic: () => number
  random: () => number
  timers: DragTimers & {
    setInterval(fn: () => void, ms: number): unknown
    clearInterval(handle: unknown): void
  }
  view: PetView
  playClick: () => void
  pixelRatio: () => number
  /** Writes the root's phase and theme attributes and the badge. */
  show: (state: { phase: WorkPhase; theme: string; badge: string }) => void
}

export interface SpeechPayload {
  text: string
  ms: number
  warn: boolean
}

export class PetWindowController {
  settings: AppSettings
  sessions: OvertimeSession[]
  phase: WorkPhase = 'before'
  bossHidden = false
  poked = false
  lastSpriteKey = ''
  resolved: ResolvedPose | null = null
  readonly drag: DragTracker
  private readonly skins: CustomSkinList
  private pokeTimer: unknown = null
  private refreshTimer: unknown = null
  private particlesEnabled: boolean | null = null
  private readonly offs: Unlisten[] = []
  private readonly reportedPictures = new Set<string>()

  constructor(private readonly deps: PetWindowDeps) {
    const { host, store } = deps
    this.settings = loadSettings(store)
    this.sessions = loadSessions(store)
    this.skins = new CustomSkinList(host, () => this.refresh())
    this.drag = new DragTracker(
      {
        dragStarted: (v) => {
          if (!this.pinned) this.send(PetEvents.hudHide, {})
          deps.view.setDragging(true, v)
          try {
            host.window.startDragging()
          } catch {
            // The host may refuse; the pet just stays where it is.
          }
        },
        dragMoved: (v) => {
          deps.view.setDragging(true, v)
          if (this.pinned) this.send(PetEvents.hudSyncPos, {})
        },
        dragEnded: () => {
          deps.view.setDragging(false)
          if (this.pinned) this.send(PetEvents.hudSyncPos, {})
        },
        tap: () => this.tap(),
      },
      deps.timers,
      deps.pixelRatio,
    )

    this.offs.push(
      subscribeSettings(store, host, () => this.reload()),
      store.subscribe(StorageKeys.overtime, () => this.reload()),
      host.window.onMoved((p) => this.drag.windowMoved(p.x, p.y)),
      host.listen(PetEvents.boss, (hidden) => {
        if (typeof hidden !== 'boolean') return
        this.bossHidden = hidden
        deps.view.setPaused(hidden)
      }),
      host.listen(PetEvents.inputPulse, (payload) => {
        if (this.bossHidden || this.settings.appearance.typingSyncEnabled === false) return
        deps.view.pushTypingPulse(pulseIntensity(field(payload, 'intensity')))
      }),
      host.listen(PetEvents.cursorGaze, (payload) => {
        if (this.bossHidden) return
        deps.view.setGaze(gazeComponent(field(payload, 'x')), gazeComponent(field(payload, 'y')))
      }),
      host.listen(PetEvents.wechatLogin, (payload) => {
        if (this.settings.wechatSync.autoWakePet === false) return
        deps.host.invoke('wake_pet_window').catch(() => {})
        const proc = field(payload, 'process')
        const name = typeof proc === 'string' && proc !== '' ? proc : 'Weixin.exe'
        this.say(`💬 检测到微信 (${name}) 已登录，砚川工伴已自动唤醒就绪～`, 6000)
      }),
      host.listen(PetEvents.awakeningFinished, () => {
        this.say('🐾 砚川系统已就位！轻点我随时查看实时入账与待办～', 5500)
      }),
    )
  }

  /** Start-up: draw once, refresh every 250 ms, fetch the imported skins. */
  start(): void {
    this.refresh()
    this.refreshTimer = this.deps.timers.setInterval(() => this.refresh(), REFRESH_MS)
    void this.skins.refresh()
  }

  get customSkins(): readonly CustomSkinPackage[] {
    return this.skins.list
  }

  get pinned(): boolean {
    return this.settings.appearance.cardAlwaysShow === true
  }

  reload(): void {
    this.settings = loadSettings(this.deps.store)
    this.sessions = loadSessions(this.deps.store)
    this.refresh()
  }

  refresh(): void {
    const t = new Date(this.deps.now())
    this.phase = workPhaseOf(scheduleOf(this.settings), dayTypeOf(t), secondsOfDay(t), hasOpenSession(this.sessions))
    const appearance = this.settings.appearance
    const resolved = resolvePose(appearance.skinId, poseForPhase(this.phase, this.poked), this.skins.list)
    this.resolved = resolved
    if (resolved.key !== this.lastSpriteKey) {
      this.lastSpriteKey = resolved.key
      this.deps.view.setSprite(resolved)
    }
    const particles = appearance.particlesEnabled !== false
    if (particles !== this.particlesEnabled) {
      this.particlesEnabled = particles
      this.deps.view.setParticlesEnabled(particles)
    }
    this.deps.show({
      phase: this.phase,
      theme: typeof appearance.theme === 'string' && appearance.theme !== '' ? appearance.theme : 'light',
      badge: PhaseBadge(this.phase, this.sessions),
    })
  }

  tap(): void {
    const { combo, isRage } = this.deps.view.triggerPoke(this.deps.monotonic())
    this.poked = true
    this.refresh()
    if (this.pokeTimer !== null) this.deps.timers.clearTimeout(this.pokeTimer)
    this.pokeTimer = this.deps.timers.setTimeout(() => {
      this.pokeTimer = null
      this.poked = false
      this.refresh()
    }, isRage ? RAGE_POKE_MS : POKE_MS)

    if (this.settings.appearance.petClickSoundEnabled !== false && this.deps.store.get(GAME_AUDIO_MUTED_KEY) !== '1') {
      this.deps.playClick()
    }
    const skinId = this.settings.appearance.skinId
    if (isRage) {
      this.say(`💢 哎呀！连戳 ${combo} 下啦，${skinDisplayName(skinId, this.skins.list)}要被你戳晕了啦！`, 3600)
    } else if (!this.pinned) {
      this.send(PetEvents.hudOpen, { autoHideMs: 5000 })
    } else {
      const lines = skinById(skinId).lines
      const pool = lines[this.phase]?.length ? lines[this.phase] : lines.working
      const line = pool[Math.min(pool.length - 1, Math.floor(this.deps.random() * pool.length))]
      if (line) this.say(line, 3500)
    }
  }

  /** A picture that would not show, in the skins' words: said once per text (kept for later while boss-hidden). */
  pictureProblem(text: string): void {
    if (this.bossHidden || this.reportedPictures.has(text)) return
    this.reportedPictures.add(text)
    this.say(text, 5500, true)
  }

  say(text: string, ms = 5500, warn = false): void {
    if (this.bossHidden) return
    this.send(PetEvents.hudSay, { text, ms, warn } satisfies SpeechPayload)
  }

  private send(name: string, payload: unknown): void {
    try {
      this.deps.host.emit(name, payload)
    } catch {
      // The HUD may be gone.
    }
  }

  dispose(): void {
    this.offs.forEach((off) => off())
    this.skins.dispose()
    this.drag.dispose()
    if (this.refreshTimer !== null) this.deps.timers.clearInterval(this.refreshTimer)
    if (this.pokeTimer !== null) this.deps.timers.clearTimeout(this.pokeTimer)
  }
}

function field(payload: unknown, key: string): unknown {
  return typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>)[key] : undefined
}
