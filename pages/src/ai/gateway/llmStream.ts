// The pages' side of a streaming model call: a request id of our own, the window's delta
// events filtered by it, and the listener removed when the call settles.
import type { HostClient } from '../../host'

export const LLM_DELTA = 'ruvo:llm-delta'
export const LLM_CANCELLED = '__LLM_CANCELLED__'

export interface LlmStreamRequest {
  baseUrl: string
  apiKey: string
  model: string
  prompt: string
  /** Each piece of text as it arrives, with everything so far. */
  onDelta?: (text: string, soFar: string) => void
}

export interface LlmStream {
  readonly requestId: string
  /** The whole reply, or the host's error text ("__LLM_CANCELLED__" after `cancel`). */
  readonly result: Promise<string>
  /** Stops the call; the host answers it with "__LLM_CANCELLED__". */
  cancel(): void
}

let counter = 0

function randomPart(): string {
  const bytes = new Uint8Array(6)
  globalThis.crypto.getRandomValues(bytes)
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')
}

/** 1 to 64 of [A-Za-z0-9_-], unique among this window's calls, also across a reload. */
export function newRequestId(): string {
  counter += 1
  return `llm-${counter.toString(36)}-${randomPart()}`
}

export function startLlmStream(host: HostClient, request: LlmStreamRequest): LlmStream {
  const requestId = newRequestId()
  let soFar = ''
  let settled = false
  // Listen first: a delta sent before the listener exists would be lost.
  const unlisten = host.listen<{ requestId?: unknown; text?: unknown }>(LLM_DELTA, (payload) => {
    if (settled || payload?.requestId !== requestId || typeof payload.text !== 'string' || payload.text === '') return
    soFar += payload.text
    request.onDelta?.(payload.text, soFar)
  })
  const result = host
    .invoke<string>('llm_stream', {
      requestId,
      baseUrl: request.baseUrl,
      apiKey: request.apiKey,
      model: request.model,
      prompt: request.prompt,
    })
    .finally(() => {
      settled = true
      unlisten()
    })
  return {
    requestId,
    result: result.then((value) => (typeof value === 'string' ? value : '')),
    cancel() {
      if (settled) return
      host.invoke('llm_cancel', { requestId }).catch(() => {})
    },
  }
}
