// The HUD's behaviour without its drawing: which view is up, when it hides, what the overtime
// button and the prompt answers write, the todo popover and the secretary box. The component
// hands in the clock, timers, measuring and focus, so every rule runs in a test.
import type { HostClient, Unlisten } from '../../host'
import type { LocalStoreClient } from '../../store/localStore'
import { loadSettings, subscribeSettings, validateSettings, type AppSettings } from '../../settings/settings'
import { StorageKeys } from '../../settings/storageKeys'
import { endSession, loadSessions, startSession } from '../../attendance/sessionsStore'
import { openSession } from '../../engine/overtimeLedger'
import type { OvertimeSession } from '../../engine/overtimeSession'
import { addTodo, createTodo, toggleTodo, type TodoItem } from '../../engine/todos'
import { changeTodos, loadTodos, subscribeTodos } from '../../todos/todoStore'
import { computeWorkStatus } from '../../engine/workStatus'
import { isOutsideWorkHours } from '../../engine/schedule'
import { formatMoney } from '../../engine/displayFormat'
import { LLM_CANCELLED, startLlmStream, type LlmStream } from '../../ai/gateway/llmStream'
import { llmConfigured, readApiKey } from '../../ai/gateway/llmConfig'
import {
  classifyInput, nextSecretaryMode, parseTodoTag, readSecretaryMode, withoutLeadingTodoTag, type SecretaryMode,
} from '../../ai/secretaryRouting'
import { cardModel, INITIAL_CARD, type CardModel } from './cardModel'
import { hudSize, needsSync, type HudSize, type HudView } from './hudSize'
import { OT_TIPS, instantOrNow, popoverRows, readPrompt, secretaryPrompt, type OvertimePrompt } from './hudTexts'

export const HudEvents = {
  open: 'ruvo:hud-open',
  hide: 'ruvo:hud-hide',
  syncPos: 'ruvo:hud-sync-pos',
  say: 'ruvo:hud-say',
  otPrompt: 'ruvo:hud-ot-prompt',
  quickInput: 'ruvo:quick-input',
  trayOt: 'ruvo:tray-ot',
  boss: 'ruvo:boss',
  otAnswer: 'ruvo:ot-answer',
  openTab: 'ruvo:open-tab',
} as const

export const DEFAULT_OPEN_MS = 5000
export const DEFAULT_SAY_MS = 5500
export const REFRESH_MS = 100
export const REMEASURE_MS = 24
const LEAVE_MS = { panel: 2200, speech: 2600 } as const
const RELOAD_HIDE_MS = 2500

export interface SpeechAction {
  label: string
  /** Set once the action ran: one todo per reply, however often it is clicked. */
  used: boolean
  run: () => void | Promise<void>
}

export interface Speech {
  text: string
  warn: boolean
  action: SpeechAction | null
}

/** Everything the component draws; the component makes it reactive. */
export interface HudState {
  view: HudView
  card: CardModel
  speech: Speech
  prompt: OvertimePrompt | null
  todos: TodoItem[]
  rows: TodoItem[]
  mode: SecretaryMode
  input: string
  todoInput: string
  /** The bubble's tail points down at the pet, or up when the host put the HUD below it. */
  below: boolean
  pinned: boolean
  size: HudSize
}

export function initialHudState(): HudState {
  return {
    view: 'none',
    card: { ...INITIAL_CARD },
    speech: { text: '', warn: false, action: null },
    prompt: null,
    todos: [],
    rows: [],
    mode: 'auto',
    input: '',
    todoInput: '',
    below: false,
    pinned: false,
    size: hudSize('none', 0),
  }
}

