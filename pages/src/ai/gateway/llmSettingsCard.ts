// What the model card does, apart from drawing it: provider presets, the key in the keyring,
// the model list and the test call. Kept free of the component so it can be tested directly.
import { reactive } from 'vue'
import type { HostClient } from '../../host'
import type { LocalStoreClient } from '../../store/localStore'
import type { SettingsEditor } from '../../control-center/settingsEditor'
import { LLM_KEY_FLAG, LLM_KEY_SECRET, PROVIDERS, readApiKey } from './llmConfig'
import { startLlmStream } from './llmStream'
import { buildSecretaryPrompt } from '../secretary/prompt'
import { loadMemory } from '../secretary/memory'

/** The line the test button asks the secretary, through the secretary's own prompt. */
export const TEST_INPUT = '你好！请用一两句话向砚川工伴的主人问好并鼓励他开心工作！'

export const Texts = {
  needBaseUrl: '请先输入接口地址 (Base URL)',
  modelsFound: (n: number) => `成功从网关探测到 ${n} 个可用模型！已自动加载到下拉列表并保存配置`,
  modelsEmpty: '端点响应成功，但未解析到可用模型列表，请手动输入模型名称。',
  modelsFailed: (error: string) =>
    `拉取可用模型失败: ${error}\n\n提示：若您使用的是本地中转或 Ollama，请确保代理服务已启动并在支持 /v1/models 路由。`,
  saved: 'API 配置与系统安全凭据已成功保存！',
  saveFailed: (error: string) => `保存凭据失败: ${error}`,
  savedKeyCleared: '大模型端点配置已保存（API Key 已清空）！',
  savedKeyKept: '大模型端点配置已保存。已保存的 API Key 未能读取，已原样保留，未作改动。',
  keyReadFailed: (error: string) => `读取已保存的 API Key 失败: ${error}`,
  modelMissing: (model: string) =>
    `❌ 调用失败: 模型 [${model}] 不存在。\n\n💡 解决方案：您的本地中转接口已连通，但填写的模型名错误。请点击上方【🔍 自动拉取端点可用模型】选择实际支持的模型名称（如 gemini-1.5-flash / gemini-1.5-pro 等）。`,
  testFailed: (error: string) => `调用失败: ${error}`,
} as const

export interface CardNotice {
  text: string
  failed: boolean
}

const message = (error: unknown) => (error instanceof Error ? error.message : String(error))

export function createLlmSettingsCard(deps: { host: HostClient; store: LocalStoreClient; editor: SettingsEditor }) {
  const { host, store, editor } = deps
  const state = reactive({
    key: '',
    /** The user typed in the key field since it was loaded or saved. */
    keyTouched: false,
    keyLoading: false,
    /** Why the saved key could not be shown; a save then leaves the keyring alone. */
    keyError: null as string | null,
    models: [] as string[],
    fetching: false,
    saving: false,
    testing: false,
    testText: '',
    testShown: false,
    notice: null as CardNotice | null,
  })
  const llm = () => editor.settings.llm
  const say = (text: string, failed = false) => (state.notice = { text, failed })

  /** At start: the saved key when the flag says there is one; otherwise no stale key survives. */
  async function loadKey(): Promise<void> {
    state.keyLoading = true
    try {
      if (store.get(LLM_KEY_FLAG) === '1') {
        try {
          state.key = await readApiKey(host)
          state.keyError = null
        } catch (error) {
          state.key = ''
          state.keyError = Texts.keyReadFailed(message(error))
        }
      } else {
        state.key = ''
        await host.invoke('remove_secret', { key: LLM_KEY_SECRET }).catch(() => {})
      }
      state.keyTouched = false
    } finally {
      state.keyLoading = false
    }
  }

  function typeKey(value: string) {
    state.key = value
    state.keyTouched = true
  }

  function setProvider(value: string) {
    const preset = PROVIDERS.find((p) => p.value === value)
    editor.edit((s) => {
      s.llm.provider = value
      if (preset?.fill) {
        s.llm.baseUrl = preset.fill.baseUrl
        s.llm.model = preset.fill.model
      }
    })
    if (preset?.fill) state.models = []
  }
  const setBaseUrl = (value: string) => editor.edit((s) => void (s.llm.baseUrl = value))
  const setModel = (value: string) => editor.edit((s) => void (s.llm.model = value))

  async function fetchModels(): Promise<void> {
    if (state.fetching) return
    if (llm().baseUrl.trim() === '') return void say(Texts.needBaseUrl, true)
    state.fetching = true
    try {
      const list = await host.invoke<string[]>('fetch_models', {
        baseUrl: llm().baseUrl,
        apiKey: state.key === '' ? null : state.key,
      })
      if (!Array.isArray(list) || list.length === 0) return void say(Texts.modelsEmpty, true)
      state.models = list
      if (!list.includes(llm().model)) setModel(list[0])
      await editor.flush()
      say(Texts.modelsFound(list.length))
    } catch (error) {
      say(Texts.modelsFailed(message(error)), true)
    } finally {
      state.fetching = false
    }
  }

  async function save(): Promise<void> {
    if (state.saving) return
    state.saving = true
    try {
      await editor.flush()
      const key = state.key.trim()
      if (key !== '') {
        try {
          await host.invoke('save_secret', { key: LLM_KEY_SECRET, value: key })
        } catch (error) {
          return void say(Texts.saveFailed(message(error)), true)
        }
        await store.set(LLM_KEY_FLAG, '1')
        state.key = key
        state.keyTouched = false
        state.keyError = null
        return void say(Texts.saved)
      }
      // An empty field the user never touched says nothing about the saved key: above all
      // when the keyring could not be read, clearing it here would lose the key.
      if (!state.keyTouched && state.keyError !== null) return void say(Texts.savedKeyKept)
      await store.remove(LLM_KEY_FLAG)
      if (state.keyTouched) await host.invoke('remove_secret', { key: LLM_KEY_SECRET }).catch(() => {})
      state.keyTouched = false
      say(Texts.savedKeyCleared)
    } catch (error) {
      say(Texts.saveFailed(message(error)), true)
    } finally {
      state.saving = false
    }
  }

  /** The secretary's prompt for the fixed test line, with the memory bank and the pet's name. */
  const testPrompt = () => buildSecretaryPrompt(TEST_INPUT, null, loadMemory(store).entries, editor.settings.petName)

  async function test(prompt: string = testPrompt()): Promise<void> {
    if (state.testing) return
    state.testing = true
    state.testShown = true
    state.testText = ''
    const model = llm().model
    try {
      const stream = startLlmStream(host, {
        baseUrl: llm().baseUrl.trim(),
        apiKey: state.key,
        model: model.trim(),
        prompt,
        onDelta: (_piece, soFar) => (state.testText = soFar),
      })
      const reply = await stream.result
      if (state.testText === '') state.testText = reply
    } catch (error) {
      const text = message(error)
      state.testText = text.includes('model not exist') || text.includes('model_not_found') ? Texts.modelMissing(model) : Texts.testFailed(text)
    } finally {
      state.testing = false
    }
  }

  /** The test box is drawn as an error when its text says so. */
  const testLooksFailed = () => state.testText.includes('失败') || state.testText.includes('404')

  return { state, loadKey, typeKey, setProvider, setBaseUrl, setModel, fetchModels, save, test, testLooksFailed }
}

export type LlmSettingsCard = ReturnType<typeof createLlmSettingsCard>
