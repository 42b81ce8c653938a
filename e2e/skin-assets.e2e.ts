// The built-in skins inside the real program: every still, sheet and avatar is loaded through
// ruvo://app/, drawn on a canvas and measured, the way the pet and the skin page will see it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { deflateSync, crc32 } from 'node:zlib'
import { join } from 'node:path'
import { build } from 'vite'
import { zipSync, strToU8 } from 'fflate'
import { App, repoRoot } from './harness'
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
      const m = await app.evaluate<{ id: string; states: Record<string, unknown> }>(
        'settings',
        `new Promise((res, rej) => { const x = new XMLHttpRequest(); x.open('GET', '/skins/${e.id}/skin.json'); x.responseType = 'json';
           x.onload = () => res(x.response); x.onerror = () => rej(new Error('failed')); x.send() })`,
      )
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

// --- the pages' own loader in the program, over a real custom package ---------------------

function pngChunk(type: string, data: Buffer): Buffer {
  const head = Buffer.alloc(8)
  head.writeUInt32BE(data.length, 0)
  head.write(type, 4, 'latin1')
  const crc = Buffer.alloc(4)
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0)
  return Buffer.concat([head, data, crc])
}

/** A real PNG of one colour; with `claimed` only its header is real (a size nobody should decode). */
function png(w: number, h: number, rgba: number[], claimed = false): Buffer {
  const ihdr = Buffer.alloc(13)
  ihdr.writeUInt32BE(w, 0)
  ihdr.writeUInt32BE(h, 4)
  ihdr.set([8, 6, 0, 0, 0], 8)
  const rows = claimed ? Buffer.alloc(16) : Buffer.concat(Array.from({ length: h }, () => Buffer.from([0, ...Array.from({ length: w }, () => rgba).flat()])))
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]), pngChunk('IHDR', ihdr), pngChunk('IDAT', deflateSync(rows)), pngChunk('IEND', Buffer.alloc(0))])
}

describe('loading skin pictures with the pages\' own code', () => {
  let app: App
  beforeAll(async () => {
    // The skins module as the pages build it, evaluated in the pet window.
    const out = await build({
      configFile: false,
      logLevel: 'silent',
      build: { write: false, minify: false, target: 'chrome102', lib: { entry: join(repoRoot, 'pages/src/pet/skins/index.ts'), formats: ['iife'], name: '__skins' } },
    })
    const code = (Array.isArray(out) ? out[0] : out as { output: { code?: string }[] }).output[0].code!
    app = await App.start()
    await app.evaluate('pet', `${code};window.__skins = __skins;true`)
    const manifest = {
      id: 'e2e_fox',
      name: '测试狐狸',
      states: { idle: { file: 'art/Idle A.png' }, working: { file: 'Pics/Working.PNG' }, talk: { file: 'big.png' }, off: { file: 'art/Idle A.png' } },
    }
    const archive = zipSync({
      'skin.json': strToU8(JSON.stringify(manifest)),
      'art/Idle A.png': png(8, 8, [255, 0, 0, 255]),
      'Pics/Working.PNG': Buffer.from('this is not a picture at all'),
      'big.png': png(5000, 5000, [0, 0, 0, 255], true),
    })
    const imported = await app.invoke('settings', 'import_skin_zip_bytes', { bytes: Array.from(archive) })
    expect(imported.ok).toBe(true)
  }, 120_000)
  afterAll(async () => app?.stop())

  const run = <T>(body: string) =>
    app.evaluate<T>('pet', `(async () => { const S = window.__skins; const list = await window.__ruvoTest.host.invoke('list_custom_skins'); ${body} })()`)

  it('finds custom pictures by the manifest\'s names and goes down the chain past broken and huge ones', async () => {
    const got = await run<{ pose: string; file: string | null; red: boolean; said: string[] }[]>(`
      const out = []
      for (const pose of ['idle', 'working', 'talk', 'restday']) {
        const said = []
        const loaded = await S.loadPosePicture(S.resolvePose('e2e_fox', pose, list), { drawnSize: { width: 336, height: 336 }, customSkins: list, report: (t) => said.push(t) })
        const c = document.createElement('canvas'); c.width = 8; c.height = 8
        const g = c.getContext('2d'); g.drawImage(loaded.picture.image, 0, 0, 8, 8)
        const px = g.getImageData(4, 4, 1, 1).data
        out.push({ pose, file: loaded && loaded.choice.file, red: px[0] > 200 && px[1] < 50 && px[3] > 200, said })
      }
      return out`)
    expect(got).toEqual([
      { pose: 'idle', file: 'art/Idle A.png', red: true, said: [] },
      { pose: 'working', file: 'art/Idle A.png', red: true, said: ['皮肤「测试狐狸」的图片 Pics/Working.PNG 无法显示'] },
      { pose: 'talk', file: 'art/Idle A.png', red: true, said: ['皮肤「测试狐狸」的图片 big.png 尺寸 5000×5000 超过上限 4096×4096'] },
      { pose: 'restday', file: 'art/Idle A.png', red: true, said: [] },
    ])
  })

  it('names both faulty pictures when checking the package', async () => {
    const problems = await run<string[]>(`return S.checkCustomSkin(list.find((p) => p.id === 'e2e_fox'))`)
    // The host's JSON lists the states in its own key order.
    expect(problems.sort()).toEqual(['皮肤「测试狐狸」的图片 Pics/Working.PNG 无法显示', '皮肤「测试狐狸」的图片 big.png 尺寸 5000×5000 超过上限 4096×4096'].sort())
  })

  it('loads built-in pictures through the app scheme, kept at their drawn size', async () => {
    const got = await run<{ file: string; width: number; height: number }[]>(`
      const out = []
      for (const id of S.builtinSkinIds()) {
        const loaded = await S.loadPosePicture(S.resolvePose(id, 'working', []), { drawnSize: { width: 168, height: 168 } })
        out.push({ file: loaded.choice.file, width: loaded.picture.width, height: loaded.picture.height })
        loaded.picture.close()
      }
      return out`)
    expect(got).toEqual(SkinCatalog.map((e) => ({ file: `/skins/${e.id}/working.webp`, width: 168, height: 168 })))
  })
})
