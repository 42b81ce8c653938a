// The documents workspace's guarded model call, on fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeHost } from '../../src/host/testing'
import { HostError } from '../../src/host'
import { createGuardedLlm, NOT_CONFIGURED } from '../../src/ai/gateway/guardedLlmCall'
import { installFakeGateway } from './fakeGateway'

function setup(llm = { baseUrl: ' http://127.0.0.1:9/v1 ', model: ' m ' }) {
  const host = new FakeHost()
  const gateway = installFakeGateway(host)
  const client = host.client('settings')
  const guarded = createGuardedLlm({
    host: client,
    settings: () => llm,
    apiKey: async () => 'sk-1',
    timers: {
      setTimeout: (fn, ms) => setTimeout(fn, ms),
      clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      now: () => Date.now(),
    },
  })
  return { host, gateway, guarded }
}

/** The outcome of a promise as data, so a test can look at it before and after time passes. */
function track(promise: Promise<string>) {
  const seen = { settled: 0, value: undefined as string | undefined, error: undefined as string | undefined }
  promise.then(
    (v) => ((seen.value = v), seen.settled++),
    (e: Error) => ((seen.error = e.message), seen.settled++),
  )
  return seen
}

const started = async () => {
  await vi.advanceTimersByTimeAsync(0)
}

describe('guardedLlmCall', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('refuses at once without an address or a model', async () => {
    for (const llm of [{ baseUrl: '  ', model: 'm' }, { baseUrl: 'http://x', model: ' ' }]) {
      const { guarded, gateway } = setup(llm)
      await expect(guarded.call({ prompt: 'p' })).rejects.toThrow(NOT_CONFIGURED)
      expect(gateway.streams).toHaveLength(0)
    }
  })

  it('sends the trimmed address and model, gathers its own deltas and settles once', async () => {
    const { guarded, gateway } = setup()
    const progress: number[] = []
    const seen = track(guarded.call({ prompt: '写周报', onProgress: (n) => progress.push(n) }))
    await started()
    const [s] = gateway.streams
    expect(s.args).toMatchObject({ baseUrl: 'http://127.0.0.1:9/v1', model: 'm', apiKey: 'sk-1', prompt: '写周报' })
    expect(String(s.args.requestId)).toMatch(/^[A-Za-z0-9_-]{1,64}$/)
    s.delta('本周')
    s.delta('别人的', 'another-request')
    s.delta('完成了')
    s.delta('原型')
    await vi.advanceTimersByTimeAsync(0)
    // One call at once, the rest folded into one call 250 ms later.
    expect(progress).toEqual([2])
    await vi.advanceTimersByTimeAsync(250)
    expect(progress).toEqual([2, 7])
    s.resolve('本周完成了原型')
    await vi.advanceTimersByTimeAsync(0)
    expect(seen).toMatchObject({ settled: 1, value: '本周完成了原型' })
    s.delta('迟到的')
    await vi.advanceTimersByTimeAsync(1000)
    expect(progress).toEqual([2, 7])
    expect(seen.settled).toBe(1)
  })

  it("takes the command's own result when no delta arrived, and its error text when it fails", async () => {
    const { guarded, gateway } = setup()
    const ok = track(guarded.call({ prompt: 'p' }))
    await started()
    gateway.streams[0].resolve('整段回答')
    await started()
    expect(ok.value).toBe('整段回答')
    const failed = track(guarded.call({ prompt: 'p' }))
    await started()
    gateway.streams[1].reject('服务返回 401 Unauthorized: bad key')
    await started()
    expect(failed.error).toBe('服务返回 401 Unauthorized: bad key')
  })

  it.each([
    ['idle', { idleTimeoutMs: 45_000 }, 45_000, '模型超过 45 秒无响应，已自动中止，请检查模型服务或精简上传内容'],
    ['total', { idleTimeoutMs: 1_000_000, totalTimeoutMs: 30_000 }, 30_000, '请求超过 30 秒未完成，已自动中止'],
  ])('%s limit: fails under 24 characters, keeps the text from 24 on, and ends the request', async (_name, limits, after, text) => {
    const { guarded, gateway } = setup()
    const short = track(guarded.call({ prompt: 'p', ...limits }))
    await started()
    gateway.streams[0].delta('  二十三个字符以内的回答  ')
    await vi.advanceTimersByTimeAsync(after)
    expect(short).toMatchObject({ settled: 1, error: text })
    expect(gateway.cancels).toEqual([gateway.streams[0].args.requestId])

    const long = track(guarded.call({ prompt: 'p', ...limits }))
    await started()
    const enough = '一二三四五六七八九十一二三四五六七八九十一二三四' // 24 characters
    // A stream that keeps sending still meets the total limit; the idle one needs silence.
    gateway.streams[1].delta(enough)
    await vi.advanceTimersByTimeAsync(after)
    expect(long).toMatchObject({ settled: 1, value: enough })
    expect(gateway.cancels).toHaveLength(2)
  })

  it('restarts the idle timer on every delta', async () => {
    const { guarded, gateway } = setup()
    const seen = track(guarded.call({ prompt: 'p', idleTimeoutMs: 10_000 }))
    await started()
    for (let i = 0; i < 5; i++) {
      await vi.advanceTimersByTimeAsync(9_000)
      gateway.streams[0].delta('字')
    }
    expect(seen.settled).toBe(0)
    await vi.advanceTimersByTimeAsync(10_000)
    expect(seen.error).toBe('模型超过 10 秒无响应，已自动中止，请检查模型服务或精简上传内容')
  })

  it('stop cancels the pending call, in the page and in the host', async () => {
    const { guarded, gateway } = setup()
    const seen = track(guarded.call({ prompt: 'p' }))
    await started()
    gateway.streams[0].delta('一半')
    guarded.cancel()
    await started()
    expect(seen).toMatchObject({ settled: 1, error: '__LLM_CANCELLED__' })
    expect(gateway.cancels).toEqual([gateway.streams[0].args.requestId])
    await vi.advanceTimersByTimeAsync(200_000)
    expect(seen.settled).toBe(1)
  })

  it('a newer call supersedes the older one, which ends as cancelled and never sees its deltas', async () => {
    const { guarded, gateway } = setup()
    const progress: string[] = []
    const first = track(guarded.call({ prompt: 'old', onProgress: (_n, t) => progress.push(`old:${t}`) }))
    await started()
    const second = track(guarded.call({ prompt: 'new', onProgress: (_n, t) => progress.push(`new:${t}`) }))
    await started()
    expect(first.error).toBe('__LLM_CANCELLED__')
    expect(gateway.cancels).toEqual([gateway.streams[0].args.requestId])
    gateway.streams[0].delta('旧的')
    gateway.streams[1].delta('新的')
    gateway.streams[1].resolve('新的')
    await started()
    expect(second.value).toBe('新的')
    expect(progress).toEqual(['new:新的'])
  })

  it('a keyring that cannot be read fails the call with its own text, before anything is sent', async () => {
    const host = new FakeHost()
    const gateway = installFakeGateway(host)
    const guarded = createGuardedLlm({
      host: host.client('settings'),
      settings: () => ({ baseUrl: 'http://x', model: 'm' }),
      apiKey: () => Promise.reject(new HostError('读取系统凭据库失败: 密钥环已锁定', 'get_secret')),
    })
    await expect(guarded.call({ prompt: 'p' })).rejects.toThrow('读取系统凭据库失败: 密钥环已锁定')
    expect(gateway.streams).toHaveLength(0)
  })
})
