// @vitest-environment happy-dom
// The model card: presets, the key in the keyring (a locked one included), the model list and
// the test call, against a fake host.
import { describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { HostError } from '../../src/host'
import { LocalStoreClient } from '../../src/store/localStore'
import { update } from '../../src/store/sharedRecord'
import { SettingsEditor } from '../../src/control-center/settingsEditor'
import { SHELL_CONTEXT } from '../../src/control-center/shell/shellContext'
import { createLlmSettingsCard, TEST_INPUT, Texts } from '../../src/ai/gateway/llmSettingsCard'
import { LLM_KEY_FLAG, llmConfigured, readApiKey } from '../../src/ai/gateway/llmConfig'
import LlmSettingsCard from '../../src/ai/gateway/LlmSettingsCard.vue'
import { installFakeGateway } from './fakeGateway'

/** A keyring the fake host keeps; `locked` makes reads fail as a locked GNOME keyring does. */
function fakeKeyring(host: FakeHost, initial: Record<string, string> = {}) {
  const ring = { entries: new Map(Object.entries(initial)), locked: false, refuseWrites: false, calls: [] as string[] }
  host
    .handle('get_secret', (a) => {
      ring.calls.push(`get ${a.key}`)
      if (ring.locked) throw new HostError('读取系统凭据库失败: 密钥环已锁定', 'get_secret')
      return ring.entries.get(String(a.key)) ?? null
    })
    .handle('save_secret', (a) => {
      ring.calls.push(`save ${a.key}`)
      if (ring.refuseWrites) throw new HostError('写入系统凭据库失败', 'save_secret')
      ring.entries.set(String(a.key), String(a.value))
      return null
    })
    .handle('remove_secret', (a) => {
      ring.calls.push(`remove ${a.key}`)
      ring.entries.delete(String(a.key))
      return null
    })
  return ring
}

async function setup(options: { stored?: Record<string, string>; secrets?: Record<string, string>; llm?: object } = {}) {
  const host = new FakeHost()
  const backend = installFakeStore(host, {
    'ruvo.settings': JSON.stringify({ llm: options.llm ?? { provider: 'custom', baseUrl: 'http://127.0.0.1:9', model: 'm' } }),
    ...options.stored,
  })
  const ring = fakeKeyring(host, options.secrets)
  const gateway = installFakeGateway(host)
  const client = host.client('settings')
  const store = new LocalStoreClient(client)
  await store.init()
  const editor = new SettingsEditor(store, client, update)
  const card = createLlmSettingsCard({ host: client, store, editor })
  const savedLlm = async () => {
    await editor.flush()
    return JSON.parse(backend.entries.get('ruvo.settings')!).llm
  }
  return { host, backend, ring, gateway, client, store, editor, card, savedLlm }
}

describe('LLM settings card', () => {
  it('loads the saved key only while the flag says there is one, and clears a stale one otherwise', async () => {
    const withFlag = await setup({ stored: { [LLM_KEY_FLAG]: '1' }, secrets: { llm_api_key: 'sk-saved' } })
    await withFlag.card.loadKey()
    expect(withFlag.card.state.key).toBe('sk-saved')

    const withoutFlag = await setup({ secrets: { llm_api_key: 'sk-stale' } })
    await withoutFlag.card.loadKey()
    expect(withoutFlag.card.state.key).toBe('')
    expect(withoutFlag.ring.entries.has('llm_api_key')).toBe(false)
  })

  it('a locked keyring shows the read error, and saving then leaves the saved key alone', async () => {
    const s = await setup({ stored: { [LLM_KEY_FLAG]: '1' }, secrets: { llm_api_key: 'sk-precious' } })
    s.ring.locked = true
    await s.card.loadKey()
    expect(s.card.state.key).toBe('')
    expect(s.card.state.keyError).toBe('读取已保存的 API Key 失败: 读取系统凭据库失败: 密钥环已锁定')
    await s.card.save()
    expect(s.ring.entries.get('llm_api_key')).toBe('sk-precious')
    expect(s.ring.calls).not.toContain('remove llm_api_key')
    expect(s.backend.entries.get(LLM_KEY_FLAG)).toBe('1')
    expect(s.card.state.notice).toEqual({ text: Texts.savedKeyKept, failed: false })
  })

  it('saves a typed key trimmed, sets the flag; a cleared key removes both', async () => {
    const s = await setup()
    await s.card.loadKey()
    s.card.typeKey('  sk-new  ')
    await s.card.save()
    expect(s.ring.entries.get('llm_api_key')).toBe('sk-new')
    expect(s.backend.entries.get(LLM_KEY_FLAG)).toBe('1')
    expect(s.card.state.notice?.text).toBe('API 配置与系统安全凭据已成功保存！')

    s.card.typeKey('')
    await s.card.save()
    expect(s.ring.entries.has('llm_api_key')).toBe(false)
    expect(s.backend.entries.has(LLM_KEY_FLAG)).toBe(false)
    expect(s.card.state.notice?.text).toBe('大模型端点配置已保存（API Key 已清空）！')

    s.ring.refuseWrites = true
    s.card.typeKey('sk-x')
    await s.card.save()
    expect(s.card.state.notice).toEqual({ text: '保存凭据失败: 写入系统凭据库失败', failed: true })
    expect(s.backend.entries.has(LLM_KEY_FLAG)).toBe(false)
  })

  it('a provider fills address and model; "custom" and the chips leave the rest alone', async () => {
    const s = await setup()
    s.card.setProvider('moonshot')
    expect(await s.savedLlm()).toEqual({ provider: 'moonshot', baseUrl: 'https://api.moonshot.cn/v1', model: 'moonshot-v1-8k' })
    s.card.setProvider('ollama')
    expect(await s.savedLlm()).toMatchObject({ baseUrl: 'http://127.0.0.1:11434/v1', model: 'qwen2.5:7b' })
    s.card.setProvider('custom')
    s.card.setModel('gemini-1.5-pro')
    expect(await s.savedLlm()).toEqual({ provider: 'custom', baseUrl: 'http://127.0.0.1:11434/v1', model: 'gemini-1.5-pro' })
  })

  it('the model list: needs an address, sends the key or null, picks the first model when the current one is missing', async () => {
    const s = await setup({ llm: { provider: 'custom', baseUrl: ' ', model: 'm' } })
    await s.card.fetchModels()
    expect(s.card.state.notice).toEqual({ text: '请先输入接口地址 (Base URL)', failed: true })
    expect(s.gateway.models).toHaveLength(0)

    s.card.setBaseUrl('http://127.0.0.1:9/v1')
    s.gateway.answerModels(() => ['a-model', 'b-model'])
    await s.card.fetchModels()
    expect(s.gateway.models[0].args).toEqual({ baseUrl: 'http://127.0.0.1:9/v1', apiKey: null })
    expect(s.card.state.models).toEqual(['a-model', 'b-model'])
    expect((await s.savedLlm()).model).toBe('a-model')
    expect(s.card.state.notice?.text).toBe('成功从网关探测到 2 个可用模型！已自动加载到下拉列表并保存配置')

    s.card.typeKey('sk-k')
    s.card.setModel('b-model')
    await s.card.fetchModels()
    expect(s.gateway.models[1].args.apiKey).toBe('sk-k')
    expect((await s.savedLlm()).model).toBe('b-model')

    s.gateway.answerModels(() => {
      throw new HostError('服务返回 401 Unauthorized: nope', 'fetch_models')
    })
    await s.card.fetchModels()
    expect(s.card.state.notice?.text).toBe(
      '拉取可用模型失败: 服务返回 401 Unauthorized: nope\n\n提示：若您使用的是本地中转或 Ollama，请确保代理服务已启动并在支持 /v1/models 路由。',
    )
  })

  it('the test call shows the growing reply and explains a wrong model name', async () => {
    const s = await setup()
    const running = s.card.test()
    await flushPromises()
    const [stream] = s.gateway.streams
    // The secretary's prompt, built for the fixed test line.
    expect(String(stream.args.prompt)).toContain(TEST_INPUT)
    expect(String(stream.args.prompt).length).toBeGreaterThan(TEST_INPUT.length)
    stream.delta('你好，')
    expect(s.card.state.testText).toBe('你好，')
    stream.delta('打工人！')
    stream.resolve('你好，打工人！')
    await running
    expect(s.card.state.testText).toBe('你好，打工人！')
    expect(s.card.testLooksFailed()).toBe(false)

    const wrongModel = s.card.test()
    await flushPromises()
    s.gateway.streams[1].reject('服务返回 400 Bad Request: {"error":{"code":"model_not_found"}}')
    await wrongModel
    expect(s.card.state.testText).toBe(Texts.modelMissing('m'))
    expect(s.card.testLooksFailed()).toBe(true)

    const other = s.card.test()
    await flushPromises()
    s.gateway.streams[2].reject('请求失败: 连接被拒绝（127.0.0.1:9 上没有服务在监听）')
    await other
    expect(s.card.state.testText).toBe('调用失败: 请求失败: 连接被拒绝（127.0.0.1:9 上没有服务在监听）')
  })

  it('renders in the settings page with the key hidden and the keyring wording', async () => {
    const s = await setup({ stored: { [LLM_KEY_FLAG]: '1' }, secrets: { llm_api_key: 'sk-shown' } })
    const ctx = { host: s.client, store: s.store, editor: s.editor, openTab() {}, setSubPage() {}, fullReload: async () => {} }
    const wrapper = mount(LlmSettingsCard, { global: { provide: { [SHELL_CONTEXT as symbol]: ctx } } })
    await flushPromises()
    expect(wrapper.text()).toContain('大模型 API 配置（凭据安全托管在系统密钥环）')
    const key = wrapper.find('[data-testid=llm-key] input')
    expect(key.attributes('type')).toBe('password')
    expect((key.element as HTMLInputElement).value).toBe('sk-shown')
    await wrapper.find('[data-testid=llm-base-url] input').setValue('http://127.0.0.1:8/v1')
    expect((await s.savedLlm()).baseUrl).toBe('http://127.0.0.1:8/v1')
    wrapper.unmount()
  })
})

describe('llmConfigured and the key', () => {
  it.each([
    ['deepseek', 'sk-1', true],
    ['deepseek', '   ', false],
    ['deepseek', null, false],
    ['ollama', '', true],
    ['custom', '', false],
  ])('%s with key %j: %s', (provider, key, expected) => {
    expect(llmConfigured({ provider }, key)).toBe(expected)
  })

  it('reads no key as empty, and an unreadable keyring as an error', async () => {
    const host = new FakeHost()
    const ring = fakeKeyring(host)
    const client = host.client('pet-hud')
    expect(await readApiKey(client)).toBe('')
    ring.locked = true
    await expect(readApiKey(client)).rejects.toThrow('读取系统凭据库失败: 密钥环已锁定')
  })
})
