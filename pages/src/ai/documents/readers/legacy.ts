import { DocumentReadError, type ReaderInput, type ReaderOutput } from '../types'
import { CompoundFile } from '../cfb'
import { corrupt, readU16, readU32 } from '../zip'
import { flattenTableRow } from '../tableRows'
import { normaliseText } from '../text'
import { pace } from '../pacing'
import { UNSUPPORTED_ZIP } from './office'

export const DOC_WARNING = '检测到旧版二进制 .doc 文件，已提取可读正文；建议在 WPS/Word 中另存为 .docx 上传以获取最精准的格式。'
export const PASSWORD_MESSAGE = '该文件设有打开密码，请先取消密码后再导入'
export const OLD_EXCEL_POWERPOINT = '暂不支持旧版 .xls / .ppt 格式，请另存为 .xlsx / .pptx 后再导入'
export const OLD_WORD = '暂不支持 Word 6.0/95 格式的 .doc，请在 Word/WPS 中另存为 .docx 后再导入'

/**
 * Files in the compound-file container: Word 97–2003 documents are read through
 * their piece table; password-protected files of any kind and old Excel and
 * PowerPoint files are refused with a message that says what to do.
 */
export async function readCompoundFile(input: ReaderInput): Promise<ReaderOutput> {
  const cfb = CompoundFile.open(input.bytes)
  // A password-protected .docx/.xlsx/.pptx is a compound file around the encrypted package.
  if (cfb.hasStream('EncryptedPackage')) throw new DocumentReadError(PASSWORD_MESSAGE)
  const word = cfb.readStream('WordDocument')
  if (word) return { text: await readWordBinary(cfb, word, input.signal), warning: DOC_WARNING }
  if (cfb.hasStream('Workbook') || cfb.hasStream('Book') || cfb.hasStream('PowerPoint Document')) {
    throw new DocumentReadError(OLD_EXCEL_POWERPOINT)
  }
  throw new DocumentReadError(UNSUPPORTED_ZIP)
}

const FIB_IDENT = 0xa5ec
const WORD97_NFIB = 0x00c1

async function readWordBinary(cfb: CompoundFile, doc: Uint8Array, signal: AbortSignal): Promise<string> {
  if (doc.length < 0x20 || readU16(doc, 0) !== FIB_IDENT) {
    // Word 6/95 documents share this ident; Word 2 and earlier do not.
    throw corrupt('Word 文档头无效')
  }
  const flags = readU16(doc, 0x0a)
  if (flags & 0x0100) throw new DocumentReadError(PASSWORD_MESSAGE)
  if (readU16(doc, 0x02) < WORD97_NFIB) throw new DocumentReadError(OLD_WORD)

  // The FIB's variable parts: counts of 16-bit and 32-bit fields, then (fc, lcb) pairs.
  const csw = readU16(doc, 0x20)
  const lwAt = 0x22 + csw * 2
  const cslw = readU16(doc, lwAt)
  const ccpText = readU32(doc, lwAt + 2 + 3 * 4)
  const blobAt = lwAt + 2 + cslw * 4 + 2
  const cbRgFcLcb = readU16(doc, blobAt - 2)
  const CLX = 33
  if (cbRgFcLcb <= CLX || blobAt + CLX * 8 + 8 > doc.length) throw corrupt('Word 文档头不完整')
  const fcClx = readU32(doc, blobAt + CLX * 8)
  const lcbClx = readU32(doc, blobAt + CLX * 8 + 4)

  const table = cfb.readStream(flags & 0x0200 ? '1Table' : '0Table')
  if (!table || fcClx + lcbClx > table.length || lcbClx === 0) throw corrupt('缺少 Word 文档的表格流')
  const pieces = readPieceTable(table.subarray(fcClx, fcClx + lcbClx))

  let raw = ''
  for (const piece of pieces) {
    if (piece.cpStart >= ccpText) break
    const count = Math.min(piece.cpEnd, ccpText) - piece.cpStart
    if (count <= 0) continue
    if (piece.compressed) {
      const from = piece.fc
      if (from + count > doc.length) throw corrupt('Word 正文超出文件范围')
      raw += cp1252.decode(doc.subarray(from, from + count))
    } else {
      const from = piece.fc
      if (from + count * 2 > doc.length) throw corrupt('Word 正文超出文件范围')
      raw += utf16.decode(doc.subarray(from, from + count * 2))
    }
    await pace(signal)
  }
  return normaliseText(wordCharsToText(raw))
}

