import { describe, expect, it } from 'vitest'
import {
  checkCustomSkin,
  fitWithin,
  loadPicture,
  loadPosePicture,
  onceEach,
  pictureSize,
  resolvePose,
} from '../../../src/pet/skins'
import type { CustomSkinPackage, DecodedPicture, PictureDecoder, PictureSize } from '../../../src/pet/skins'

const bytes = (...parts: (number[] | string)[]) =>
  new Uint8Array(parts.flatMap((p) => (typeof p === 'string' ? [...p].map((c) => c.charCodeAt(0)) : p)))
const be32 = (v: number) => [(v >>> 24) & 255, (v >>> 16) & 255, (v >>> 8) & 255, v & 255]
const le16 = (v: number) => [v & 255, (v >>> 8) & 255]
const le24 = (v: number) => [v & 255, (v >>> 8) & 255, (v >>> 16) & 255]

const png = (w: number, h: number, bad = false) => bytes([0x89], 'PNG', [13, 10, 26, 10], be32(13), 'IHDR', be32(w), be32(h), [8, 6, 0, 0, 0], bad ? [0xba, 0xd0] : [1, 2, 3, 4])
const gif = (w: number, h: number) => bytes('GIF89a', le16(w), le16(h), [0, 0, 0])
const webpX = (w: number, h: number) => bytes('RIFF', [0, 0, 0, 0], 'WEBP', 'VP8X', [10, 0, 0, 0], [16, 0, 0, 0], le24(w - 1), le24(h - 1), [0, 0])
const webpL = (w: number, h: number) => {
  const bits = ((w - 1) & 0x3fff) | (((h - 1) & 0x3fff) << 14)
  return bytes('RIFF', [0, 0, 0, 0], 'WEBP', 'VP8L', [5, 0, 0, 0], [0x2f], [bits & 255, (bits >>> 8) & 255, (bits >>> 16) & 255, (bits >>> 24) & 255], [0, 0, 0, 0, 0])
}
const webpLossy = (w: number, h: number) => bytes('RIFF', [0, 0, 0, 0], 'WEBP', 'VP8 ', [10, 0, 0, 0], [0, 0, 0], [0x9d, 0x01, 0x2a], le16(w), le16(h), [0, 0])
const jpeg = (w: number, h: number) => bytes([0xff, 0xd8, 0xff, 0xe0], [0, 16], 'JFIF', [0, 1, 1, 0, 0, 1, 0, 1, 0, 0], [0xff, 0xc0, 0, 17, 8], [h >> 8, h & 255, w >> 8, w & 255], [3, 1, 0x22, 0])

describe('pictureSize', () => {
  it.each<[string, Uint8Array, PictureSize | null]>([
    ['PNG', png(336, 200), { width: 336, height: 200 }],
    ['GIF', gif(64, 48), { width: 64, height: 48 }],
    ['WebP with alpha (VP8X)', webpX(672, 672), { width: 672, height: 672 }],
    ['WebP lossless', webpL(673, 451), { width: 673, height: 451 }],
    ['WebP lossy', webpLossy(300, 120), { width: 300, height: 120 }],
    ['JPEG', jpeg(5000, 3000), { width: 5000, height: 3000 }],
    ['PNG of 40000 × 40000', png(40000, 40000), { width: 40000, height: 40000 }],
    ['empty', bytes(), null],
    ['text', bytes('<svg xmlns="http://www.w3.org/2000/svg"/>'), null],
    ['PNG cut off before its size', png(10, 10).slice(0, 18), null],
    ['JPEG without a frame', bytes([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xd9, 0, 0, 0, 0]), null],
    ['RIFF that is not WebP', bytes('RIFF', [0, 0, 0, 0], 'WAVE', 'fmt ', new Array(20).fill(0)), null],
  ])('%s', (_, data, want) => {
    expect(pictureSize(data)).toEqual(want)
  })
})

/** A decoder over a table of addresses; bytes ending in 0xba 0xd0 do not decode. */
class FakeDecoder implements PictureDecoder {
  decoded: { url?: string; fit: PictureSize | null; size: PictureSize | null }[] = []
  constructor(private files: Record<string, Uint8Array | Error>) {}
  async fetchBytes(url: string) {
    const f = Object.prototype.hasOwnProperty.call(this.files, url) ? this.files[url] : new Error('404')
    if (f instanceof Error) throw f
    return f
  }
  async decode(b: Uint8Array, fit: PictureSize | null): Promise<DecodedPicture> {
    const size = pictureSize(b)
    this.decoded.push({ fit, size })
    if (b[b.length - 2] === 0xba && b[b.length - 1] === 0xd0) throw new Error('broken')
    const s = fit ?? size!
    return { image: {} as CanvasImageSource, width: s.width, height: s.height, close() {} }
  }
}

