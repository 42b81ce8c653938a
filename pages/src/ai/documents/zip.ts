import { Inflate } from 'fflate'
import { DocumentReadError } from './types'
import { pace } from './pacing'

// Office files are ZIP archives. We read the central directory ourselves and inflate
// only the parts a reader asks for, in small steps, counting the bytes as they come
// out: a few KB of deflated zeros can claim gigabytes, and the sizes in the
// directory are whatever the file says they are.
export const MAX_PART_BYTES = 64 * 1024 * 1024
export const MAX_TOTAL_BYTES = 160 * 1024 * 1024
export const MAX_ENTRIES = 20000

export const TOO_LARGE_MESSAGE = '文件解压后内容过大，无法读取'

export function corrupt(detail: string): DocumentReadError {
  return new DocumentReadError(`文件已损坏或格式不正确：${detail}`)
}

function tooLarge(): DocumentReadError {
  return new DocumentReadError(TOO_LARGE_MESSAGE)
}

interface ZipEntry {
  name: string
  method: number
  crc: number
  flags: number
  compressedSize: number
  uncompressedSize: number
  localOffset: number
}

// Deflate can expand one input byte to about a thousand, so 4 KB in gives at most
// ~4 MB out before the counter gets a look at it. Larger steps also inflate slower:
// the output buffer grows by copying.
const INPUT_STEP = 4 * 1024
const STORED_STEP = 256 * 1024

const utf8 = new TextDecoder('utf-8')

export class ZipArchive {
  private readonly entries = new Map<string, ZipEntry>()
  private inflated = 0

  private constructor(private readonly bytes: Uint8Array) {}

  /** Reads the central directory; no part is inflated yet. */
  static open(bytes: Uint8Array): ZipArchive {
    const zip = new ZipArchive(bytes)
    zip.readDirectory()
    return zip
  }

  /** Part names are compared without case, as the packaging rules say. */
  has(name: string): boolean {
    return this.entries.has(partKey(name))
  }

  names(): string[] {
    return [...this.entries.values()].map((e) => e.name)
  }

  /** The whole part as text (UTF-8, or UTF-16 when it starts with a byte-order mark). */
  async readText(name: string, signal?: AbortSignal): Promise<string> {
    let out = ''
    await this.streamText(name, (chunk) => {
      out += chunk
    }, signal)
    return out
  }

  /**
   * Feeds the part to `sink` as decoded text in pieces, yielding to the event loop
   * between pieces. When `sink` returns false, inflating stops there.
   */
  async streamText(
    name: string,
    sink: (chunk: string) => boolean | void,
    signal?: AbortSignal,
  ): Promise<void> {
    let decoder: TextDecoder | undefined
    let stopped = false
    await this.streamBytes(name, (bytes) => {
      if (!decoder) decoder = pickDecoder(bytes)
      const text = decoder.decode(bytes, { stream: true })
      if (text && sink(text) === false) stopped = true
      return !stopped
    }, signal)
    if (!stopped && decoder) {
      const tail = decoder.decode()
      if (tail) sink(tail)
    }
  }

  async readBytes(name: string, signal?: AbortSignal): Promise<Uint8Array> {
    const parts: Uint8Array[] = []
    let size = 0
    await this.streamBytes(name, (bytes) => {
      parts.push(bytes.slice())
      size += bytes.length
    }, signal)
    const out = new Uint8Array(size)
    let at = 0
    for (const p of parts) {
      out.set(p, at)
      at += p.length
    }
    return out
  }

