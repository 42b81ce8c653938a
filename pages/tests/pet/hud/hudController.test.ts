import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeHost, installFakeStore } from '../../../src/host/testing'
import { HostError } from '../../../src/host'
import { LocalStoreClient } from '../../../src/store/localStore'
import { DEFAULT_SETTINGS } from '../../../src/settings/settingsDefaults'
import { HudController, initialHudState, type HudState } from '../../../src/pet/hud/hudController'
import { installFakeGateway } from '../../ai/fakeGateway'

// Monday 14 December 2026, a workday from 09:00 to 18:00.
const at = (h: number, m: number, s = 0, day = 14) => new Date(2026, 11, day, h, m, s).getTime()
const settings = (over: Record<string, unknown> = {}, appearance: Record<string, unknown> = {}) =>
  JSON.stringify({ ...DEFAULT_SETTINGS, monthlySalary: 10_000, ...over, appearance: { ...DEFAULT_SETTINGS.appearance, ...appearance } })

interface Options {
  initial?: Record<string, string>
  now?: number
  secret?: () => unknown
}

async function hud({ initial = {}, now = at(10, 0), secret = () => null }: Options = {}) {
  const host = new FakeHost()
  const backend = installFakeStore(host, { 'ruvo.settings': settings(), ...initial })
  const calls: { name: string; args: Record<string, unknown> }[] = []
  for (const name of ['show_pet_hud', 'hide_pet_hud', 'sync_pet_hud_position', 'open_settings']) {
    host.handle(name, (args) => {
      calls.push({ name, args })
      return name === 'show_pet_hud' ? false : null
    })
  }
  host.handle('get_secret', () => secret())
  const gateway = installFakeGateway(host)
  const client = host.client('pet-hud')
  const store = new LocalStoreClient(client)
  await store.init()
  const clock = { t: now }
  const measured = { px: 100 }
  const state: HudState = initialHudState()
  const focused: string[] = []
  const controller = new HudController(state, {
    host: client,
    store,
    now: () => clock.t,
    random: () => 0.3,
    timers: globalThis,
    measure: () => measured.px,
    rendered: () => Promise.resolve(),
    focusInput: (v) => focused.push(v),
    skinName: () => '柴柴',
  })
  controller.start()
  const settle = async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve()
    await vi.advanceTimersByTimeAsync(0)
  }
  await settle()
  const named = (name: string) => calls.filter((c) => c.name === name)
  const events = (name: string) => host.sent.filter((e) => e.name === name).map((e) => e.payload)
  const emit = async (name: string, payload: unknown = null) => {
    host.emitTo(null, name, payload)
    await settle()
  }
  const sessions = () => JSON.parse(backend.entries.get('ruvo.overtime') ?? '[]')
  const todos = () => JSON.parse(backend.entries.get('ruvo.todos') ?? '[]')
  const type = async (text: string) => {
    state.input = text
    // Not awaited: a chat send lasts until its stream settles, which the test drives.
    void controller.send()
    await settle()
  }
  return { host, backend, client, store, state, controller, calls, named, events, emit, clock, measured, settle, sessions, todos, gateway, focused, type }
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] })
})
afterEach(() => {
  vi.useRealTimers()
})