export interface HudTimers {
  setTimeout(fn: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
  setInterval(fn: () => void, ms: number): unknown
  clearInterval(handle: unknown): void
}

export interface HudDeps {
  host: HostClient
  store: LocalStoreClient
  now: () => number
  random: () => number
  timers: HudTimers
  /** The visible view's content height in px after the DOM has been updated. */
  measure: () => number
  /** Resolves once the DOM shows the state as it is now. */
  rendered: () => Promise<void>
  /** Focuses the text field of the secretary box or the todo popover. */
  focusInput: (view: 'secretary' | 'todo') => void
  skinName: () => string
}

interface ShowOptions {
  focus?: boolean
  autoHideMs?: number
}

export class HudController {
  settings: AppSettings
  sessions: OvertimeSession[]
  private hideTimer: unknown = null
  private refreshTimer: unknown = null
  private remeasureTimer: unknown = null
  private pointerOver = false
  private bossHidden = false
  private showTicket = 0
  private sent: HudSize | null = null
  private stream: LlmStream | null = null
  private chatTicket = 0
  private treatIndex = 0
  private offs: Unlisten[] = []

  constructor(
    readonly state: HudState,
    private readonly deps: HudDeps,
  ) {
    this.settings = loadSettings(deps.store)
    this.sessions = loadSessions(deps.store)
    state.todos = loadTodos(deps.store)
    state.mode = readSecretaryMode(deps.store.get(StorageKeys.petSecretaryMode))
    state.pinned = this.settings.appearance.cardAlwaysShow === true
  }

  /** Listens to the host and shows the pinned panel. */
  start(): void {
    const { host, store } = this.deps
    const on = <T>(name: string, handler: (payload: T) => void) => this.offs.push(host.listen<T>(name, handler))
    on<{ autoHideMs?: unknown } | null>(HudEvents.open, (p) => {
      this.reload()
      const ms = p?.autoHideMs
      void this.show('panel', { autoHideMs: typeof ms === 'number' && ms > 0 ? ms : DEFAULT_OPEN_MS })
    })
    on(HudEvents.hide, () => this.hide(true))
    on(HudEvents.syncPos, () => this.syncPosition())
    on<unknown>(HudEvents.say, (p) => this.onSay(p))
    on<unknown>(HudEvents.otPrompt, (p) => {
      const prompt = readPrompt(p)
      if (!prompt) return
      this.state.prompt = prompt
      void this.show('prompt')
    })
    on(HudEvents.quickInput, () => void this.openSecretary())
    on(HudEvents.trayOt, () => void this.overtimeAction())
    on<unknown>(HudEvents.boss, (hidden) => {
      if (typeof hidden !== 'boolean') return
      if (hidden) {
        this.hide(true)
        this.bossHidden = true
      } else {
        this.bossHidden = false
        if (this.state.pinned) void this.show('panel')
      }
    })
    this.offs.push(subscribeSettings(store, host, () => this.reload()))
    this.offs.push(subscribeTodos(store, host, (list) => this.setTodos(list)))
    this.refresh()
    if (this.state.pinned) void this.show('panel')
  }

  stop(): void {
    this.offs.forEach((off) => off())
    this.offs = []
    this.clearHideTimer()
    this.stopRefresh()
    if (this.remeasureTimer !== null) this.deps.timers.clearTimeout(this.remeasureTimer)
    this.stream?.cancel()
  }

  get visible(): HudView {
    return this.state.view
  }

  // ---- views -------------------------------------------------------------------------------

