// Loading a skin's pictures safely: the size is read from the file's header before anything
// decodes it, pictures are kept at the size they are drawn, and a picture that fails gives
// way to the next one of the pose's chain instead of leaving the pet blank.
import { customStates, skinDisplayName } from './resolve'
import type { PictureChoice, ResolvedPose } from './resolve'
import type { CustomSkinPackage } from './types'

/** Larger pictures would decode to hundreds of megabytes in the process all windows share. */
export const MAX_PICTURE_SIDE = 4096

export interface PictureSize {
  width: number
  height: number
}

const u16be = (b: Uint8Array, i: number) => (b[i] << 8) | b[i + 1]
const u16le = (b: Uint8Array, i: number) => b[i] | (b[i + 1] << 8)
const u24le = (b: Uint8Array, i: number) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16)
const u32be = (b: Uint8Array, i: number) => ((b[i] << 24) >>> 0) + ((b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3])
const ascii = (b: Uint8Array, i: number, s: string) => s.split('').every((ch, k) => b[i + k] === ch.charCodeAt(0))

function jpegSize(b: Uint8Array): PictureSize | null {
  let i = 2
  while (i + 9 < b.length) {
    if (b[i] !== 0xff) return null
    const marker = b[i + 1]
    if (marker === 0xff) {
      i++
      continue
    }
    if (marker === 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) {
      i += 2
      continue
    }
    const length = u16be(b, i + 2)
    const isFrame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc
    if (isFrame) return { width: u16be(b, i + 7), height: u16be(b, i + 5) }
    if (length < 2) return null
    i += 2 + length
  }
  return null
}

/** The pixel size written in a PNG, GIF, WebP or JPEG header; null when it cannot be read. */
export function pictureSize(b: Uint8Array): PictureSize | null {
  if (b.length >= 24 && b[0] === 0x89 && ascii(b, 1, 'PNG') && ascii(b, 12, 'IHDR')) {
    return { width: u32be(b, 16), height: u32be(b, 20) }
  }
  if (b.length >= 10 && (ascii(b, 0, 'GIF87a') || ascii(b, 0, 'GIF89a'))) {
    return { width: u16le(b, 6), height: u16le(b, 8) }
  }
  if (b.length >= 30 && ascii(b, 0, 'RIFF') && ascii(b, 8, 'WEBP')) {
    if (ascii(b, 12, 'VP8X')) return { width: u24le(b, 24) + 1, height: u24le(b, 27) + 1 }
    if (ascii(b, 12, 'VP8L') && b[20] === 0x2f) {
      const bits = b[21] | (b[22] << 8) | (b[23] << 16) | (b[24] << 24)
      return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 }
    }
    if (ascii(b, 12, 'VP8 ') && b[23] === 0x9d && b[24] === 0x01 && b[25] === 0x2a) {
      return { width: u16le(b, 26) & 0x3fff, height: u16le(b, 28) & 0x3fff }
    }
    return null
  }
  if (b.length >= 4 && b[0] === 0xff && b[1] === 0xd8) return jpegSize(b)
  return null
}

export interface DecodedPicture {
  image: CanvasImageSource
  width: number
  height: number
  close(): void
}

/** How pictures are fetched and decoded; the browser's by default, a fake in tests. */
export interface PictureDecoder {
  fetchBytes(url: string): Promise<Uint8Array>
  /** Decodes, scaled down to `fit` when given (never up). */
  decode(bytes: Uint8Array, fit: PictureSize | null): Promise<DecodedPicture>
}

export const browserDecoder: PictureDecoder = {
  fetchBytes(url) {
    // The engine's fetch() does not reach the app's own scheme; XHR does, and data: too.
    return new Promise<Uint8Array>((resolve, reject) => {
      const xhr = new XMLHttpRequest()
      xhr.open('GET', url)
      xhr.responseType = 'arraybuffer'
      xhr.onload = () => {
        const ok = xhr.status === 200 || (xhr.status === 0 && xhr.response instanceof ArrayBuffer && xhr.response.byteLength > 0)
        if (ok && xhr.response instanceof ArrayBuffer) resolve(new Uint8Array(xhr.response))
        else reject(new Error(`HTTP ${xhr.status}`))
      }
      xhr.onerror = () => reject(new Error('network'))
      xhr.send()
    })
  },
  async decode(bytes, fit) {
    const blob = new Blob([bytes as Uint8Array<ArrayBuffer>])
    const bitmap = fit
      ? await createImageBitmap(blob, { resizeWidth: fit.width, resizeHeight: fit.height, resizeQuality: 'high' })
      : await createImageBitmap(blob)
    return { image: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close() }
  },
}

export class PictureError extends Error {
  constructor(
    readonly reason: 'failed' | 'too-large',
    readonly size: PictureSize | null,
  ) {
    super(reason === 'too-large' && size ? `${size.width}×${size.height}` : reason)
  }
}