  private async streamBytes(
    name: string,
    sink: (bytes: Uint8Array) => boolean | void,
    signal?: AbortSignal,
  ): Promise<void> {
    const entry = this.entries.get(partKey(name))
    if (!entry) throw corrupt(`缺少 ${name}`)
    if (entry.uncompressedSize > MAX_PART_BYTES) throw tooLarge()
    const data = this.entryData(entry)
    let partBytes = 0
    let stop = false
    const count = (chunk: Uint8Array): void => {
      if (stop || chunk.length === 0) return
      partBytes += chunk.length
      this.inflated += chunk.length
      if (partBytes > MAX_PART_BYTES || this.inflated > MAX_TOTAL_BYTES) throw tooLarge()
      if (sink(chunk) === false) stop = true
    }

    if (entry.method === 0) {
      for (let at = 0; at < data.length && !stop; at += STORED_STEP) {
        count(data.subarray(at, Math.min(data.length, at + STORED_STEP)))
        await pace(signal)
      }
      return
    }
    if (entry.method !== 8) throw corrupt(`${name} 使用了不支持的压缩方式`)

    // Inflate once only to count, so an oversized part is refused before any of it is
    // decoded or parsed; then again for the reader, which is cheap next to parsing.
    const limit = Math.min(MAX_PART_BYTES, MAX_TOTAL_BYTES - this.inflated)
    const size = await this.inflate(entry, data, limit, () => {}, signal)
    this.inflated += size
    await this.inflate(entry, data, size, (chunk) => {
      if (stop || chunk.length === 0) return
      if (sink(chunk) === false) stop = true
    }, signal, () => stop)
  }

  private async inflate(
    entry: ZipEntry,
    data: Uint8Array,
    limit: number,
    onChunk: (chunk: Uint8Array) => void,
    signal?: AbortSignal,
    stopped?: () => boolean,
  ): Promise<number> {
    let size = 0
    const take = (chunk: Uint8Array): void => {
      size += chunk.length
      if (size > limit) throw tooLarge()
      onChunk(chunk)
    }
    try {
      if (typeof DecompressionStream === 'function') await inflateNative(entry, data, take, signal, stopped)
      else await inflateScript(data, take, signal, stopped)
    } catch (err) {
      if (err instanceof DocumentReadError || isAbort(err) || signal?.aborted) throw err
      throw corrupt(`${entry.name} 无法解压`)
    }
    return size
  }

  private entryData(entry: ZipEntry): Uint8Array {
    const b = this.bytes
    const at = entry.localOffset
    if (at + 30 > b.length || readU32(b, at) !== 0x04034b50) throw corrupt(`${entry.name} 的文件头无效`)
    const start = at + 30 + readU16(b, at + 26) + readU16(b, at + 28)
    const end = start + entry.compressedSize
    if (end > b.length) throw corrupt(`${entry.name} 的数据不完整`)
    return b.subarray(start, end)
  }

  private readDirectory(): void {
    const b = this.bytes
    // The end record sits in the last 22 bytes plus an archive comment of up to 64 KB.
    let eocd = -1
    for (let i = b.length - 22; i >= Math.max(0, b.length - 22 - 0xffff); i--) {
      if (b[i] === 0x50 && readU32(b, i) === 0x06054b50) {
        eocd = i
        break
      }
    }
    if (eocd < 0) throw corrupt('找不到 ZIP 目录')
    const total = readU16(b, eocd + 10)
    const dirSize = readU32(b, eocd + 12)
    const dirOffset = readU32(b, eocd + 16)
    if (total > MAX_ENTRIES) throw tooLarge()
    if (dirOffset + dirSize > b.length) throw corrupt('ZIP 目录超出文件范围')

    let at = dirOffset
    for (let i = 0; i < total; i++) {
      if (at + 46 > b.length || readU32(b, at) !== 0x02014b50) throw corrupt('ZIP 目录项无效')
      const flags = readU16(b, at + 8)
      const method = readU16(b, at + 10)
      const crc = readU32(b, at + 16)
      const compressedSize = readU32(b, at + 20)
      const uncompressedSize = readU32(b, at + 24)
      const nameLength = readU16(b, at + 28)
      const extraLength = readU16(b, at + 30)
      const commentLength = readU16(b, at + 32)
      const localOffset = readU32(b, at + 42)
      const nameBytes = b.subarray(at + 46, at + 46 + nameLength)
      const name = flags & 0x800 ? utf8.decode(nameBytes) : latin1(nameBytes)
      at += 46 + nameLength + extraLength + commentLength
      if (name.endsWith('/')) continue
      this.entries.set(partKey(name), {
        name,
        method,
        crc,
        flags,
        compressedSize,
        uncompressedSize,
        localOffset,
      })
    }
  }
}