describe('views', () => {
  it('"ruvo:hud-open" shows the panel without focus and hides it after 5 s, not while the pointer is over it', async () => {
    const h = await hud()
    await h.emit('ruvo:hud-open', {})
    expect(h.state.view).toBe('panel')
    expect(h.named('show_pet_hud')).toEqual([{ name: 'show_pet_hud', args: { width: 276, height: 114, focus: false } }])
    await vi.advanceTimersByTimeAsync(4999)
    expect(h.state.view).toBe('panel')
    await vi.advanceTimersByTimeAsync(1)
    expect(h.state.view).toBe('none')
    expect(h.named('hide_pet_hud')).toHaveLength(1)

    await h.emit('ruvo:hud-open', { autoHideMs: 1000 })
    h.controller.pointerEnter()
    await vi.advanceTimersByTimeAsync(3000)
    expect(h.state.view).toBe('panel')
    h.controller.pointerLeave()
    await vi.advanceTimersByTimeAsync(2199)
    expect(h.state.view).toBe('panel')
    await vi.advanceTimersByTimeAsync(1)
    expect(h.state.view).toBe('none')
  })

  it('a pinned panel never auto-hides and comes back on an unforced hide; "ruvo:hud-hide" hides it anyway', async () => {
    const h = await hud({ initial: { 'ruvo.settings': settings({}, { cardAlwaysShow: true }) } })
    expect(h.state.view).toBe('panel')
    await h.emit('ruvo:hud-open', { autoHideMs: 100 })
    await vi.advanceTimersByTimeAsync(10_000)
    expect(h.state.view).toBe('panel')
    await h.emit('ruvo:hud-say', { text: '喝水', ms: 1000 })
    await vi.advanceTimersByTimeAsync(1000)
    expect(h.state.view).toBe('panel')
    await h.emit('ruvo:hud-hide', {})
    expect(h.state.view).toBe('none')
  })

  it('after showing, re-measures once and moves the window only for more than 4 px', async () => {
    const h = await hud()
    await h.emit('ruvo:hud-say', { text: '你好' })
    h.measured.px = 103
    await vi.advanceTimersByTimeAsync(24)
    expect(h.named('sync_pet_hud_position')).toHaveLength(0)
    await h.emit('ruvo:hud-say', { text: '你好呀' })
    h.measured.px = 400
    await vi.advanceTimersByTimeAsync(24)
    expect(h.named('sync_pet_hud_position').map((c) => c.args)).toEqual([{ width: 276, height: 272 }])
    await h.emit('ruvo:hud-sync-pos', {})
    expect(h.named('sync_pet_hud_position').at(-1)?.args).toEqual({ width: 276, height: 272 })
  })

  it('"ruvo:hud-sync-pos" does nothing while no view is up', async () => {
    const h = await hud()
    await h.emit('ruvo:hud-sync-pos', {})
    expect(h.named('sync_pet_hud_position')).toHaveLength(0)
  })

  it.each([
    [{ ms: 1000 }, null],
    [{ text: 42 }, null],
    [{ text: '   ' }, null],
    ['hello', null],
    [{ text: '站起来走走', ms: -3 }, 5500],
    [{ text: '站起来走走', ms: 'x' }, 5500],
    [{ text: '站起来走走' }, 5500],
    [{ text: '站起来走走', ms: 800, warn: true }, 800],
  ])('"ruvo:hud-say" %j', async (payload, ms) => {
    const h = await hud()
    await h.emit('ruvo:hud-say', payload)
    if (ms === null) {
      expect(h.state.view).toBe('none')
      return
    }
    expect(h.state.view).toBe('speech')
    expect(h.state.speech.warn).toBe((payload as { warn?: boolean }).warn === true)
    await vi.advanceTimersByTimeAsync(ms - 1)
    expect(h.state.view).toBe('speech')
    await vi.advanceTimersByTimeAsync(1)
    expect(h.state.view).toBe('none')
  })

  it('the boss key hides everything and nothing shows until it is released; then the pinned panel returns', async () => {
    const h = await hud({ initial: { 'ruvo.settings': settings({}, { cardAlwaysShow: true }) } })
    await h.emit('ruvo:boss', true)
    expect(h.state.view).toBe('none')
    await h.emit('ruvo:hud-say', { text: '午饭时间到' })
    await h.emit('ruvo:quick-input')
    expect(h.state.view).toBe('none')
    await h.emit('ruvo:boss', false)
    expect(h.state.view).toBe('panel')
  })

  it('a reload of an unpinned, visible panel hides it after 2.5 s', async () => {
    const h = await hud()
    h.state.view = 'none'
    await h.controller.show('panel')
    await h.store.set('ruvo.settings', settings({ monthlySalary: 12_000 }))
    await h.settle()
    expect(h.controller.hidePending).toBe(true)
    await vi.advanceTimersByTimeAsync(2500)
    expect(h.state.view).toBe('none')
  })
})

