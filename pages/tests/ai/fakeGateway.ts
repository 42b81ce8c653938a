// The host's model commands, driven by hand: each llm_stream call waits for the test to send
// its deltas and its answer; llm_cancel answers the call with "__LLM_CANCELLED__" as the host does.
import { HostError } from '../../src/host'
import type { FakeHost } from '../../src/host/testing'

export interface PendingStream {
  args: Record<string, unknown>
  sender: string
  delta(text: string, requestId?: string): void
  resolve(value?: string): void
  reject(error: string): void
  settled: boolean
}

export function installFakeGateway(host: FakeHost) {
  const streams: PendingStream[] = []
  const cancels: string[] = []
  const models: { args: Record<string, unknown> }[] = []
  let modelsAnswer: () => unknown = () => ['m1']
  host.handle('llm_stream', (args, sender) => {
    return new Promise((resolve, reject) => {
      const s: PendingStream = {
        args,
        sender,
        settled: false,
        delta: (text, requestId = String(args.requestId)) => host.emitTo(sender, 'ruvo:llm-delta', { requestId, text }),
        resolve: (value = '') => {
          if (s.settled) return
          s.settled = true
          resolve(value)
        },
        reject: (error) => {
          if (s.settled) return
          s.settled = true
          reject(new HostError(error, 'llm_stream'))
        },
      }
      streams.push(s)
    })
  })
  host.handle('llm_cancel', (args, sender) => {
    cancels.push(String(args.requestId))
    streams.find((s) => s.sender === sender && s.args.requestId === args.requestId)?.reject('__LLM_CANCELLED__')
    return null
  })
  host.handle('fetch_models', (args) => {
    models.push({ args })
    return modelsAnswer()
  })
  return {
    streams,
    cancels,
    models,
    answerModels(fn: () => unknown) {
      modelsAnswer = fn
    },
  }
}