  /** Shows one view. A panel asked for while an overtime question waits shows the question. */
  async show(view: Exclude<HudView, 'none'>, options: ShowOptions = {}): Promise<void> {
    if (this.bossHidden) return
    if (view === 'panel' && this.state.prompt) {
      view = 'prompt'
      options = {}
    }
    const ticket = ++this.showTicket
    this.clearHideTimer()
    this.state.view = view
    this.refresh()
    if (view === 'panel') this.startRefresh()
    else this.stopRefresh()
    await this.deps.rendered()
    if (ticket !== this.showTicket) return
    const size = hudSize(view, this.deps.measure())
    this.sent = size
    this.state.size = size
    try {
      const below = await this.deps.host.invoke<boolean>('show_pet_hud', { width: size.width, height: size.height, focus: options.focus === true })
      if (ticket === this.showTicket) this.state.below = below === true
    } catch {
      // The view state stays as it is; the window may simply not be there.
    }
    if (ticket !== this.showTicket) return
    if (options.focus && (view === 'secretary' || view === 'todo')) this.deps.focusInput(view)
    if (this.remeasureTimer !== null) this.deps.timers.clearTimeout(this.remeasureTimer)
    this.remeasureTimer = this.deps.timers.setTimeout(() => {
      this.remeasureTimer = null
      if (ticket === this.showTicket) this.remeasure()
    }, REMEASURE_MS)
    if (options.autoHideMs !== undefined) this.scheduleHide(options.autoHideMs)
  }

  /** Moves the window when the content grew or shrank by more than a few pixels. */
  remeasure(): void {
    if (this.state.view === 'none' || this.sent === null) return
    const next = hudSize(this.state.view, this.deps.measure())
    if (!needsSync(this.sent, next)) return
    this.sent = next
    this.state.size = next
    this.deps.host.invoke('sync_pet_hud_position', { width: next.width, height: next.height }).catch(() => {})
  }

  hide(forced = false): void {
    this.clearHideTimer()
    if (!forced && !this.bossHidden) {
      // A question that a speech or a box pushed aside comes back before anything else.
      if (this.state.prompt && this.state.view !== 'prompt') return void this.show('prompt')
      if (this.state.pinned) return void this.show('panel')
    }
    this.showTicket++
    this.pointerOver = false
    this.state.view = 'none'
    this.stopRefresh()
    this.deps.host.invoke('hide_pet_hud').catch(() => {})
  }

  private syncPosition(): void {
    if (this.state.view === 'none' || this.sent === null) return
    this.deps.host.invoke('sync_pet_hud_position', { width: this.sent.width, height: this.sent.height }).catch(() => {})
  }

  private autoHides(): boolean {
    const v = this.state.view
    if (v === 'todo' || v === 'secretary' || v === 'prompt' || v === 'none') return false
    return !(v === 'panel' && this.state.pinned)
  }

  scheduleHide(ms: number): void {
    this.clearHideTimer()
    if (!this.autoHides() || this.pointerOver) return
    this.hideTimer = this.deps.timers.setTimeout(() => {
      this.hideTimer = null
      if (!this.pointerOver) this.hide(false)
    }, ms)
  }

  private clearHideTimer(): void {
    if (this.hideTimer !== null) this.deps.timers.clearTimeout(this.hideTimer)
    this.hideTimer = null
  }

  pointerEnter(): void {
    this.pointerOver = true
    this.clearHideTimer()
  }

  pointerLeave(): void {
    this.pointerOver = false
    const v = this.state.view
    if (v === 'panel' || v === 'speech') this.scheduleHide(LEAVE_MS[v])
  }

  get hidePending(): boolean {
    return this.hideTimer !== null
  }

  private startRefresh(): void {
    if (this.refreshTimer !== null) return
    this.refreshTimer = this.deps.timers.setInterval(() => this.refresh(), REFRESH_MS)
  }

  private stopRefresh(): void {
    if (this.refreshTimer !== null) this.deps.timers.clearInterval(this.refreshTimer)
    this.refreshTimer = null
  }

  // ---- data --------------------------------------------------------------------------------

  refresh(): void {
    const next = cardModel({
      settings: this.settings,
      sessions: this.sessions,
      todos: this.state.todos,
      now: new Date(this.deps.now()),
      treatIndex: this.treatIndex,
    })
    // Only what changed is written, so a tick that changes one figure touches one text node.
    const card = this.state.card as unknown as Record<string, unknown>
    for (const [key, value] of Object.entries(next)) {
      if (JSON.stringify(card[key]) !== JSON.stringify(value)) card[key] = value
    }
  }