describe('overtime', () => {
  it('a speech that pushes the question aside returns to it; after a forced hide it comes back at the next show', async () => {
    const h = await hud({ now: at(19, 0) })
    await h.emit('ruvo:hud-ot-prompt', { kind: 'ask-start', offTimeMs: at(18, 0) })
    expect(h.state.view).toBe('prompt')
    expect(h.named('show_pet_hud').at(-1)?.args.focus).toBe(false)
    await vi.advanceTimersByTimeAsync(60_000)
    expect(h.state.view).toBe('prompt')
    await h.emit('ruvo:hud-say', { text: '记得吃晚饭', ms: 1000 })
    expect(h.state.view).toBe('speech')
    await vi.advanceTimersByTimeAsync(1000)
    expect(h.state.view).toBe('prompt')
    await h.emit('ruvo:hud-hide', {})
    expect(h.state.view).toBe('none')
    await h.emit('ruvo:hud-open', {})
    expect(h.state.view).toBe('prompt')
  })

  it('ignores "none" and unknown kinds', async () => {
    const h = await hud()
    await h.emit('ruvo:hud-ot-prompt', { kind: 'none' })
    await h.emit('ruvo:hud-ot-prompt', { kind: 'ask-maybe' })
    expect(h.state.view).toBe('none')
    expect(h.state.prompt).toBeNull()
  })

  it.each([
    ['at the off time', { offTimeMs: at(18, 0) }, at(18, 0)],
    ['now without an off time', {}, at(19, 0)],
    ['now for an off time in the future', { offTimeMs: at(20, 0) }, at(19, 0)],
    ['now for an off time that is no number', { offTimeMs: 'six' }, at(19, 0)],
  ])('ask-start primary opens a session %s', async (_, extra, start) => {
    const h = await hud({ now: at(19, 0) })
    await h.emit('ruvo:hud-ot-prompt', { kind: 'ask-start', ...extra })
    await h.controller.promptPrimary()
    await h.settle()
    expect(h.sessions()).toEqual([{ start }])
    expect(h.events('ruvo:ot-answer')).toEqual([{ answer: 'start-from-off' }])
    expect(h.state.speech.text).toBe('已为你开启加班记录（从下班时间起算），法定加班费已在累加！')
    expect(h.state.prompt).toBeNull()
  })

  it('never opens a second session, and an end instant is clamped to [start, now]', async () => {
    const h = await hud({ now: at(21, 0), initial: { 'ruvo.overtime': JSON.stringify([{ start: at(19, 0) }]) } })
    await h.emit('ruvo:hud-ot-prompt', { kind: 'ask-start', offTimeMs: at(18, 0) })
    await h.controller.promptPrimary()
    expect(h.sessions()).toEqual([{ start: at(19, 0) }])
    await h.emit('ruvo:hud-ot-prompt', { kind: 'ask-end', endAtMs: at(23, 0), sessionStart: at(19, 0) })
    await h.controller.promptPrimary()
    expect(h.sessions()).toEqual([{ start: at(19, 0), end: at(21, 0) }])
    expect(h.events('ruvo:ot-answer').at(-1)).toEqual({ answer: 'end-yes' })

    const early = await hud({ now: at(21, 0), initial: { 'ruvo.overtime': JSON.stringify([{ start: at(19, 0) }]) } })
    await early.emit('ruvo:hud-ot-prompt', { kind: 'ask-end', endAtMs: at(18, 0) })
    await early.controller.promptPrimary()
    expect(early.sessions()).toEqual([{ start: at(19, 0), end: at(19, 0) }])
  })

  it('secondary and cancel answers', async () => {
    const h = await hud({ now: at(19, 0) })
    await h.emit('ruvo:hud-ot-prompt', { kind: 'ask-start', offTimeMs: at(18, 0) })
    await h.controller.promptSecondary()
    expect(h.sessions()).toEqual([{ start: at(19, 0) }])
    expect(h.state.speech.text).toBe('已为你开启加班记录（从现在起算）！')

    await h.emit('ruvo:hud-ot-prompt', { kind: 'ask-end', endAtMs: at(18, 50) })
    await h.controller.promptSecondary()
    expect(h.state.prompt?.kind).toBe('ask-end')
    await h.controller.promptCancel()
    expect(h.state.view).toBe('none')
    expect(h.sessions()).toEqual([{ start: at(19, 0) }])

    await h.emit('ruvo:hud-ot-prompt', { kind: 'ask-start' })
    await h.controller.promptCancel()
    expect(h.state.speech.text).toBe('好嘞，继续玩电脑吧～')
    expect(h.events('ruvo:ot-answer')).toEqual([{ answer: 'start-from-now' }, { answer: 'end-no' }, { answer: 'decline' }])
  })

  it('the tray action opens and closes a session and answers a question that waits', async () => {
    const h = await hud({ now: at(19, 0) })
    await h.emit('ruvo:hud-ot-prompt', { kind: 'ask-start', offTimeMs: at(18, 0) })
    await h.emit('ruvo:tray-ot')
    await h.settle()
    expect(h.sessions()).toEqual([{ start: at(19, 0) }])
    expect(h.events('ruvo:ot-answer')).toEqual([{ answer: 'start-from-now' }])
    expect(h.state.prompt).toBeNull()
    expect(h.state.speech.text).toBe('开始记录加班！砚川工伴已启动秒级法定加班倍率计费。')
    expect(h.state.card.otButton).toEqual({ label: '🛑 结束加班', active: true })

    h.clock.t = at(20, 0)
    await h.emit('ruvo:hud-ot-prompt', { kind: 'ask-end', endAtMs: at(19, 40), sessionStart: at(19, 0) })
    await h.controller.overtimeAction()
    expect(h.sessions()).toEqual([{ start: at(19, 0), end: at(20, 0) }])
    expect(h.events('ruvo:ot-answer').at(-1)).toEqual({ answer: 'end-yes' })
    expect(h.state.speech.text).toBe('加班结束，辛苦啦！已严密记录本次加班时长与收益。')
  })

  it('inside working hours the button gives a tip or a lunch line and writes nothing', async () => {
    const h = await hud({ now: at(10, 0) })
    await h.controller.overtimeAction()
    expect(h.state.speech.text).toBe('闭目养神30秒，保护颈椎腰椎！身体是打工人最大的资本～')
    h.clock.t = at(12, 30)
    await h.controller.overtimeAction()
    expect(h.state.speech.text).toBe('还没到下班时间哦，继续保持好心情～')
    expect(h.sessions()).toEqual([])
  })
})

