// Builds small compound files for tests: 512-byte sectors, every stream padded to
// 4 KB so it lives in the main FAT, one FAT sector.
const END = 0xfffffffe
const FREE = 0xffffffff

export function buildCompoundFile(
  streams: Record<string, Uint8Array>,
  edit?: (fat: number[]) => void,
): Uint8Array {
  const names = Object.keys(streams)
  const entries = names.length + 1
  const dirSectors = Math.ceil(entries / 4)
  const padded = names.map((n) => {
    const s = streams[n]
    const out = new Uint8Array(Math.max(4096, Math.ceil(s.length / 512) * 512))
    out.set(s)
    return { name: n, data: out, size: Math.max(4096, s.length) }
  })
  const fat: number[] = [0xfffffffd]
  const chainOf = (count: number): number => {
    const start = fat.length
    for (let i = 0; i < count; i++) fat.push(i === count - 1 ? END : fat.length + 1)
    return start
  }
  const dirStart = chainOf(dirSectors)
  const starts = padded.map((p) => chainOf(p.data.length / 512))
  if (fat.length > 128) throw new Error('test file too large for one FAT sector')
  edit?.(fat)
  while (fat.length < 128) fat.push(FREE)

  const sectors = 1 + dirSectors + padded.reduce((n, p) => n + p.data.length / 512, 0)
  const out = new Uint8Array(512 * (1 + sectors))
  const view = new DataView(out.buffer)
  out.set([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1])
  view.setUint16(0x18, 0x3e, true)
  view.setUint16(0x1a, 3, true)
  view.setUint16(0x1c, 0xfffe, true)
  view.setUint16(0x1e, 9, true)
  view.setUint16(0x20, 6, true)
  view.setUint32(0x2c, 1, true)
  view.setUint32(0x30, dirStart, true)
  view.setUint32(0x38, 4096, true)
  view.setUint32(0x3c, END, true)
  view.setUint32(0x44, END, true)
  view.setUint32(0x4c, 0, true)
  for (let i = 1; i < 109; i++) view.setUint32(0x4c + i * 4, FREE, true)
  fat.forEach((v, i) => view.setUint32(512 + i * 4, v, true))

  const dirAt = 512 * (1 + dirStart)
  const writeEntry = (index: number, name: string, type: number, right: number, child: number, start: number, size: number): void => {
    const at = dirAt + index * 128
    for (let i = 0; i < name.length; i++) view.setUint16(at + i * 2, name.charCodeAt(i), true)
    view.setUint16(at + 0x40, (name.length + 1) * 2, true)
    out[at + 0x42] = type
    view.setUint32(at + 0x44, FREE, true)
    view.setUint32(at + 0x48, right, true)
    view.setUint32(at + 0x4c, child, true)
    view.setUint32(at + 0x74, start, true)
    view.setUint32(at + 0x78, size, true)
  }
  writeEntry(0, 'Root Entry', 5, FREE, names.length ? 1 : FREE, END, 0)
  padded.forEach((p, i) => {
    // A right-leaning list is a valid (if unbalanced) sibling tree.
    writeEntry(i + 1, p.name, 2, i + 2 <= names.length ? i + 2 : FREE, FREE, starts[i], p.size)
    out.set(p.data, 512 * (1 + starts[i]))
  })
  return out
}

/**
 * A Word 97 document: a FIB in "WordDocument" and a piece table in "1Table". Each piece
 * is text stored either as UTF-16 or as 8-bit ("compressed") characters.
 */
export function buildWordDocument(
  pieces: { text: string; compressed?: boolean }[],
  opts: { nFib?: number; encrypted?: boolean } = {},
): Uint8Array {
  const FIB_SIZE = 0x9a + 34 * 8
  const chunks: Uint8Array[] = []
  let fcAt = FIB_SIZE
  const pcds: { cp: number; fc: number; compressed: boolean }[] = []
  let cp = 0
  for (const p of pieces) {
    const bytes = p.compressed
      ? Uint8Array.from([...p.text].map((c) => c.charCodeAt(0)))
      : new Uint8Array(new Uint16Array([...p.text].map((c) => c.charCodeAt(0))).buffer)
    pcds.push({ cp, fc: fcAt, compressed: !!p.compressed })
    chunks.push(bytes)
    fcAt += bytes.length
    cp += p.text.length
  }
  const word = new Uint8Array(fcAt)
  const w = new DataView(word.buffer)
  w.setUint16(0, 0xa5ec, true)
  w.setUint16(2, opts.nFib ?? 0xc1, true)
  w.setUint16(0x0a, 0x0200 | (opts.encrypted ? 0x0100 : 0), true)
  w.setUint16(0x20, 14, true)
  w.setUint16(0x3e, 22, true)
  w.setUint32(0x40 + 12, cp, true)
  w.setUint16(0x98, 34, true)
  let at = FIB_SIZE
  for (const c of chunks) {
    word.set(c, at)
    at += c.length
  }

  const n = pieces.length
  const plc = new Uint8Array((n + 1) * 4 + n * 8)
  const p = new DataView(plc.buffer)
  pcds.forEach((pcd, i) => {
    p.setUint32(i * 4, pcd.cp, true)
    p.setUint32((n + 1) * 4 + i * 8 + 2, pcd.compressed ? (pcd.fc * 2) | 0x40000000 : pcd.fc, true)
  })
  p.setUint32(n * 4, cp, true)
  const table = new Uint8Array(16 + 5 + plc.length)
  table[16] = 0x02
  new DataView(table.buffer).setUint32(17, plc.length, true)
  table.set(plc, 21)
  w.setUint32(0x9a + 33 * 8, 16, true)
  w.setUint32(0x9a + 33 * 8 + 4, 5 + plc.length, true)
  return buildCompoundFile({ WordDocument: word, '1Table': table })
}
