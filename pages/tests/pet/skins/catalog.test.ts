import { describe, expect, it } from 'vitest'
import {
  POSE_NAMES,
  SkinCatalog,
  builtinManifest,
  builtinSkinIds,
  particleSet,
  skinById,
} from '../../../src/pet/skins'

const ANIMATED_FIVE = ['idle', 'working', 'lunch', 'off', 'poke']

describe('catalogue', () => {
  it('lists the six skins in picker order', () => {
    expect(builtinSkinIds()).toEqual(['shiba', 'cat', 'maid', 'catgirl', 'butler', 'anime_girl'])
  })

  it.each([
    ['shiba', '元气柴犬', '2D经典萌宠', '36帧真肢体实动', 'working.webp', '3.1.0', '#f97316', [...POSE_NAMES]],
    ['cat', '深蓝鲸鱼娘', 'AI拟人 · 深度思考', '36帧真肢体实动', 'working.webp', '3.1.0', '#3b82f6', [...POSE_NAMES]],
    ['maid', '赤橙逻辑大小姐', 'AI拟人 · 逻辑控', '傲娇知性', 'working.webp', '3.0.0', '#ea580c', ANIMATED_FIVE],
    ['catgirl', '元气豆包妹', 'AI拟人 · 情绪价值', '国民邻家妹', 'idle.webp', '3.0.0', '#38bdf8', ANIMATED_FIVE],
    ['butler', '翠影全能前辈', 'AI拟人 · 全能前辈', '未来科技感', 'working.webp', '3.0.0', '#10b981', ANIMATED_FIVE],
    ['anime_girl', '星芒双子少女', 'AI拟人 · 多模态', '星光双马尾', 'idle.webp', '3.0.0', '#8b5cf6', ANIMATED_FIVE],
  ])('%s: fields, poses and sheets', (id, name, tagHot, tagSub, previewFile, version, accent, animated) => {
    const e = skinById(id)
    expect({ id: e.id, name: e.name, tagHot: e.tagHot, tagSub: e.tagSub, previewFile: e.previewFile, version: e.version, accent: e.accent })
      .toEqual({ id, name, tagHot, tagSub, previewFile, version, accent })
    expect(e.poses.map((p) => p.id)).toEqual([...POSE_NAMES])
    expect(e.poses.filter((p) => p.anim).map((p) => p.id)).toEqual(animated)
    expect(e.pills).toHaveLength(3)
    expect(e.desc.length).toBeGreaterThan(20)
    expect(e.poseTableTitle.startsWith(name)).toBe(true)
    for (const p of e.poses) {
      expect(p.file).toBe(`${p.id}.webp`)
      expect(p.name).not.toBe('')
      if (p.anim) expect(p.anim).toMatchObject({ sheet: `anim/${p.id}_sheet.webp`, cols: 2, rows: 2, frames: 4 })
    }
    expect(e.walkAnim).toEqual({ sheet: 'anim/walk_sheet.webp', cols: 2, rows: 2, frames: 4, fps: 5.4 })
    expect(e.particles.accent).toBe(accent)
  })

  it('uses the same trigger texts and frame rates for every skin', () => {
    const fps = { idle: 3.6, working: 4.8, lunch: 3.2, off: 5.2, overtime: 5.8, restday: 1.9, poke: 4.6, talk: 4.4 }
    const triggers = ['工时外空闲', '正常工时工作中', '午休时刻', '准点下班', '加班计费中', '周末及节假日', '鼠标点击互动', '出声提醒或交谈']
    for (const e of SkinCatalog) {
      expect(e.poses.map((p) => p.trigger)).toEqual(triggers)
      for (const p of e.poses) if (p.anim) expect(p.anim.fps).toBe(fps[p.id])
    }
    expect(skinById('shiba').pills).toEqual(['🐕 36帧真肢体实动', '🚶 原地欢快小碎步', '💻 双爪敲键实动'])
    expect(skinById('shiba').poses.find((p) => p.id === 'working')?.name).toBe('认真双爪敲键盘')
  })

  it.each([['nope'], [''], ['constructor'], ['__proto__'], ['toString'], [undefined], [42]])('unknown id %s gives the first entry', (id) => {
    expect(skinById(id).id).toBe('shiba')
  })

  it('holds the line counts per phase', () => {
    const phases = ['before', 'working', 'lunch', 'after', 'overtime', 'restday', 'holiday'] as const
    const counts = (id: string) => phases.map((p) => skinById(id).lines[p].length)
    expect(counts('shiba')).toEqual([3, 4, 3, 3, 3, 3, 2])
    for (const id of builtinSkinIds().slice(1)) expect(counts(id)).toEqual([2, 3, 2, 2, 2, 2, 1])
    expect(skinById('shiba').lines.working).toContain('老板键是 Ctrl+Alt+H，记住啦。')
    expect(skinById('cat').lines.working).toContain('【深度思考中】按当前秒薪折算，若沃三分钟白赚一碗大米饭！')
    const all = builtinSkinIds().flatMap((id) => phases.flatMap((p) => skinById(id).lines[p]))
    expect(new Set(all).size).toBe(all.length)
  })

  it.each([
    ['shiba', 'working', ['+¥', '🪙', '✦']],
    ['shiba', 'idle', ['✨', '✦']],
    ['cat', 'off', ['⭐', '✨', '🐳']],
    ['maid', 'working', ['</>', '✦', '{}']],
    ['catgirl', 'restday', ['Z', 'z', '☁️']],
    ['butler', 'combo', ['⚡', '💢', '⬡']],
    ['anime_girl', 'talk', ['✦', '♪', '✧']],
    ['someone-else', 'poke', ['💗', '❗', '✨']],
  ] as const)('particles of %s for %s', (id, key, glyphs) => {
    expect(particleSet(id).glyphs[key]).toEqual(glyphs)
  })

  it('gives every skin nine particle rows and a fallback accent', () => {
    for (const e of SkinCatalog) expect(Object.keys(e.particles.glyphs).sort()).toEqual([...POSE_NAMES, 'combo'].sort())
    expect(particleSet('__proto__').accent).toBe('#f97316')
  })
})

describe('built-in manifest', () => {
  it('is written from the catalogue', () => {
    const m = builtinManifest(skinById('butler'))
    expect(m).toMatchObject({ id: 'butler', name: '翠影全能前辈', author: '砚川工伴', version: '3.0.0', type: 'image-pose', size: { width: 168, height: 168 } })
    expect(m.walkAnim).toEqual({ sheet: 'anim/walk_sheet.webp', cols: 2, rows: 2, frames: 4, fps: 5.4 })
    expect(Object.keys(m.states)).toEqual([...POSE_NAMES])
    expect(m.states.overtime).toEqual({ file: 'overtime.webp', effect: 'sway' })
    expect(m.states.idle).toEqual({ file: 'idle.webp', effect: 'breathe', anim: { sheet: 'anim/idle_sheet.webp', cols: 2, rows: 2, frames: 4, fps: 3.6 } })
    const effects = Object.fromEntries(Object.entries(builtinManifest(skinById('shiba')).states).map(([k, v]) => [k, v.effect]))
    expect(effects).toEqual({ idle: 'breathe', working: 'breathe', lunch: 'sleep', off: 'bounce', overtime: 'sway', restday: 'sleep', poke: 'shake', talk: 'bounce' })
  })
})