/** The size to keep a picture at: within `box`, aspect kept, never larger than the picture. */
export function fitWithin(size: PictureSize, box: PictureSize | null): PictureSize | null {
  if (!box) return null
  const scale = Math.min(1, box.width / size.width, box.height / size.height)
  if (!(scale > 0) || scale >= 1) return null
  return { width: Math.max(1, Math.round(size.width * scale)), height: Math.max(1, Math.round(size.height * scale)) }
}

/**
 * Fetches and decodes one picture. Its header is read first: an unreadable header or a side
 * over 4096 pixels is refused before any decoder sees the bytes.
 */
export async function loadPicture(url: string, drawnSize: PictureSize | null, decoder: PictureDecoder = browserDecoder): Promise<DecodedPicture> {
  let bytes: Uint8Array
  try {
    bytes = await decoder.fetchBytes(url)
  } catch {
    throw new PictureError('failed', null)
  }
  const size = pictureSize(bytes)
  if (!size || size.width < 1 || size.height < 1) throw new PictureError('failed', size)
  if (size.width > MAX_PICTURE_SIDE || size.height > MAX_PICTURE_SIDE) throw new PictureError('too-large', size)
  try {
    return await decoder.decode(bytes, fitWithin(size, drawnSize))
  } catch {
    throw new PictureError('failed', size)
  }
}

// --- what the user is told --------------------------------------------------------------------

export function pictureProblemText(skinName: string, file: string, error: PictureError): string {
  if (error.reason === 'too-large' && error.size) {
    return `皮肤「${skinName}」的图片 ${file} 尺寸 ${error.size.width}×${error.size.height} 超过上限 ${MAX_PICTURE_SIDE}×${MAX_PICTURE_SIDE}`
  }
  return `皮肤「${skinName}」的图片 ${file} 无法显示`
}

/** Passes each distinct problem text on once, however often the pose is drawn again. */
export function onceEach(sink: (text: string) => void): (text: string) => void {
  const seen = new Set<string>()
  return (text) => {
    if (seen.has(text)) return
    seen.add(text)
    sink(text)
  }
}

export interface LoadedPose {
  choice: PictureChoice
  picture: DecodedPicture
}

export interface PoseLoadOptions {
  drawnSize: PictureSize | null
  customSkins?: readonly CustomSkinPackage[] | null
  report?: (text: string) => void
  decoder?: PictureDecoder
}

/**
 * Loads the first picture of the pose's chain that decodes, reporting each one that does not.
 * Null only when even the built-in still fails.
 */
export async function loadPosePicture(resolved: ResolvedPose, options: PoseLoadOptions): Promise<LoadedPose | null> {
  const name = skinDisplayName(resolved.skinId, options.customSkins)
  for (const choice of resolved.pictures) {
    try {
      return { choice, picture: await loadPicture(choice.url, options.drawnSize, options.decoder) }
    } catch (e) {
      const error = e instanceof PictureError ? e : new PictureError('failed', null)
      options.report?.(pictureProblemText(choice.builtin ? skinDisplayName('shiba') : name, choice.file, error))
    }
  }
  return null
}

// --- checking a whole package --------------------------------------------------------------

/**
 * Everything about a custom skin that will not show as its author meant: `states` missing or
 * not an object, a `file` that is not text, and every picture that fails or is too large.
 * Nothing throws; the pet draws its fallbacks meanwhile.
 */
export async function checkCustomSkin(pkg: CustomSkinPackage, decoder: PictureDecoder = browserDecoder): Promise<string[]> {
  const name = skinDisplayName(pkg.id, [pkg])
  const problems: string[] = []
  const states = customStates(pkg)
  const files: string[] = []
  if (!states) {
    problems.push(`皮肤「${name}」的 skin.json 中 states 缺失或不是对象`)
  } else {
    for (const [pose, state] of Object.entries(states)) {
      if (typeof state !== 'object' || state === null || Array.isArray(state)) continue
      const file = Object.prototype.hasOwnProperty.call(state, 'file') ? (state as Record<string, unknown>).file : undefined
      if (typeof file === 'string') {
        if (!files.includes(file)) files.push(file)
      } else {
        problems.push(`皮肤「${name}」的 skin.json 中姿势 ${pose} 的 file 不是文本`)
      }
    }
  }
  const assets = new Map<string, string>()
  if (typeof pkg.assets === 'object' && pkg.assets !== null && !Array.isArray(pkg.assets)) {
    for (const [file, url] of Object.entries(pkg.assets)) if (typeof url === 'string') assets.set(file, url)
  }
  for (const file of [...files, ...[...assets.keys()].filter((f) => !files.includes(f))]) {
    const url = assets.get(file)
    if (url === undefined) {
      problems.push(`皮肤「${name}」的图片 ${file} 无法显示`)
      continue
    }
    try {
      const picture = await loadPicture(url, { width: 1, height: 1 }, decoder)
      picture.close()
    } catch (e) {
      problems.push(pictureProblemText(name, file, e instanceof PictureError ? e : new PictureError('failed', null)))
    }
  }
  return problems
}