/**
 * The browser's own inflater, many times faster than one in script. It reads gzip, not
 * raw deflate (Chromium 102 has no "deflate-raw"), so the part is framed as a gzip member
 * with the CRC and size the archive gives; the frame's check then covers the part too.
 * Input goes in a few KB at a time, so no single step makes much more than the counter
 * has seen.
 */
async function inflateNative(
  entry: ZipEntry,
  data: Uint8Array,
  take: (chunk: Uint8Array) => void,
  signal?: AbortSignal,
  stopped?: () => boolean,
): Promise<void> {
  const header = Uint8Array.of(0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff)
  const trailer = new Uint8Array(8)
  const view = new DataView(trailer.buffer)
  view.setUint32(0, entry.crc, true)
  view.setUint32(4, entry.uncompressedSize >>> 0, true)
  let at = -1
  const source = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (at < 0) {
        controller.enqueue(header)
        at = 0
      } else if (at < data.length) {
        const end = Math.min(data.length, at + INPUT_STEP)
        controller.enqueue(data.subarray(at, end))
        at = end
      } else {
        controller.enqueue(trailer)
        controller.close()
      }
    },
  })
  const gunzip = new DecompressionStream('gzip') as unknown as TransformStream<Uint8Array, Uint8Array>
  const reader = source.pipeThrough(gunzip).getReader()
  try {
    for (;;) {
      const { done, value } = await reader.read()
      if (done) return
      take(value)
      if (stopped?.()) return
      await pace(signal)
    }
  } finally {
    reader.cancel().catch(() => {})
  }
}

/** fflate's inflater, where the browser has none of its own. */
async function inflateScript(
  data: Uint8Array,
  take: (chunk: Uint8Array) => void,
  signal?: AbortSignal,
  stopped?: () => boolean,
): Promise<void> {
  const inflater = new Inflate(take)
  for (let at = 0; at < data.length && !stopped?.(); ) {
    const end = Math.min(data.length, at + INPUT_STEP)
    inflater.push(data.subarray(at, end), end === data.length)
    at = end
    await pace(signal)
  }
}

function partKey(name: string): string {
  return name.replace(/^\//, '').toLowerCase()
}

function pickDecoder(first: Uint8Array): TextDecoder {
  if (first[0] === 0xff && first[1] === 0xfe) return new TextDecoder('utf-16le')
  if (first[0] === 0xfe && first[1] === 0xff) return new TextDecoder('utf-16be')
  return new TextDecoder('utf-8')
}

function latin1(bytes: Uint8Array): string {
  let s = ''
  for (const c of bytes) s += String.fromCharCode(c)
  return s
}

function isAbort(err: unknown): boolean {
  return err instanceof Error && err.name === 'AbortError'
}

export function readU16(b: Uint8Array, at: number): number {
  return b[at] | (b[at + 1] << 8)
}

export function readU32(b: Uint8Array, at: number): number {
  return (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0
}

/**
 * Resolves a relationship target against the folder of the part that points at it.
 * Targets may be absolute ("/xl/worksheets/sheet1.xml") or relative with "..".
 */
export function resolvePartName(fromPart: string, target: string): string {
  const clean = target.split('#')[0]
  const base = clean.startsWith('/') ? [] : fromPart.split('/').slice(0, -1)
  const out = [...base]
  for (const seg of clean.split('/')) {
    if (seg === '' || seg === '.') continue
    if (seg === '..') out.pop()
    else out.push(decodePartSegment(seg))
  }
  return out.join('/')
}

function decodePartSegment(seg: string): string {
  try {
    return decodeURIComponent(seg)
  } catch {
    return seg
  }
}