describe('todo popover', () => {
  it('opens with focus, toggles by id, adds in front, files nothing for a blank line', async () => {
    const h = await hud({ initial: { 'ruvo.todos': JSON.stringify([{ id: 'a', title: '写周报', completed: false, priority: 'medium', dueDate: '2026-12-14', createdAt: 1 }]) } })
    await h.controller.openTodos()
    expect(h.state.view).toBe('todo')
    expect(h.named('show_pet_hud').at(-1)?.args.focus).toBe(true)
    expect(h.focused).toEqual(['todo'])
    await h.controller.toggleTodo('a')
    expect(h.todos()[0]).toMatchObject({ id: 'a', completed: true, completedAt: at(10, 0) })
    await h.controller.toggleTodo('a')
    expect(h.todos()[0].completed).toBe(false)
    expect('completedAt' in h.todos()[0]).toBe(false)
    h.state.todoInput = '   '
    await h.controller.addTodoFromPopover()
    expect(h.todos()).toHaveLength(1)
    h.state.todoInput = '下午3点 评审'
    await h.controller.addTodoFromPopover()
    expect(h.todos()[0]).toMatchObject({ title: '评审', dueTime: '15:00', dueDate: '2026-12-14' })
    expect(h.state.rows.map((t) => t.title)).toEqual(['评审', '写周报'])
    expect(h.state.card.todoPill.text).toBe('待办 (2)')
  })

  it('title and "管理 ↗" open the control center on the todo page; × and Escape go back to the panel', async () => {
    const h = await hud()
    await h.controller.openTodos()
    h.controller.openControlCenterTodos()
    await h.settle()
    expect(h.state.view).toBe('none')
    expect(h.named('open_settings')).toHaveLength(1)
    expect(h.events('ruvo:open-tab')).toEqual([{ tab: 'todos', subPage: 'todo' }])
    await h.controller.openTodos()
    await h.controller.closeTodos(3200)
    expect(h.state.view).toBe('panel')
    await vi.advanceTimersByTimeAsync(3200)
    expect(h.state.view).toBe('none')
  })
})