  reload(): void {
    const { store } = this.deps
    this.settings = loadSettings(store)
    this.sessions = loadSessions(store)
    this.state.pinned = this.settings.appearance.cardAlwaysShow === true
    this.state.mode = readSecretaryMode(store.get(StorageKeys.petSecretaryMode))
    this.refresh()
    if (this.state.pinned && this.state.view === 'none') void this.show('panel')
    else if (!this.state.pinned && this.state.view === 'panel' && !this.pointerOver && this.hideTimer === null) {
      this.scheduleHide(RELOAD_HIDE_MS)
    }
  }

  private setTodos(list: TodoItem[]): void {
    this.state.todos = list
    this.state.rows = popoverRows(list)
    this.refresh()
  }

  nextTreat(): void {
    this.treatIndex += 1
    this.refresh()
  }

  // ---- speech ------------------------------------------------------------------------------

  private onSay(payload: unknown): void {
    if (typeof payload !== 'object' || payload === null) return
    const p = payload as { text?: unknown; ms?: unknown; warn?: unknown }
    if (typeof p.text !== 'string' || p.text.trim() === '') return
    const ms = typeof p.ms === 'number' && p.ms > 0 ? p.ms : DEFAULT_SAY_MS
    void this.say(p.text, ms, p.warn === true)
  }

  say(text: string, ms = DEFAULT_SAY_MS, warn = false, action: SpeechAction | null = null): Promise<void> {
    this.state.speech = { text, warn, action }
    return this.show('speech', { autoHideMs: ms })
  }

  /** A streamed reply grows in place: no new placement per piece, only a move when it grows. */
  private async grow(text: string, ms: number, action: SpeechAction | null): Promise<void> {
    if (this.state.view !== 'speech') return this.say(text, ms, false, action)
    this.state.speech = { text, warn: false, action }
    this.scheduleHide(ms)
    await this.deps.rendered()
    this.remeasure()
  }

  // ---- overtime ----------------------------------------------------------------------------

  private async writeSessions(change: () => Promise<boolean>): Promise<void> {
    try {
      await change()
    } catch (error) {
      console.error('hud: overtime ledger write failed', error)
    }
    this.reload()
  }

  /** Answers the pet window's detector and forgets the question. */
  private answer(answer: string): void {
    this.state.prompt = null
    try {
      this.deps.host.emit(HudEvents.otAnswer, { answer })
    } catch {
      // The pet window clears its question on a restart anyway.
    }
  }

  /** The card's overtime button and the tray's "开始 / 结束加班". */
  async overtimeAction(): Promise<void> {
    const { store, host } = this.deps
    const t = this.deps.now()
    this.sessions = loadSessions(store)
    const open = openSession(this.sessions)
    const pending = this.state.prompt
    if (open) {
      await this.writeSessions(() => endSession(store, host, t, t))
      if (pending) this.answer(pending.kind === 'ask-end' ? 'end-yes' : 'decline')
      await this.say('加班结束，辛苦啦！已严密记录本次加班时长与收益。', 4500)
      return
    }
    if (isOutsideWorkHours(this.settings, new Date(t))) {
      await this.writeSessions(() => startSession(store, host, t, t))
      if (pending) this.answer(pending.kind === 'ask-start' ? 'start-from-now' : 'end-no')
      await this.say('开始记录加班！砚川工伴已启动秒级法定加班倍率计费。', 4500)
      return
    }
    const phase = validateSettings(this.settings) === null ? computeWorkStatus(this.settings, this.sessions, new Date(t)).phase : 'working'
    if (phase === 'working') {
      await this.say(OT_TIPS[Math.min(OT_TIPS.length - 1, Math.floor(this.deps.random() * OT_TIPS.length))], 4500)
    } else {
      await this.say('还没到下班时间哦，继续保持好心情～', 4000)
    }
  }

