// The built-in skins inside the real program: every still, sheet and avatar is loaded through
// ruvo://app/, drawn on a canvas and measured, the way the pet and the skin page will see it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { App } from './harness'
import { POSE_NAMES, SkinCatalog } from '../pages/src/pet/skins'

interface Cell {
  opaque: number
  lowest: number
  centre: number
}
interface Measured {
  url: string
  width: number
  height: number
  cells: Cell[]
}

// Runs in the page: loads each picture, draws it, and measures each grid cell: the share of
// opaque pixels, the lowest opaque row and the horizontal centre of mass, both as a fraction
// of the cell. Pictures are kept for the comparisons below.
const MEASURE = `async (list) => {
  window.__skinPictures = window.__skinPictures || {}
  const out = []
  for (const { url, cols, rows } of list) {
    const img = new Image()
    img.src = url
    await img.decode()
    const c = document.createElement('canvas')
    c.width = img.naturalWidth
    c.height = img.naturalHeight
    const g = c.getContext('2d', { willReadFrequently: true })
    g.drawImage(img, 0, 0)
    const data = g.getImageData(0, 0, c.width, c.height)
    window.__skinPictures[url] = data
    const cw = c.width / cols, ch = c.height / rows
    const cells = []
    for (let r = 0; r < rows; r++) for (let k = 0; k < cols; k++) {
      let n = 0, low = -1, sx = 0
      for (let y = Math.round(r * ch); y < Math.round((r + 1) * ch); y++) {
        for (let x = Math.round(k * cw); x < Math.round((k + 1) * cw); x++) {
          if (data.data[(y * c.width + x) * 4 + 3] >= 128) { n++; low = y - r * ch; sx += x - k * cw }
        }
      }
      cells.push({ opaque: n / (cw * ch), lowest: (low + 1) / ch, centre: n ? sx / n / cw : 0 })
    }
    out.push({ url, width: c.width, height: c.height, cells })
  }
  return out
}`

// Share of pixels of two regions that differ by more than 40 in a channel (alpha included).
const DIFFER = `(a, ar, b, br) => {
  const A = window.__skinPictures[a], B = window.__skinPictures[b]
  let d = 0
  for (let y = 0; y < ar.h; y++) for (let x = 0; x < ar.w; x++) {
    const i = ((ar.y + y) * A.width + ar.x + x) * 4, j = ((br.y + y) * B.width + br.x + x) * 4
    for (let k = 0; k < 4; k++) if (Math.abs(A.data[i + k] - B.data[j + k]) > 40) { d++; break }
  }
  return d / (ar.w * ar.h)
}`

describe('built-in skin pictures in the program', () => {
  let app: App
  const measured = new Map<string, Measured>()

  beforeAll(async () => {
    app = await App.start()
    const list: { url: string; cols: number; rows: number }[] = []
    for (const e of SkinCatalog) {
      for (const p of e.poses) {
        list.push({ url: `/skins/${e.id}/${p.file}`, cols: 1, rows: 1 })
        if (p.anim) list.push({ url: `/skins/${e.id}/${p.anim.sheet}`, cols: 2, rows: 2 })
      }
      list.push({ url: `/skins/${e.id}/${e.walkAnim.sheet}`, cols: 2, rows: 2 })
      list.push({ url: `/avatars/avatar_${e.id}.webp`, cols: 1, rows: 1 })
    }
    const got = await app.evaluate<Measured[]>('settings', `(${MEASURE})(${JSON.stringify(list)})`)
    for (const m of got) measured.set(m.url, m)
  }, 120_000)
  afterAll(async () => app?.stop())

  const differ = (a: string, ar: object, b: string, br: object) =>
    app.evaluate<number>('settings', `(${DIFFER})(${JSON.stringify(a)}, ${JSON.stringify(ar)}, ${JSON.stringify(b)}, ${JSON.stringify(br)})`)
  const STILL = { x: 0, y: 0, w: 336, h: 336 }
  const cell = (i: number) => ({ x: (i % 2) * 336, y: Math.floor(i / 2) * 336, w: 336, h: 336 })

  it('serves skin.json as the manifest of each skin', async () => {
    for (const e of SkinCatalog) {
      const m = await app.evaluate<{ id: string; states: Record<string, unknown> }>('settings', `fetch('/skins/${e.id}/skin.json').then(r => r.json())`)
      expect(m.id).toBe(e.id)
      expect(Object.keys(m.states)).toEqual([...POSE_NAMES])
    }
  })

  it.each(SkinCatalog.map((e) => [e.id]))('%s: stills stand on the baseline, centred, and differ from each other', async (id) => {
    const urls = POSE_NAMES.map((p) => `/skins/${id}/${p}.webp`)
    for (const url of urls) {
      const m = measured.get(url)!
      expect([m.width, m.height], url).toEqual([336, 336])
      const [c] = m.cells
      expect(c.opaque, url).toBeGreaterThanOrEqual(0.15)
      expect(c.lowest, url).toBeGreaterThanOrEqual(0.9)
      expect(c.lowest, url).toBeLessThanOrEqual(0.98)
      expect(Math.abs(c.centre - 0.5), url).toBeLessThanOrEqual(0.1)
    }
    for (let i = 0; i < urls.length; i++) {
      for (let j = i + 1; j < urls.length; j++) expect(await differ(urls[i], STILL, urls[j], STILL), `${urls[i]} ~ ${urls[j]}`).toBeGreaterThan(0.03)
    }
  })

  it.each(SkinCatalog.map((e) => [e.id]))('%s: every sheet cell is drawn, frame 0 is the still, idle blinks', async (id) => {
    const e = SkinCatalog.find((x) => x.id === id)!
    const sheets = [...e.poses.filter((p) => p.anim).map((p) => [p.id, `/skins/${id}/${p.anim!.sheet}`]), ['walk', `/skins/${id}/anim/walk_sheet.webp`]]
    for (const [pose, url] of sheets) {
      const m = measured.get(url)!
      expect([m.width, m.height], url).toEqual([672, 672])
      for (const c of m.cells) {
        expect(c.opaque, url).toBeGreaterThanOrEqual(0.12)
        expect(c.lowest, url).toBeGreaterThan(0.8)
      }
      if (pose !== 'walk') expect(await differ(url, cell(0), `/skins/${id}/${pose}.webp`, STILL), url).toBeLessThan(0.01)
      // Four frames of real motion: no two neighbouring frames alike.
      for (let i = 0; i < 4; i++) expect(await differ(url, cell(i), url, cell((i + 1) % 4)), `${url} ${i}`).toBeGreaterThan(0.004)
    }
    const idle = `/skins/${id}/anim/idle_sheet.webp`
    expect(await differ(idle, cell(1), idle, cell(0))).toBeGreaterThan(0.004)
  })

  it('draws round avatars', () => {
    for (const e of SkinCatalog) {
      const m = measured.get(`/avatars/avatar_${e.id}.webp`)!
      expect([m.width, m.height]).toEqual([256, 256])
      // A disc fills π/4 of its square.
      expect(m.cells[0].opaque).toBeGreaterThan(0.74)
      expect(m.cells[0].opaque).toBeLessThan(0.8)
    }
  })
})
