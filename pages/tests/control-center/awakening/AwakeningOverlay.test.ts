// @vitest-environment happy-dom
import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { FakeHost } from '../../../src/host/testing'
import type { HostClient } from '../../../src/host'
import AwakeningOverlay from '../../../src/control-center/awakening/AwakeningOverlay.vue'
import { seededRandom } from '../../../src/control-center/awakening/effects'
import type { OverlayMode } from '../../../src/control-center/awakening/sound'

interface Handle {
  t: number
  frames: number
  loops: number
  done: number
  state(): { closing: boolean; running: boolean }
  layer(): { width: number; height: number; ratio: number; R: number } | null
}
const g = globalThis as unknown as { __RUVO_E2E__?: boolean; __ruvoTest?: Record<string, Handle> }

function setup(mode: OverlayMode, options: { failAll?: boolean; muted?: boolean } = {}) {
  const fake = new FakeHost()
  const calls: string[] = []
  for (const name of ['play_awakening_audio', 'stop_awakening_audio', 'close_awakening_window']) {
    fake.handle(name, () => {
      calls.push(name)
      if (options.failAll) throw new Error('命令失败')
      return null
    })
  }
  const client = fake.client('awakening')
  const hides: number[] = []
  const drags: number[] = []
  const host: HostClient = {
    ...client,
    window: { ...client.window, hide: () => hides.push(1), startDragging: () => drags.push(1) },
  }
  const store = { get: (key: string) => (options.muted && key === 'ruvo.mini_games_muted_v1' ? '1' : null) }
  const wrapper = mount(AwakeningOverlay, {
    props: { mode, host, store, random: seededRandom(9), handle: 'overlay' },
    attachTo: document.body,
  })
  return { fake, wrapper, calls, hides, drags, handle: () => g.__ruvoTest!.overlay }
}

beforeEach(() => {
  g.__RUVO_E2E__ = true
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance'] })
})
afterEach(() => {
  vi.useRealTimers()
  delete g.__ruvoTest
  document.body.innerHTML = ''
})

const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve()
  await nextTick()
}

describe('closing', () => {
  it.each([
    ['skip, skip', ['skip', 'skip']],
    ['skip, enter', ['skip', 'enter']],
    ['enter, skip', ['enter', 'skip']],
  ])('%s closes once and says done once', async (_name, buttons) => {
    const { wrapper, calls, handle } = setup('window')
    for (const b of buttons) await wrapper.find(`[data-awk="${b}"]`).trigger('click')
    expect(wrapper.classes()).toContain('awk--closing')
    vi.advanceTimersByTime(359)
    expect(wrapper.emitted('done')).toBeUndefined()
    vi.advanceTimersByTime(400)
    await settle()
    expect(wrapper.emitted('done')).toHaveLength(1)
    expect(calls.filter((c) => c === 'close_awakening_window')).toHaveLength(1)
    expect(calls.filter((c) => c === 'stop_awakening_audio')).toHaveLength(1)
    expect(handle().state().running).toBe(false)
    const frames = handle().frames
    vi.advanceTimersByTime(500)
    expect(handle().frames).toBe(frames)
  })

  it('hides its own window when the close command fails, and the run went on before', async () => {
    const { wrapper, hides, handle } = setup('window', { failAll: true })
    vi.advanceTimersByTime(1000)
    expect(handle().t).toBeGreaterThan(0.5)
    await wrapper.find('[data-awk="replay"]').trigger('click')
    vi.advanceTimersByTime(500)
    expect(handle().t).toBeGreaterThan(0.2)
    await wrapper.find('[data-awk="skip"]').trigger('click')
    vi.advanceTimersByTime(400)
    await settle()
    expect(hides).toEqual([1])
    expect(wrapper.emitted('done')).toHaveLength(1)
  })

  it('in the modal layer plays on show, stops on close, and never sends the window command', async () => {
    const { wrapper, calls } = setup('modal')
    expect(calls).toEqual(['play_awakening_audio'])
    await wrapper.find('[data-awk="enter"]').trigger('click')
    vi.advanceTimersByTime(400)
    await settle()
    expect(calls).toEqual(['play_awakening_audio', 'stop_awakening_audio'])
    expect(wrapper.emitted('done')).toHaveLength(1)
  })
})