  async promptPrimary(): Promise<void> {
    const prompt = this.state.prompt
    if (!prompt) return
    const { store, host } = this.deps
    const t = this.deps.now()
    if (prompt.kind === 'ask-start') {
      this.answer('start-from-off')
      await this.writeSessions(() => startSession(store, host, instantOrNow(prompt.offTimeMs, t), t))
      await this.say('已为你开启加班记录（从下班时间起算），法定加班费已在累加！', 4800)
    } else {
      this.answer('end-yes')
      await this.writeSessions(() => endSession(store, host, instantOrNow(prompt.endAtMs, t), t, prompt.sessionStart))
      await this.say('加班已结束，辛苦了！已自动回溯至最后一次操作时间。', 4800)
    }
  }

  async promptSecondary(): Promise<void> {
    const prompt = this.state.prompt
    if (prompt?.kind !== 'ask-start') return
    const { store, host } = this.deps
    const t = this.deps.now()
    this.answer('start-from-now')
    await this.writeSessions(() => startSession(store, host, t, t))
    await this.say('已为你开启加班记录（从现在起算）！', 4500)
  }

  async promptCancel(): Promise<void> {
    const prompt = this.state.prompt
    if (!prompt) return
    if (prompt.kind === 'ask-start') {
      this.answer('decline')
      await this.say('好嘞，继续玩电脑吧～', 3200)
    } else {
      this.answer('end-no')
      this.hide(false)
    }
  }

  // ---- todo popover ------------------------------------------------------------------------

  async openTodos(): Promise<void> {
    this.state.rows = popoverRows(this.state.todos)
    this.state.todoInput = ''
    await this.show('todo', { focus: true })
  }

  async closeTodos(autoHideMs: number): Promise<void> {
    await this.show('panel', { autoHideMs })
  }

  async toggleTodo(id: string): Promise<void> {
    const t = this.deps.now()
    await changeTodos(this.deps.store, this.deps.host, (list) => toggleTodo(list, id, t)).catch((error) => {
      console.error('hud: todo toggle failed', error)
    })
    this.setTodos(loadTodos(this.deps.store))
  }

  /** Files one todo from free text; null when the text is blank or the write failed. */
  private async fileTodo(text: string): Promise<TodoItem | null> {
    const t = this.deps.now()
    const item = createTodo(text, {}, t, this.deps.random)
    if (!item) return null
    try {
      await changeTodos(this.deps.store, this.deps.host, (list) => addTodo(list, item))
    } catch (error) {
      console.error('hud: todo write failed', error)
      return null
    }
    this.setTodos(loadTodos(this.deps.store))
    return item
  }

  async addTodoFromPopover(): Promise<void> {
    const text = this.state.todoInput.trim()
    if (!text) return
    this.state.todoInput = ''
    await this.fileTodo(text)
    await this.deps.rendered()
    this.remeasure()
  }

  /** The title links and "管理 ↗": the control center's todo page. */
  openControlCenterTodos(): void {
    this.hide(true)
    this.deps.host.invoke('open_settings').catch(() => {})
    try {
      this.deps.host.emit(HudEvents.openTab, { tab: 'todos', subPage: 'todo' })
    } catch {
      // The control center opens on its last page instead.
    }
  }

  openControlCenter(): void {
    this.hide(true)
    this.deps.host.invoke('open_settings').catch(() => {})
  }

  // ---- secretary ---------------------------------------------------------------------------

  async openSecretary(): Promise<void> {
    this.state.input = ''
    await this.show('secretary', { focus: true })
  }

  cycleMode(): void {
    this.state.mode = nextSecretaryMode(this.state.mode)
    this.deps.store.set(StorageKeys.petSecretaryMode, this.state.mode).catch(() => {})
  }

  private dueSuffix(item: TodoItem): string {
    return item.dueTime ? ` (${item.dueTime})` : ''
  }

