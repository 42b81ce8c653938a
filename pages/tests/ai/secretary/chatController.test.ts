import { describe, expect, it } from 'vitest'
import { FakeHost, installFakeStore } from '../../../src/host/testing'
import { HostError } from '../../../src/host'
import { LocalStoreClient } from '../../../src/store/localStore'
import { createChat } from '../../../src/ai/secretary/chatController'
import { deleteSession, readSession, replaceChatSessions } from '../../../src/ai/secretary/sessionStore'
import { NOT_CONFIGURED_REPLY, type ChatMessage } from '../../../src/ai/secretary/model'
import { DEFAULT_SETTINGS } from '../../../src/settings/settingsDefaults'
import { installFakeGateway } from '../fakeGateway'

const tick = () => new Promise((r) => setTimeout(r, 0))
async function until(check: () => boolean) {
  for (let i = 0; i < 200 && !check(); i++) await tick()
  if (!check()) throw new Error('condition never held')
}

async function setup(key: string | Error = 'sk-test', sessions?: Parameters<typeof replaceChatSessions>[0]) {
  const host = new FakeHost()
  installFakeStore(host)
  const gateway = installFakeGateway(host)
  host.handle('get_secret', () => {
    if (key instanceof Error) throw new HostError(key.message, 'get_secret')
    return key
  })
  const client = host.client('control-center')
  const store = new LocalStoreClient(client)
  await store.init()
  if (sessions) await replaceChatSessions(sessions, store)
  const said: string[] = []
  const settings = { ...DEFAULT_SETTINGS, petName: '旺财', llm: { ...DEFAULT_SETTINGS.llm, baseUrl: 'http://127.0.0.1:9', model: 'm' } }
  const chat = createChat({
    host: client,
    store,
    settings: () => settings,
    alert: (t) => said.push(`alert:${t}`),
    confirm: (t) => (said.push(`confirm:${t}`), true),
    notice: (t) => said.push(`notice:${t}`),
  })
  await chat.open()
  return { host, store, gateway, chat, said }
}

const texts = (messages: ChatMessage[]) => messages.map((m) => `${m.role}:${String(m.content)}`)
const msgs = (n: number): ChatMessage[] => Array.from({ length: n }, (_, i) => ({ id: `m${i}`, role: i % 2 ? 'assistant' : 'user', content: `旧${i}`, timestamp: 1 }))

describe('sending', () => {
  it('streams a reply into the placeholder and stores question and answer, never the placeholder', async () => {
    const { chat, gateway, store } = await setup()
    const sending = chat.send('  帮我算算年假  ')
    await until(() => gateway.streams.length === 1)
    const prompt = String(gateway.streams[0].args.prompt)
    expect(prompt).toContain('主人: 帮我算算年假\n\n旺财: 思考中...\n\n主人当前输入: 帮我算算年假')
    expect(chat.pending.value?.text).toBe('思考中...')
    expect(chat.busy.value).toBe(true)
    const stored = await readSession(chat.selectedId.value, store)
    expect(texts(stored!.messages).at(-1)).toBe('user:帮我算算年假')
    gateway.streams[0].delta('五')
    gateway.streams[0].resolve('五天')
    await sending
    expect(chat.pending.value).toBeNull()
    expect(texts(chat.messages.value).slice(-2)).toEqual(['user:帮我算算年假', 'assistant:五天'])
    expect(texts((await readSession(chat.selectedId.value, store))!.messages)).not.toContain('assistant:思考中...')
  })

  it.each([
    ['no key', '', NOT_CONFIGURED_REPLY],
    ['locked keyring', new Error('Cannot unlock collection'), '无法读取系统凭据库：Cannot unlock collection'],
  ])('with %s answers without the model', async (_n, key, text) => {
    const { chat, gateway } = await setup(key)
    await chat.send('你好')
    expect(gateway.streams).toHaveLength(0)
    expect(texts(chat.messages.value).at(-1)).toBe(`assistant:${text}`)
  })

  it('stores the failure text, ignores blank input and a second send while busy', async () => {
    const { chat, gateway } = await setup()
    await chat.send('   ')
    const first = chat.send('一')
    const second = chat.send('二')
    await until(() => gateway.streams.length === 1)
    gateway.streams[0].reject('HTTP 500: 服务器错误')
    await Promise.all([first, second])
    expect(texts(chat.messages.value).slice(-2)).toEqual(['user:一', 'assistant:抱歉，调用返回异常: HTTP 500: 服务器错误'])
    expect(gateway.streams).toHaveLength(1)
  })

  it('a reply whose session is deleted meanwhile is cancelled and writes nothing', async () => {
    const { chat, gateway, store, host } = await setup('sk', [
      { id: 'a', title: 'a', createdAt: 1, updatedAt: 1, totalTurns: 1, messages: [] },
      { id: 'b', title: 'b', createdAt: 1, updatedAt: 1, totalTurns: 1, messages: [] },
    ])
    await chat.refresh()
    const sending = chat.send('问')
    await until(() => gateway.streams.length === 1)
    const other = new LocalStoreClient(host.client('pet'))
    await other.init()
    await deleteSession('a', other)
    await sending
    expect(gateway.cancels).toEqual([gateway.streams[0].args.requestId])
    expect(await readSession('a', store)).toBeNull()
    expect(chat.selectedId.value).toBe('b')
    expect(chat.messages.value).toEqual([])
  })

  it('a reply goes to its own session after a switch', async () => {
    const { chat, gateway, store } = await setup('sk', [
      { id: 'a', title: 'a', createdAt: 1, updatedAt: 1, totalTurns: 1, messages: [] },
      { id: 'b', title: 'b', createdAt: 1, updatedAt: 1, totalTurns: 1, messages: [] },
    ])
    const sending = chat.send('问')
    await until(() => gateway.streams.length === 1)
    await chat.select('b')
    gateway.streams[0].resolve('答')
    await sending
    expect(texts((await readSession('a', store))!.messages)).toEqual(['user:问', 'assistant:答'])
    expect(chat.messages.value).toEqual([])
  })
})