describe('modes', () => {
  it('embedded: replay only, no sound when shown or removed', async () => {
    const { wrapper, calls } = setup('embedded')
    expect(wrapper.find('[data-awk="skip"]').exists()).toBe(false)
    expect(wrapper.find('[data-awk="enter"]').exists()).toBe(false)
    expect(wrapper.find('[data-awk="replay"]').text()).toBe('🔊 重播语音')
    wrapper.unmount()
    await settle()
    expect(calls).toEqual([])
  })

  it('muted: the modal layer and its replay button stay silent', async () => {
    const { wrapper, calls } = setup('modal', { muted: true })
    await wrapper.find('[data-awk="replay"]').trigger('click')
    wrapper.unmount()
    expect(calls).toEqual([])
  })

  it('drags the window from the header, not from its buttons', async () => {
    const { wrapper, drags } = setup('window')
    await wrapper.find('.awk__header').trigger('mousedown', { button: 0 })
    await wrapper.find('[data-awk="skip"]').trigger('mousedown', { button: 0 })
    await wrapper.find('[data-awk="replay"]').trigger('mousedown', { button: 0 })
    expect(drags).toEqual([1])
  })

  it('listens to the replay event in window mode: back to t = 0 with one loop, without sound', async () => {
    const { fake, calls, handle } = setup('window')
    vi.advanceTimersByTime(3000)
    expect(handle().t).toBeGreaterThan(1)
    for (let i = 0; i < 10; i++) {
      fake.emitTo(null, 'ruvo:awakening-replay')
      vi.advanceTimersByTime(10)
    }
    expect(handle().t).toBeLessThan(0.1)
    expect(handle().loops).toBe(1)
    const t0 = handle().t
    vi.advanceTimersByTime(1000)
    expect(handle().t - t0).toBeLessThan(1.1)
    expect(calls).toEqual([])
  })
})

describe('texts', () => {
  it('shows every fixed text and reaches the final state', async () => {
    const { wrapper } = setup('window')
    vi.advanceTimersByTime(19_000)
    await nextTick()
    const text = wrapper.text()
    for (const fixed of ['砚川因果律系统 · 唯一宿主绑定', '✦ 砚 川 工 伴 ✦', '⚡ 确认觉醒 · 开启砚川工伴', '「 祝宿主：日进斗金，准点下班！ 」', '祝宿主：💰 日进斗金 · 🎉 准点下班！']) {
      expect(text).toContain(fixed)
    }
    expect(wrapper.findAll('[data-awk="card-state"]').map((w) => w.text())).toEqual(Array(5).fill('✦ 已激活'))
    expect(wrapper.find('[data-awk="banner"]').attributes('data-level')).toBe('2')
    const title = wrapper.find('[data-awk="title"]')
    expect(title.attributes('aria-label')).toBe('叮！检测到宿主，激活砚川工伴')
    expect(title.text()).toBe('叮！检测到宿主，激活砚川工伴')
    expect(wrapper.find('.awk__caret').exists()).toBe(false)
    expect(wrapper.find('[data-presented="true"]').exists()).toBe(false)
    expect(wrapper.find('[data-awk="skip"]').attributes('title')).toBe('关闭觉醒界面')
    expect(wrapper.find('[data-awk="replay"]').attributes('title')).toBe('重新播放甜美系统语音与粒子觉醒特效')
  })

  it('shows the dog glyph instead of a broken picture', async () => {
    const { wrapper } = setup('embedded')
    await wrapper.find('img.awk__avatar').trigger('error')
    expect(wrapper.find('img').exists()).toBe(false)
    expect(wrapper.find('.awk__avatar--glyph').text()).toBe('🐕')
  })
})

describe('layers', () => {
  it('are at least 320 × 240 with the pixel ratio capped at 1.5', () => {
    const w = vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(300)
    const h = vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(200)
    const dpr = window.devicePixelRatio
    Object.defineProperty(window, 'devicePixelRatio', { value: 2, configurable: true })
    try {
      const { wrapper, handle } = setup('embedded')
      expect(handle().layer()).toMatchObject({ width: 320, height: 240, ratio: 1.5 })
      expect(handle().layer()!.R).toBeGreaterThanOrEqual(80)
      const canvas = wrapper.find('canvas').element as HTMLCanvasElement
      expect([canvas.width, canvas.height]).toEqual([480, 360])
    } finally {
      w.mockRestore()
      h.mockRestore()
      Object.defineProperty(window, 'devicePixelRatio', { value: dpr, configurable: true })
    }
  })
})