const cp1252 = new TextDecoder('windows-1252')
const utf16 = new TextDecoder('utf-16le')

interface Piece {
  cpStart: number
  cpEnd: number
  fc: number
  compressed: boolean
}

/** The Clx: property runs we skip, then the piece table that maps text positions to bytes. */
function readPieceTable(clx: Uint8Array): Piece[] {
  let at = 0
  while (at < clx.length && clx[at] === 0x01) {
    const cb = readU16(clx, at + 1)
    at += 3 + cb
  }
  if (at + 5 > clx.length || clx[at] !== 0x02) throw corrupt('Word 文档缺少文本片段表')
  const lcb = readU32(clx, at + 1)
  const plc = clx.subarray(at + 5, at + 5 + lcb)
  if (plc.length !== lcb || (lcb - 4) % 12 !== 0) throw corrupt('Word 文本片段表无效')
  const n = (lcb - 4) / 12
  const pieces: Piece[] = []
  for (let i = 0; i < n; i++) {
    const cpStart = readU32(plc, i * 4)
    const cpEnd = readU32(plc, (i + 1) * 4)
    const pcd = (n + 1) * 4 + i * 8
    const fcRaw = readU32(plc, pcd + 2)
    const compressed = (fcRaw & 0x40000000) !== 0
    const fc = fcRaw & 0x3fffffff
    if (cpEnd < cpStart) throw corrupt('Word 文本片段表无效')
    pieces.push({ cpStart, cpEnd, fc: compressed ? fc / 2 : fc, compressed })
  }
  return pieces
}

/**
 * Word's control characters in the text stream: paragraph and line ends, table cell
 * marks, and fields, whose instructions (between 0x13 and 0x14) are not text.
 */
function wordCharsToText(raw: string): string {
  const lines: string[] = []
  let paragraph = ''
  let row: string[][] | null = null
  let cell: string[] = []
  // Field nesting: true while inside an instruction part.
  const fields: boolean[] = []
  const inInstruction = (): boolean => fields.some((f) => f)

  const endParagraph = (): void => {
    if (row) cell.push(paragraph)
    else lines.push(paragraph)
    paragraph = ''
  }

  for (let i = 0; i < raw.length; i++) {
    const c = raw.charCodeAt(i)
    if (c === 0x13) {
      fields.push(true)
      continue
    }
    if (c === 0x14) {
      if (fields.length) fields[fields.length - 1] = false
      continue
    }
    if (c === 0x15) {
      fields.pop()
      continue
    }
    if (inInstruction()) continue
    switch (c) {
      case 0x0d:
      case 0x0c:
        endParagraph()
        break
      case 0x0b:
        paragraph += '\n'
        break
      case 0x07:
        // A cell mark ends a cell; a second one right after it ends the row.
        if (!row) row = []
        if (paragraph || cell.length || raw.charCodeAt(i - 1) !== 0x07) {
          cell.push(paragraph)
          paragraph = ''
          row.push(cell)
          cell = []
        } else {
          lines.push(...flattenTableRow(row.map((c) => c.flatMap((p) => p.split('\n')))))
          row = null
        }
        break
      case 0x09:
        paragraph += '\t'
        break
      case 0x1e:
        paragraph += '-'
        break
      case 0x01:
      case 0x02:
      case 0x03:
      case 0x04:
      case 0x05:
      case 0x08:
      case 0x1f:
        break
      default:
        if (c >= 0x20) paragraph += raw[i]
    }
  }
  endParagraph()
  if (row) lines.push(...flattenTableRow(row))
  return lines.map((l) => l.replace(/ {2,}/g, ' ').trim()).join('\n')
}
