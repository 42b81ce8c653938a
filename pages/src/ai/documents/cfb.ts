import { corrupt, readU16, readU32 } from './zip'

// A compound file (the container of .doc, .xls, .ppt and password-protected Office
// files) is a small FAT file system. We only need the streams at its top level, so
// this reader lists those and reads one stream at a time. Every chain walk is bounded
// by the number of sectors in the file, so a loop in the tables ends the read instead
// of the page.

const SIGNATURE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]
const END_OF_CHAIN = 0xfffffffe
const FREE = 0xffffffff
const MAX_DIRECTORY_ENTRIES = 65536

export function isCompoundFile(bytes: Uint8Array): boolean {
  return SIGNATURE.every((b, i) => bytes[i] === b)
}

interface DirEntry {
  name: string
  type: number
  left: number
  right: number
  child: number
  start: number
  size: number
}

export class CompoundFile {
  private readonly sectorSize: number
  private readonly miniSectorSize: number
  private readonly miniCutoff: number
  private readonly sectorCount: number
  private readonly fat: Uint32Array
  private readonly entries: DirEntry[]
  private miniFat?: Uint32Array
  private miniStream?: Uint8Array

  private constructor(private readonly bytes: Uint8Array) {
    if (bytes.length < 512 || !isCompoundFile(bytes)) throw corrupt('不是有效的复合文档')
    const shift = readU16(bytes, 0x1e)
    const miniShift = readU16(bytes, 0x20)
    if ((shift !== 9 && shift !== 12) || miniShift !== 6) throw corrupt('复合文档扇区大小无效')
    this.sectorSize = 1 << shift
    this.miniSectorSize = 1 << miniShift
    this.miniCutoff = readU32(bytes, 0x38)
    this.sectorCount = Math.floor((bytes.length - this.sectorSize) / this.sectorSize)
    if (this.sectorCount <= 0) throw corrupt('复合文档不完整')
    this.fat = this.readFat()
    this.entries = this.readDirectory(readU32(bytes, 0x30))
  }

  static open(bytes: Uint8Array): CompoundFile {
    return new CompoundFile(bytes)
  }

  /** Names of the streams directly under the root storage. */
  streamNames(): string[] {
    return this.rootChildren()
      .filter((e) => e.type === 2)
      .map((e) => e.name)
  }

  hasStream(name: string): boolean {
    return this.findStream(name) !== undefined
  }

  /** A top-level stream's bytes, or undefined when there is none by that name (case-insensitive). */
  readStream(name: string): Uint8Array | undefined {
    const entry = this.findStream(name)
    if (!entry) return undefined
    if (entry.size < this.miniCutoff) return this.readMini(entry)
    return this.readChain(entry.start, entry.size)
  }

  private findStream(name: string): DirEntry | undefined {
    const key = name.toLowerCase()
    return this.rootChildren().find((e) => e.type === 2 && e.name.toLowerCase() === key)
  }

  private sectorOffset(sector: number): number {
    return (sector + 1) * this.sectorSize
  }

  private readFat(): Uint32Array {
    const b = this.bytes
    const fatSectors: number[] = []
    for (let i = 0; i < 109; i++) {
      const s = readU32(b, 0x4c + i * 4)
      if (s === FREE || s === END_OF_CHAIN) break
      fatSectors.push(s)
    }
    // Further FAT sector numbers live in a chain of DIFAT sectors.
    const perDifat = this.sectorSize / 4 - 1
    let difat = readU32(b, 0x44)
    let guard = 0
    while (difat < this.sectorCount && guard++ <= this.sectorCount) {
      const at = this.sectorOffset(difat)
      for (let i = 0; i < perDifat; i++) {
        const s = readU32(b, at + i * 4)
        if (s === FREE || s === END_OF_CHAIN) continue
        fatSectors.push(s)
      }
      difat = readU32(b, at + perDifat * 4)
    }
    if (fatSectors.length > this.sectorCount) throw corrupt('复合文档分配表无效')
    const per = this.sectorSize / 4
    const fat = new Uint32Array(fatSectors.length * per)
    fatSectors.forEach((s, k) => {
      if (s >= this.sectorCount) throw corrupt('复合文档分配表无效')
      const at = this.sectorOffset(s)
      for (let i = 0; i < per; i++) fat[k * per + i] = readU32(this.bytes, at + i * 4)
    })
    return fat
  }