describe('compressing', () => {
  const seven = [{ id: 's', title: 's', createdAt: 1, updatedAt: 1, totalTurns: 2, messages: msgs(7) }]

  it('cuts only what it started with: a question and reply sent meanwhile stay, texts unmixed', async () => {
    const { chat, gateway, store } = await setup('sk', seven)
    const compressing = chat.compress()
    await until(() => gateway.streams.length === 1)
    const sending = chat.send('新问题')
    await until(() => gateway.streams.length === 2)
    expect(String(gateway.streams[0].args.prompt)).not.toContain('新问题')
    gateway.streams[0].delta('摘要')
    gateway.streams[1].delta('回答')
    gateway.streams[0].resolve('摘要')
    await compressing
    gateway.streams[1].resolve('回答')
    await sending
    const stored = (await readSession('s', store))!
    expect(stored.summary).toBe('【往期对话核心浓缩】: 摘要')
    expect(texts(stored.messages)).toEqual(['assistant:旧3', 'user:旧4', 'assistant:旧5', 'user:旧6', 'user:新问题', 'assistant:回答'])
    expect(stored.totalTurns).toBe(3)
  })

  it.each([
    ['fails', (s: { reject(e: string): void }) => s.reject('HTTP 502'), '压缩失败：HTTP 502（对话未改动）'],
    ['comes back empty', (s: { resolve(v: string): void }) => s.resolve('  '), '压缩失败：模型未返回内容（对话未改动）'],
  ])('changes nothing when the model %s, then offers the local summary', async (_n, end, text) => {
    const { chat, gateway, store, said } = await setup('sk', seven)
    const compressing = chat.compress()
    await until(() => gateway.streams.length === 1)
    end(gateway.streams[0] as never)
    await compressing
    expect(chat.compressError.value).toBe(text)
    expect((await readSession('s', store))!.messages).toHaveLength(7)
    expect(said.filter((s) => s.startsWith('notice'))).toEqual([])
    await chat.compressLocally()
    expect((await readSession('s', store))!.summary).toBe('【往期对话核心浓缩】: 前序沟通了打工人重要诉求，重点包含：旧2；旧4；旧6')
  })

  it('alerts for a short session that holds a summary', async () => {
    const { chat, gateway, said } = await setup('sk', [{ id: 's', title: 's', createdAt: 1, updatedAt: 1, totalTurns: 2, summary: '旧', messages: msgs(4) }])
    await chat.compress()
    expect(said).toEqual(['alert:当前会话消息较少，无需压缩上下文'])
    expect(gateway.streams).toHaveLength(0)
  })
})

describe('memory', () => {
  it('refuses blank and over-long entries and a full bank, keeps the rest', async () => {
    const { chat } = await setup()
    expect(await chat.addMemory('taboo', '  ')).toBe('记忆内容不能为空')
    expect(await chat.addMemory('taboo', '字'.repeat(501))).toMatch(/最多 500 字/)
    for (let i = 0; i < 6; i++) expect(await chat.addMemory('taboo', `${i}`.repeat(480))).toBeNull()
    expect(await chat.addMemory('taboo', '再来一条'.repeat(25))).toBe('记忆库已满')
    expect(chat.memory.value).toHaveLength(6)
  })
})
