// @vitest-environment happy-dom
import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import PoseLivePreview from '../../../src/pet/renderer/PoseLivePreview.vue'

describe('PoseLivePreview', () => {
  it('shows the still until the pointer enters, lives while it stays, and is gone after', async () => {
    const w = mount(PoseLivePreview, { props: { skinId: 'shiba', pose: 'working' } })
    expect(w.find('img.still').attributes('src')).toBe('/skins/shiba/working.webp')
    expect(w.findAll('canvas')).toHaveLength(0)
    await w.find('.stage').trigger('pointerenter')
    expect(w.findAll('canvas')).toHaveLength(1)
    expect(w.find('canvas').element.width).toBe(110)
    expect(w.find('.badge').text()).toBe('4帧实动')
    await w.find('.stage').trigger('pointerleave')
    expect(w.findAll('canvas')).toHaveLength(0)
    expect(w.find('.badge').exists()).toBe(false)
    w.unmount()
  })

  it('says LIVE for a pose without a sheet, never goes under 88 px, and titles the walk tile', async () => {
    const w = mount(PoseLivePreview, { props: { skinId: 'butler', pose: 'overtime', size: 40 } })
    await w.find('.stage').trigger('pointerenter')
    expect(w.find('.badge').text()).toBe('LIVE')
    expect(w.find('canvas').element.width).toBe(88)
    w.unmount()
    const walk = mount(PoseLivePreview, { props: { skinId: 'cat', pose: 'walk' } })
    expect(walk.find('figcaption').text()).toBe('原地模拟走动空闲四帧肢体走动 · 不跑屏')
    const custom = mount(PoseLivePreview, {
      props: { skinId: 'mine', pose: 'walk', customSkins: [{ id: 'mine', manifest: {}, assets: { 'idle.png': '/c/idle.png' } }] },
    })
    expect(custom.find('figcaption').text()).toContain('空闲物理踏步微摆 · 不跑屏')
    expect(custom.find('img.still').attributes('src')).toBe('/c/idle.png')
  })
})