  /** "+ 存入待办" under a reply: files the line once. */
  private storeAction(text: string): SpeechAction {
    const action: SpeechAction = {
      label: '+ 存入待办',
      used: false,
      run: async () => {
        if (action.used) return
        action.used = true
        const item = await this.fileTodo(text)
        if (item) await this.say(`✅ 已补录为待办：${item.title}${this.dueSuffix(item)}`, 4200)
        else action.used = false
      },
    }
    return action
  }

  async send(): Promise<void> {
    const raw = this.state.input
    if (raw.trim() === '') return
    this.state.input = ''
    const settings = this.settings
    let apiKey = ''
    let keyError: string | null = null
    try {
      apiKey = await readApiKey(this.deps.host)
    } catch (error) {
      keyError = error instanceof Error ? error.message : String(error)
    }
    const chatModel = llmConfigured(settings.llm, apiKey)
    const { route, text } = classifyInput(raw, this.state.mode, chatModel)
    if (route === 'empty') return
    if (route === 'todo') {
      const item = await this.fileTodo(text)
      if (item) await this.say(`✅ 狗头军师已记下待办：${item.title}${this.dueSuffix(item)}`, 4800)
      return
    }
    if (route === 'salary') {
      if (validateSettings(settings) !== null) {
        await this.say('💰 还没设置月薪哦～打开「控制中心 → 薪资与税务」填好月薪，我就能帮你算今天赚了多少！', 5500)
        return
      }
      const status = computeWorkStatus(settings, this.sessions, new Date(this.deps.now()))
      await this.say(`💰 你今天已累计进账 ${formatMoney(status.todayTotal, 2)}，目前正以 +${formatMoney(status.ratePerSec, 4)}/秒 稳步增收哦！`, 5500)
      return
    }
    await this.chat(text, settings, apiKey, chatModel, keyError)
  }

  private async chat(text: string, settings: AppSettings, apiKey: string, chatModel: boolean, keyError: string | null): Promise<void> {
    // A new line ends the reply still streaming: two replies never share one bubble.
    const ticket = ++this.chatTicket
    this.stream?.cancel()
    this.stream = null
    const name = this.deps.skinName()
    const action = this.storeAction(text)
    if (!chatModel) {
      if (keyError !== null) await this.say(`无法读取系统凭据库：${keyError}`, 7000, true, action)
      else await this.say(`${name}收到：“${text}”。在控制中心配置大模型 API Key 后即可畅聊，点下方也可一键存入待办～`, 7000, false, action)
      return
    }
    const mode = this.state.mode
    await this.say('💭 思考中...', 12000, false, action)
    if (ticket !== this.chatTicket) return
    let streamedSoFar = ''
    const stream = startLlmStream(this.deps.host, {
      baseUrl: settings.llm.baseUrl,
      apiKey,
      model: settings.llm.model,
      prompt: secretaryPrompt(name, mode, text),
      onDelta: (_piece, soFar) => {
        streamedSoFar = soFar
        if (ticket !== this.chatTicket) return
        const shown = withoutLeadingTodoTag(soFar)
        if (shown) void this.grow(shown, 10000, action)
      },
    })
    this.stream = stream
    let reply: string
    try {
      const result = await stream.result
      reply = (streamedSoFar || result).trim()
    } catch (error) {
      if (ticket !== this.chatTicket) return
      this.stream = null
      const message = error instanceof Error ? error.message : String(error)
      if (message === LLM_CANCELLED) return
      await this.say(`抱歉，大模型接口返回异常：${message}`, 7000, true, action)
      return
    }
    if (ticket !== this.chatTicket) return
    this.stream = null
    if (mode === 'auto') {
      const tag = parseTodoTag(reply)
      if (tag.todo !== null) {
        const item = await this.fileTodo(tag.todo)
        if (item) {
          const head = `✅ 狗头军师已记下待办：${item.title}${this.dueSuffix(item)}`
          await this.say(tag.rest ? `${head}\n${tag.rest}` : head, 6000)
          return
        }
      }
      reply = tag.rest
    }
    await this.say(reply || `${name}收到啦～`, 7000, false, action)
  }
}
