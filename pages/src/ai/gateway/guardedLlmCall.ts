// The documents workspace's model call: idle and total time limits, partial text accepted when
// enough has arrived, one stop button for the whole workspace, and a newer call superseding an
// older one. Whatever ends a call also ends its request in the host.
import type { HostClient } from '../../host'
import { readApiKey, type LlmSettings } from './llmConfig'
import { LLM_CANCELLED, startLlmStream, type LlmStream } from './llmStream'

export const NOT_CONFIGURED = '尚未配置大模型 API 地址或模型名称，请前往「系统设置」检查'
export const idleTimeoutText = (seconds: number) => `模型超过 ${seconds} 秒无响应，已自动中止，请检查模型服务或精简上传内容`
export const totalTimeoutText = (seconds: number) => `请求超过 ${seconds} 秒未完成，已自动中止`

/** Below this many characters (trimmed) a timed-out reply counts as nothing. */
export const MIN_PARTIAL_CHARS = 24
export const PROGRESS_INTERVAL_MS = 250

export interface GuardedOptions {
  prompt: string
  idleTimeoutMs?: number
  totalTimeoutMs?: number
  /** At most once per 250 ms, with the length and the text so far. */
  onProgress?: (length: number, text: string) => void
}

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
  /** A monotonic clock in ms, for spacing progress calls. */
  now(): number
}

const realTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
  now: () => performance.now(),
}

export interface GuardedDeps {
  host: HostClient
  /** The `llm` part of the current settings. */
  settings: () => Pick<LlmSettings, 'baseUrl' | 'model'>
  /** The current API key; by default read from the keyring at each call. */
  apiKey?: () => Promise<string>
  timers?: Timers
}

export interface GuardedLlm {
  call(options: GuardedOptions): Promise<string>
  /** The workspace's stop button: fails the pending call with "__LLM_CANCELLED__". */
  cancel(): void
}

const countChars = (text: string) => [...text.trim()].length

export function createGuardedLlm(deps: GuardedDeps): GuardedLlm {
  const timers = deps.timers ?? realTimers
  const apiKey = deps.apiKey ?? (() => readApiKey(deps.host))
  let generation = 0
  let stopPending: (() => void) | null = null

  function call(options: GuardedOptions): Promise<string> {
    const { baseUrl, model } = deps.settings()
    if (baseUrl.trim() === '' || model.trim() === '') return Promise.reject(new Error(NOT_CONFIGURED))
    // A newer call supersedes the one before it, which ends as cancelled.
    stopPending?.()
    const mine = ++generation
    const idleMs = options.idleTimeoutMs ?? 45_000
    const totalMs = options.totalTimeoutMs ?? 120_000

    return new Promise<string>((resolve, reject) => {
      let text = ''
      let done = false
      let stream: LlmStream | null = null
      let idleTimer: unknown = null
      let progressTimer: unknown = null
      let lastProgress = -Infinity

      const finish = (outcome: { ok: true; value: string } | { ok: false; error: string }, endRequest: boolean) => {
        if (done) return
        done = true
        timers.clearTimeout(totalTimer)
        if (idleTimer !== null) timers.clearTimeout(idleTimer)
        if (progressTimer !== null) timers.clearTimeout(progressTimer)
        if (stopPending === stop) stopPending = null
        if (endRequest) stream?.cancel()
        if (outcome.ok) resolve(outcome.value)
        else reject(new Error(outcome.error))
      }
      const expire = (message: string) => {
        if (countChars(text) >= MIN_PARTIAL_CHARS) finish({ ok: true, value: text }, true)
        else finish({ ok: false, error: message }, true)
      }
      const restartIdle = () => {
        if (idleTimer !== null) timers.clearTimeout(idleTimer)
        idleTimer = timers.setTimeout(() => expire(idleTimeoutText(Math.round(idleMs / 1000))), idleMs)
      }
      const progress = () => {
        if (!options.onProgress) return
        const wait = lastProgress + PROGRESS_INTERVAL_MS - timers.now()
        if (wait <= 0) {
          lastProgress = timers.now()
          options.onProgress(text.length, text)
        } else if (progressTimer === null) {
          progressTimer = timers.setTimeout(() => {
            progressTimer = null
            if (done) return
            lastProgress = timers.now()
            options.onProgress?.(text.length, text)
          }, wait)
        }
      }
      const stop = () => finish({ ok: false, error: LLM_CANCELLED }, true)
      stopPending = stop

      const totalTimer = timers.setTimeout(() => expire(totalTimeoutText(Math.round(totalMs / 1000))), totalMs)
      restartIdle()

      apiKey().then(
        (key) => {
          if (done || mine !== generation) return
          stream = startLlmStream(deps.host, {
            baseUrl: baseUrl.trim(),
            apiKey: key,
            model: model.trim(),
            prompt: options.prompt,
            onDelta: (piece) => {
              if (done || mine !== generation) return
              text += piece
              restartIdle()
              progress()
            },
          })
          stream.result.then(
            (reply) => finish({ ok: true, value: text !== '' ? text : reply }, false),
            (error: unknown) => finish({ ok: false, error: error instanceof Error ? error.message : String(error) }, false),
          )
        },
        (error: unknown) => finish({ ok: false, error: error instanceof Error ? error.message : String(error) }, false),
      )
    })
  }

  return {
    call,
    cancel() {
      stopPending?.()
    },
  }
}