describe('secretary box', () => {
  const withKey = { secret: () => 'sk-test' }

  it('opens with focus and an empty line on the quick-input key; Tab cycles and stores the mode', async () => {
    const h = await hud()
    h.state.input = 'old'
    await h.emit('ruvo:quick-input')
    expect(h.state.view).toBe('secretary')
    expect(h.state.input).toBe('')
    expect(h.named('show_pet_hud').at(-1)?.args.focus).toBe(true)
    expect(h.focused).toEqual(['secretary'])
    h.controller.cycleMode()
    await h.settle()
    expect(h.backend.entries.get('ruvo.pet_secretary_mode_v1')).toBe('todo')
  })

  it('files 明天下午3点 交付原型 as a todo for tomorrow 15:00', async () => {
    const h = await hud()
    await h.type('明天下午3点 交付原型')
    await h.settle()
    expect(h.todos()).toEqual([expect.objectContaining({ title: '交付原型', dueDate: '2026-12-15', dueTime: '15:00' })])
    expect(h.state.speech.text).toBe('✅ 狗头军师已记下待办：交付原型 (15:00)')
  })

  it('answers a salary question, or says how to set it up when the settings are not valid', async () => {
    const h = await hud({ now: at(18, 0) })
    await h.type('今天赚了多少')
    expect(h.state.speech.text).toMatch(/^💰 你今天已累计进账 ¥\d+\.\d{2}，目前正以 \+¥\d+\.\d{4}\/秒 稳步增收哦！$/)
    const bad = await hud({ initial: { 'ruvo.settings': settings({ monthlySalary: 0 }) } })
    await bad.type('今天赚了多少')
    expect(bad.state.speech.text).toContain('还没设置月薪')
  })

  it('without a model says how to set one up; a locked keyring says so instead', async () => {
    const h = await hud()
    await h.type('今年的年终奖大概会在什么时候发下来呢我好期待啊真的太期待了哈哈')
    expect(h.state.speech.text).toBe('柴柴收到：“今年的年终奖大概会在什么时候发下来呢我好期待啊真的太期待了哈哈”。在控制中心配置大模型 API Key 后即可畅聊，点下方也可一键存入待办～')
    const locked = await hud({ secret: () => { throw new HostError('读取凭据失败: 密钥环已锁定', 'get_secret') } })
    await locked.type('你好')
    expect(locked.state.speech).toMatchObject({ text: '无法读取系统凭据库：读取凭据失败: 密钥环已锁定', warn: true })
    expect(locked.gateway.streams).toHaveLength(0)
  })

  it('streams a reply into one growing bubble without placing the window per piece', async () => {
    const h = await hud(withKey)
    await h.type('你好')
    expect(h.state.speech.text).toBe('💭 思考中...')
    const s = h.gateway.streams[0]
    expect(s.args).toMatchObject({ apiKey: 'sk-test', model: DEFAULT_SETTINGS.llm.model })
    expect(s.args.prompt).toBe(`你是用户的桌面职场 AI狗头军师（柴柴）。${'如果用户这句话本质上是要记录一项工作任务/提醒/待办（而非单纯闲聊），请务必在回答最开头输出 `[TODO: 简洁待办内容]`，再紧跟一句简短确认；如果是纯闲聊或提问，则不要输出 `[TODO:...]`，直接用2句话以内回复。'}\n用户输入：你好`)
    const shows = h.named('show_pet_hud').length
    s.delta('你好呀')
    await h.settle()
    h.measured.px = 160
    s.delta('，今天也要开心！')
    await h.settle()
    expect(h.state.speech.text).toBe('你好呀，今天也要开心！')
    expect(h.named('show_pet_hud')).toHaveLength(shows)
    expect(h.named('sync_pet_hud_position').at(-1)?.args).toEqual({ width: 276, height: 174 })
    s.resolve('你好呀，今天也要开心！')
    await h.settle()
    expect(h.state.speech.text).toBe('你好呀，今天也要开心！')
    expect(h.state.speech.action?.label).toBe('+ 存入待办')
  })

  it('a new line cancels the reply still streaming: the old one never reaches the bubble', async () => {
    const h = await hud(withKey)
    await h.type('你好')
    const first = h.gateway.streams[0]
    first.delta('第一句')
    await h.settle()
    await h.type('谢谢')
    expect(h.gateway.cancels).toEqual([first.args.requestId])
    const second = h.gateway.streams[1]
    first.delta('迟到的')
    second.delta('不客气')
    await h.settle()
    expect(h.state.speech.text).toBe('不客气')
    second.resolve('不客气')
    await h.settle()
    expect(h.state.speech.text).toBe('不客气')
  })

  it('a tagged reply in auto mode files its todo; an empty tag files nothing', async () => {
    const h = await hud(withKey)
    await h.type('帮我分析一下，周五交方案')
    h.gateway.streams[0].delta('[TODO: 周五交方案] 好的，记下啦')
    await h.settle()
    expect(h.state.speech.text).toBe('好的，记下啦')
    h.gateway.streams[0].resolve('[TODO: 周五交方案] 好的，记下啦')
    await h.settle()
    expect(h.todos().map((t: { title: string }) => t.title)).toEqual(['周五交方案'])
    expect(h.state.speech.text).toBe('✅ 狗头军师已记下待办：周五交方案\n好的，记下啦')

    await h.type('你好')
    h.gateway.streams[1].resolve('[TODO: ] 你好呀')
    await h.settle()
    expect(h.todos()).toHaveLength(1)
    expect(h.state.speech.text).toBe('你好呀')
  })

  it('a failed call warns with the store action; "+ 存入待办" files one todo however often it is clicked', async () => {
    const h = await hud(withKey)
    await h.type('你好')
    h.gateway.streams[0].reject('服务返回 401 Unauthorized: bad key')
    await h.settle()
    expect(h.state.speech).toMatchObject({ text: '抱歉，大模型接口返回异常：服务返回 401 Unauthorized: bad key', warn: true })
    const action = h.state.speech.action!
    await Promise.all([action.run(), action.run()])
    await action.run()
    await h.settle()
    expect(h.todos().map((t: { title: string }) => t.title)).toEqual(['你好'])
    expect(h.state.speech.text).toBe('✅ 已补录为待办：你好')
  })

  it('an empty reply says the skin received it', async () => {
    const h = await hud(withKey)
    h.state.mode = 'chat'
    await h.type('随便聊聊今天的事情吧，感觉过得挺快的，一转眼又到晚上了呀')
    h.gateway.streams[0].resolve('')
    await h.settle()
    expect(h.state.speech.text).toBe('柴柴收到啦～')
    expect(String(h.gateway.streams[0].args.prompt)).toContain('请用符合人设的亲切、幽默、可爱的语气简短回答（2句话以内）。')
  })
})