  /** The sector numbers of a chain, stopping at its end, at a loop, or outside the file. */
  private chain(start: number, table: Uint32Array, limit: number): number[] {
    const out: number[] = []
    let s = start
    while (s !== END_OF_CHAIN && s !== FREE) {
      if (s >= table.length || s >= limit || out.length >= limit) throw corrupt('复合文档扇区链无效')
      out.push(s)
      s = table[s]
    }
    return out
  }

  private readChain(start: number, size: number): Uint8Array {
    if (size > this.bytes.length) throw corrupt('复合文档流长度无效')
    const sectors = this.chain(start, this.fat, this.sectorCount)
    const out = new Uint8Array(Math.min(size, sectors.length * this.sectorSize))
    let at = 0
    for (const s of sectors) {
      if (at >= out.length) break
      const from = this.sectorOffset(s)
      const part = this.bytes.subarray(from, Math.min(from + this.sectorSize, from + out.length - at))
      out.set(part, at)
      at += part.length
    }
    if (at < size) throw corrupt('复合文档流不完整')
    return out
  }

  private readMini(entry: DirEntry): Uint8Array {
    if (!this.miniStream || !this.miniFat) {
      const root = this.entries[0]
      this.miniStream = root.size ? this.readChain(root.start, root.size) : new Uint8Array(0)
      const first = readU32(this.bytes, 0x3c)
      const count = readU32(this.bytes, 0x40)
      const raw = count && first !== END_OF_CHAIN ? this.readChain(first, Math.min(count, this.sectorCount) * this.sectorSize) : new Uint8Array(0)
      const table = new Uint32Array(raw.length / 4)
      for (let i = 0; i < table.length; i++) table[i] = readU32(raw, i * 4)
      this.miniFat = table
    }
    const limit = Math.floor(this.miniStream.length / this.miniSectorSize)
    const sectors = this.chain(entry.start, this.miniFat, limit)
    const out = new Uint8Array(entry.size)
    let at = 0
    for (const s of sectors) {
      if (at >= out.length) break
      const from = s * this.miniSectorSize
      const n = Math.min(this.miniSectorSize, out.length - at)
      out.set(this.miniStream.subarray(from, from + n), at)
      at += n
    }
    if (at < entry.size) throw corrupt('复合文档流不完整')
    return out
  }

  private readDirectory(start: number): DirEntry[] {
    const sectors = this.chain(start, this.fat, this.sectorCount)
    const entries: DirEntry[] = []
    const perSector = this.sectorSize / 128
    for (const s of sectors) {
      const base = this.sectorOffset(s)
      for (let i = 0; i < perSector && entries.length < MAX_DIRECTORY_ENTRIES; i++) {
        const at = base + i * 128
        const nameLength = Math.min(64, readU16(this.bytes, at + 0x40))
        let name = ''
        for (let k = 0; k + 1 < nameLength - 1; k += 2) name += String.fromCharCode(readU16(this.bytes, at + k))
        entries.push({
          name,
          type: this.bytes[at + 0x42],
          left: readU32(this.bytes, at + 0x44),
          right: readU32(this.bytes, at + 0x48),
          child: readU32(this.bytes, at + 0x4c),
          start: readU32(this.bytes, at + 0x74),
          // Version 3 files leave the high half of the size undefined.
          size: readU32(this.bytes, at + 0x78),
        })
      }
    }
    if (!entries.length || entries[0].type !== 5) throw corrupt('复合文档目录无效')
    return entries
  }

  private rootChildren(): DirEntry[] {
    // The children of a storage form a tree through their left and right links.
    const out: DirEntry[] = []
    const seen = new Set<number>()
    const stack = [this.entries[0].child]
    while (stack.length) {
      const id = stack.pop()!
      if (id === FREE || id >= this.entries.length || seen.has(id)) continue
      seen.add(id)
      const e = this.entries[id]
      out.push(e)
      stack.push(e.left, e.right)
    }
    return out
  }
}
