// Where the model service is configured: the `llm` part of the settings record, the key in the
// system keyring, and the flag that says a key was saved.
import type { HostClient } from '../../host'
import type { AppSettings } from '../../settings/settings'

/** The keyring entry of the API key. */
export const LLM_KEY_SECRET = 'llm_api_key'
/** "1" while the user has a saved key; absent otherwise. */
export const LLM_KEY_FLAG = 'ruvo.user_saved_llm_key_v3'

export type LlmSettings = AppSettings['llm']

export interface ProviderPreset {
  value: string
  label: string
  /** Filled into the address and model fields; `null` for "custom", which leaves them as they are. */
  fill: { baseUrl: string; model: string } | null
}

export const PROVIDERS: ProviderPreset[] = [
  { value: 'deepseek', label: 'DeepSeek (深度求索 - 推荐性价比最高)', fill: { baseUrl: 'https://api.deepseek.com', model: 'deepseek-chat' } },
  { value: 'moonshot', label: '月之暗面 Kimi (Moonshot AI)', fill: { baseUrl: 'https://api.moonshot.cn/v1', model: 'moonshot-v1-8k' } },
  { value: 'qwen', label: '阿里通义千问 (DashScope)', fill: { baseUrl: 'https://dashscope.aliyuncs.com/compatible-mode/v1', model: 'qwen-turbo' } },
  { value: 'openai', label: 'OpenAI (GPT-4o / GPT-4o-mini)', fill: { baseUrl: 'https://api.openai.com/v1', model: 'gpt-4o-mini' } },
  { value: 'ollama', label: '本地 Ollama (完全本地隐私)', fill: { baseUrl: 'http://127.0.0.1:11434/v1', model: 'qwen2.5:7b' } },
  { value: 'custom', label: '自定义 OpenAI 兼容接口', fill: null },
]

export const MODEL_CHIPS = ['deepseek-chat', 'gemini-1.5-flash', 'gemini-1.5-pro', 'gpt-4o-mini', 'qwen-plus']

/** Whether a model can be asked at all: a key, or a local server that needs none. */
export function llmConfigured(llm: Pick<LlmSettings, 'provider'>, apiKey: string | null | undefined): boolean {
  return (apiKey ?? '').trim() !== '' || llm.provider === 'ollama'
}

/**
 * The saved key, '' when none is saved. A keyring that cannot be read (locked, gone) rejects
 * with the host's text: that is not the same as having no key.
 */
export async function readApiKey(host: HostClient): Promise<string> {
  const value = await host.invoke<string | null>('get_secret', { key: LLM_KEY_SECRET })
  return typeof value === 'string' ? value : ''
}