describe('loadPicture', () => {
  it('keeps a picture at its drawn size and never scales one up', async () => {
    const d = new FakeDecoder({ big: png(1200, 600), small: png(100, 80) })
    expect((await loadPicture('big', { width: 336, height: 336 }, d)).width).toBe(336)
    expect(d.decoded[0].fit).toEqual({ width: 336, height: 168 })
    expect((await loadPicture('small', { width: 336, height: 336 }, d)).width).toBe(100)
    expect(d.decoded[1].fit).toBeNull()
  })

  it.each([
    ['4097 wide', png(4097, 10), 'too-large'],
    ['4097 high', gif(10, 4097), 'too-large'],
    ['an 8 MiB PNG of 40000 × 40000', png(40000, 40000), 'too-large'],
    ['unreadable header', bytes('not a picture at all, really'), 'failed'],
    ['zero width', png(0, 10), 'failed'],
    ['decoder refuses', png(10, 10, true), 'failed'],
  ])('refuses %s', async (_, data, reason) => {
    const d = new FakeDecoder({ x: data })
    await expect(loadPicture('x', null, d)).rejects.toMatchObject({ reason })
    // Nothing too large or unreadable reaches the decoder.
    if (reason === 'too-large' || _ === 'unreadable header' || _ === 'zero width') expect(d.decoded).toHaveLength(0)
  })

  it('accepts exactly 4096 × 4096', async () => {
    const d = new FakeDecoder({ x: png(4096, 4096) })
    expect((await loadPicture('x', { width: 336, height: 336 }, d)).width).toBe(336)
  })

  it('fits within a box keeping the aspect', () => {
    expect(fitWithin({ width: 400, height: 1000 }, { width: 336, height: 336 })).toEqual({ width: 134, height: 336 })
    expect(fitWithin({ width: 336, height: 336 }, { width: 336, height: 336 })).toBeNull()
    expect(fitWithin({ width: 336, height: 336 }, null)).toBeNull()
  })
})

const pkg = (files: Record<string, string>, states: unknown, name: unknown = '狐狸'): CustomSkinPackage => ({
  id: 'fox',
  manifest: { id: 'fox', name, states },
  assets: files,
})

describe('loadPosePicture', () => {
  it('goes down the chain past a broken and a huge picture, reporting each once', async () => {
    const fox = pkg({ 'art/Work A.png': 'u1', 'working.webp': 'u2', 'art/Idle.png': 'u3' }, { working: { file: 'art/Work A.png' }, idle: { file: 'art/Idle.png' } })
    const d = new FakeDecoder({ u1: png(20, 20, true), u2: png(9000, 9000), u3: png(200, 200) })
    const said: string[] = []
    const report = onceEach((t) => said.push(t))
    const resolved = resolvePose('fox', 'working', [fox])
    for (let i = 0; i < 3; i++) {
      const got = await loadPosePicture(resolved, { drawnSize: { width: 336, height: 336 }, customSkins: [fox], report, decoder: d })
      expect(got?.choice.file).toBe('art/Idle.png')
    }
    expect(said).toEqual([
      '皮肤「狐狸」的图片 art/Work A.png 无法显示',
      '皮肤「狐狸」的图片 working.webp 尺寸 9000×9000 超过上限 4096×4096',
    ])
  })

  it('ends at the shiba still when every custom picture fails, and at nothing when that fails too', async () => {
    const fox = pkg({ 'idle.png': 'u1' }, {})
    const resolved = resolvePose('fox', 'talk', [fox])
    const good = new FakeDecoder({ u1: png(4, 4, true), '/skins/shiba/talk.webp': webpX(336, 336) })
    expect((await loadPosePicture(resolved, { drawnSize: null, customSkins: [fox], decoder: good }))?.choice.url).toBe('/skins/shiba/talk.webp')
    const said: string[] = []
    const none = new FakeDecoder({})
    expect(await loadPosePicture(resolved, { drawnSize: null, customSkins: [fox], decoder: none, report: (t) => said.push(t) })).toBeNull()
    expect(said).toEqual(['皮肤「狐狸」的图片 idle.png 无法显示', '皮肤「元气柴犬」的图片 /skins/shiba/talk.webp 无法显示'])
  })
})

describe('checkCustomSkin', () => {
  it.each<[string, CustomSkinPackage, Record<string, Uint8Array>, string[]]>([
    ['a sound package', pkg({ 'a.png': 'u1' }, { idle: { file: 'a.png' } }), { u1: png(10, 10) }, []],
    ['states missing', pkg({}, undefined), {}, ['皮肤「狐狸」的 skin.json 中 states 缺失或不是对象']],
    ['states an array', pkg({}, [{ file: 'a.png' }]), {}, ['皮肤「狐狸」的 skin.json 中 states 缺失或不是对象']],
    ['file not text', pkg({ 'a.png': 'u1' }, { idle: { file: 'a.png' }, talk: { file: 3 } }), { u1: png(10, 10) }, ['皮肤「狐狸」的 skin.json 中姿势 talk 的 file 不是文本']],
    [
      'pictures failing and too large, named by the manifest',
      pkg({ 'art/Idle A.png': 'u1', 'Pics/Working.WEBP': 'u2' }, { idle: { file: 'art/Idle A.png' }, working: { file: 'Pics/Working.WEBP' } }, '<b>x</b>'),
      { u1: png(3, 3, true), u2: webpX(5000, 300) },
      ['皮肤「<b>x</b>」的图片 art/Idle A.png 无法显示', '皮肤「<b>x</b>」的图片 Pics/Working.WEBP 尺寸 5000×300 超过上限 4096×4096'],
    ],
    ['no name: the id', pkg({ 'a.png': 'u1' }, { idle: { file: 'a.png' } }, 7), { u1: png(3, 3, true) }, ['皮肤「fox」的图片 a.png 无法显示']],
  ])('%s', async (_, p, files, want) => {
    expect(await checkCustomSkin(p, new FakeDecoder(files))).toEqual(want)
  })

  it('never throws on packages that are not what they claim', async () => {
    const odd = [
      { id: 'x', manifest: null, assets: null },
      { id: 'x', manifest: 'skin', assets: ['a'] },
      { id: '__proto__', manifest: JSON.parse('{"states": {"__proto__": {"file": "a.png"}}}'), assets: JSON.parse('{"__proto__": "u"}') },
    ] as CustomSkinPackage[]
    for (const p of odd) await expect(checkCustomSkin(p, new FakeDecoder({}))).resolves.toBeInstanceOf(Array)
  })
})
