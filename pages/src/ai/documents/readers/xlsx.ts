import { DocumentReadError, type ReaderInput, type ReaderOutput } from '../types'
import type { ZipArchive } from '../zip'
import { attr, createXmlParser, parseXmlPart, type XmlHandlers } from '../xml'
import { decodeExcelEscapes } from '../entities'
import { detectTableChart } from '../chart'
import { normaliseText } from '../text'
import { builtinFormat, formatCellNumber } from '../numberFormat'
import { readRelationships, relTypeIs } from './package'

export const MAX_SHEETS = 3
export const MAX_ROWS = 120
export const MAX_COLUMNS = 64

interface RawCell {
  col: number
  type: string
  style: number
  value: string
}

interface Merge {
  r1: number
  c1: number
  r2: number
  c2: number
}

interface SheetScan {
  rows: Map<number, RawCell[]>
  merges: Merge[]
  rowsCut: boolean
  columnsCut: boolean
}

interface SheetRef {
  name: string
  part: string
}

/** The workbook part's sheets in their tab order, hidden and chart sheets left out. */
async function listSheets(zip: ZipArchive, workbookPart: string, signal?: AbortSignal) {
  const rels = await readRelationships(zip, workbookPart, signal)
  const byId = new Map(rels.map((r) => [r.id, r]))
  const sheets: SheetRef[] = []
  let date1904 = false
  await parseXmlPart(zip, workbookPart, {
    open(name, attrs) {
      if (name === 'workbookPr') {
        const v = attr(attrs, 'date1904')
        date1904 = v === '1' || v === 'true'
      } else if (name === 'sheet') {
        const state = attr(attrs, 'state') ?? 'visible'
        const rel = byId.get(relIdOf(attrs))
        if (state !== 'visible' || !rel || rel.external || !relTypeIs(rel, 'worksheet')) return
        if (zip.has(rel.target)) sheets.push({ name: attr(attrs, 'name') ?? '', part: rel.target })
      }
    },
  }, signal)
  const target = (kind: string): string | undefined => rels.find((r) => !r.external && relTypeIs(r, kind))?.target
  return { sheets, date1904, stylesPart: target('styles'), sharedStringsPart: target('sharedStrings') }
}

function relIdOf(attrs: Record<string, string>): string {
  for (const key in attrs) if (key.endsWith(':id')) return attrs[key]
  return ''
}

/** Number format codes by cell style index. */
async function readStyles(zip: ZipArchive, part: string | undefined, signal?: AbortSignal): Promise<string[]> {
  if (!part || !zip.has(part)) return []
  const custom = new Map<number, string>()
  const formats: string[] = []
  let inCellXfs = false
  await parseXmlPart(zip, part, {
    open(name, attrs) {
      if (name === 'numFmt') custom.set(Number(attr(attrs, 'numFmtId')), attr(attrs, 'formatCode') ?? 'General')
      else if (name === 'cellXfs') inCellXfs = true
      else if (name === 'xf' && inCellXfs) {
        const id = Number(attr(attrs, 'numFmtId') ?? 0)
        formats.push(custom.get(id) ?? builtinFormat(id))
      }
    },
    close(name) {
      if (name === 'cellXfs') inCellXfs = false
    },
  }, signal)
  return formats
}

/** "AB12" → column 27 (0-based) and row 11 (0-based). */
function parseRef(ref: string): { col: number; row: number } | undefined {
  let col = 0
  let i = 0
  for (; i < ref.length; i++) {
    const c = ref.charCodeAt(i) | 0x20
    if (c < 0x61 || c > 0x7a) break
    col = col * 26 + (c - 0x60)
  }
  const row = Number(ref.slice(i))
  if (i === 0 || !Number.isInteger(row) || row < 1) return undefined
  return { col: col - 1, row: row - 1 }
}

function parseRange(ref: string): Merge | undefined {
  const [a, b = a] = ref.split(':')
  const from = parseRef(a)
  const to = parseRef(b)
  if (!from || !to) return undefined
  return { r1: from.row, c1: from.col, r2: to.row, c2: to.col }
}

/**
 * Reads the first rows of a sheet. Cells keep their raw value and style; shared strings
 * are looked up afterwards, once we know which ones are needed. The merge list comes
 * after the cells in the file, so the part is read to its end.
 */
async function scanSheet(zip: ZipArchive, part: string, signal?: AbortSignal): Promise<SheetScan> {
  const rows = new Map<number, RawCell[]>()
  const merges: Merge[] = []
  let rowsCut = false
  let columnsCut = false
  let kept = 0
  let rowIndex = -1
  let row: RawCell[] | null = null
  let rowHasValue = false
  let cell: RawCell | null = null
  let nextCol = 0
  let inValue = false
  let inInline = 0
  let inPhonetic = 0
  let inSheetData = false

  const endRow = (): void => {
    if (row && rowHasValue) {
      if (kept < MAX_ROWS) {
        rows.set(rowIndex, row)
        kept++
      } else rowsCut = true
    } else if (row && row.length && kept < MAX_ROWS) {
      // Empty cells may still be covered by a vertical merge.
      rows.set(rowIndex, row)
    }
    row = null
  }

  const handlers: XmlHandlers = {
    open(name, attrs) {
      if (name === 'sheetData') {
        inSheetData = true
        return
      }
      if (name === 'mergeCell') {
        const range = parseRange(attr(attrs, 'ref') ?? '')
        if (range) merges.push(range)
        return
      }
      if (!inSheetData || rowsCut) return
      switch (name) {
        case 'row': {
          const r = Number(attr(attrs, 'r'))
          rowIndex = Number.isInteger(r) && r >= 1 ? r - 1 : rowIndex + 1
          row = []
          rowHasValue = false
          nextCol = 0
          return
        }
        case 'c': {
          const ref = attr(attrs, 'r')
          const at = ref ? parseRef(ref) : undefined
          const col = at ? at.col : nextCol
          nextCol = col + 1
          cell = { col, type: attr(attrs, 't') ?? 'n', style: Number(attr(attrs, 's') ?? 0) || 0, value: '' }
          return
        }
        case 'v':
          inValue = true
          return
        case 'is':
          inInline++
          return
        case 'rPh':
          inPhonetic++
          return
      }
    },
    close(name) {
      if (name === 'sheetData') {
        endRow()
        inSheetData = false
        return
      }
      if (!inSheetData || rowsCut) return
      switch (name) {
        case 'v':
          inValue = false
          return
        case 'is':
          inInline = Math.max(0, inInline - 1)
          return
        case 'rPh':
          inPhonetic = Math.max(0, inPhonetic - 1)
          return
        case 'c':
          if (cell && row) {
            if (cell.col >= MAX_COLUMNS) {
              if (cell.value.trim() !== '') columnsCut = true
            } else {
              row.push(cell)
              if (cell.value.trim() !== '') rowHasValue = true
            }
          }
          cell = null
          return
        case 'row':
          endRow()
          return
      }
    },
    text(text) {
      if (!cell || rowsCut) return
      if (inValue || (inInline > 0 && inPhonetic === 0)) cell.value += text
    },
  }

  // Once the row cap is reached, the rest of the cells are of no use, but the merge list
  // after them is. The cells are skipped unparsed up to the end tag of the sheet data
  // (no "</" can occur inside element content or attribute values), and a fresh parser
  // takes over from there.
  let parser = createXmlParser(handlers)
  let skipping = false
  let skipped = false
  let carry = ''
  await zip.streamText(part, (chunk) => {
    if (!skipping) {
      parser.write(chunk)
      if (rowsCut && inSheetData && !skipped) {
        skipping = skipped = true
        carry = chunk.slice(-64)
      }
      return
    }
    const text = carry + chunk
    const at = findEndTag(text, 'sheetData')
    if (at < 0) {
      carry = text.slice(-64)
      return
    }
    const tag = text.slice(at + 2, text.indexOf('>', at))
    const prefix = tag.slice(0, tag.indexOf(':') + 1)
    parser = createXmlParser(handlers)
    parser.write(`<${prefix}worksheet><${tag}>${text.slice(at)}`)
    skipping = false
  }, signal)
  parser.close()
  return { rows, merges, rowsCut, columnsCut }
}

/** Where "</sheetData>" (with any prefix) starts in `text`, or -1. */
function findEndTag(text: string, local: string): number {
  for (let from = 0; ; ) {
    const i = text.indexOf(`${local}>`, from)
    if (i < 0) return -1
    let j = i
    if (text[j - 1] === ':') {
      j--
      while (j > 0 && /[\w.-]/.test(text[j - 1])) j--
    }
    if (text[j - 1] === '/' && text[j - 2] === '<') return j - 2
    from = i + 1
  }
}

/** Only the shared strings the read rows use are kept; the part is read up to the last of them. */
async function readSharedStrings(
  zip: ZipArchive,
  part: string | undefined,
  needed: Set<number>,
  signal?: AbortSignal,
): Promise<Map<number, string>> {
  const strings = new Map<number, string>()
  if (!part || !zip.has(part) || needed.size === 0) return strings
  let last = 0
  for (const n of needed) if (n > last) last = n
  let index = -1
  let current = ''
  let inItem = false
  let inPhonetic = 0
  let inText = 0
  await parseXmlPart(zip, part, {
    open(name) {
      if (name === 'si') {
        index++
        inItem = true
        current = ''
      } else if (name === 'rPh') inPhonetic++
      else if (name === 't') inText++
    },
    close(name) {
      if (name === 'si') {
        if (needed.has(index)) strings.set(index, current)
        inItem = false
      } else if (name === 'rPh') inPhonetic = Math.max(0, inPhonetic - 1)
      else if (name === 't') inText = Math.max(0, inText - 1)
    },
    text(text) {
      if (inItem && inText > 0 && inPhonetic === 0 && needed.has(index)) current += text
    },
  }, signal, () => index > last)
  return strings
}

function cellText(cell: RawCell, strings: Map<number, string>, formats: string[], date1904: boolean): string {
  let text: string
  switch (cell.type) {
    case 's':
      text = decodeExcelEscapes(strings.get(Number(cell.value)) ?? '')
      break
    case 'inlineStr':
    case 'str':
      text = decodeExcelEscapes(cell.value)
      break
    case 'b':
      text = cell.value.trim() === '1' || cell.value.trim().toLowerCase() === 'true' ? 'TRUE' : 'FALSE'
      break
    case 'e':
    case 'd':
      text = cell.value
      break
    default:
      text = formatCellNumber(cell.value.trim(), formats[cell.style] ?? 'General', date1904)
  }
  // A cell is one piece of a " | " line.
  return text.replace(/\s*[\r\n]+\s*/g, ' ').trim()
}

interface SheetTable {
  name: string
  rows: string[][]
  /** The text of a one-cell merged row above a wider row. */
  title?: string
  rowsCut: boolean
  columnsCut: boolean
}

function buildTable(
  name: string,
  scan: SheetScan,
  strings: Map<number, string>,
  formats: string[],
  date1904: boolean,
): SheetTable {
  const grid = new Map<number, string[]>()
  for (const [r, cells] of scan.rows) {
    const line: string[] = []
    for (const cell of cells) line[cell.col] = cellText(cell, strings, formats, date1904)
    grid.set(r, line)
  }
  // A vertical merge (a group label beside its rows) shows its value in every row it spans.
  // A block over several columns too is a heading, shown once.
  for (const m of scan.merges) {
    if (m.r2 <= m.r1 || m.c2 !== m.c1 || m.c1 >= MAX_COLUMNS) continue
    const value = grid.get(m.r1)?.[m.c1]
    if (!value) continue
    for (let r = m.r1 + 1; r <= m.r2; r++) {
      const line = grid.get(r)
      if (line && !line[m.c1]) line[m.c1] = value
    }
  }
  const order = [...grid.keys()].sort((a, b) => a - b)
  const rowsWithIndex = order
    .map((r) => ({ r, cells: Array.from(grid.get(r)!, (c) => c ?? '') }))
    .filter((x) => x.cells.some((c) => c !== ''))
  // Columns that are empty in every row (a table that starts at column C) go.
  let lead = 0
  while (rowsWithIndex.length && rowsWithIndex.every((x) => x.cells.length <= lead || x.cells[lead] === '')) lead++
  for (const x of rowsWithIndex) {
    x.cells = x.cells.slice(lead)
    while (x.cells.length && x.cells[x.cells.length - 1] === '') x.cells.pop()
  }

  let title: string | undefined
  const [first, second] = rowsWithIndex
  if (first && second) {
    const filled = first.cells.filter((c) => c !== '')
    const wider = second.cells.filter((c) => c !== '').length > 1
    const col = first.cells.findIndex((c) => c !== '') + lead
    const merged = scan.merges.some((m) => m.r1 === first.r && m.c1 === col && m.c2 > m.c1)
    if (filled.length === 1 && wider && merged) title = filled[0]
  }
  return { name, rows: rowsWithIndex.map((x) => x.cells), title, rowsCut: scan.rowsCut, columnsCut: scan.columnsCut }
}

export async function readWorkbook(zip: ZipArchive, workbookPart: string, input: ReaderInput): Promise<ReaderOutput> {
  const { signal } = input
  const book = await listSheets(zip, workbookPart, signal)
  if (!book.sheets.length) throw new DocumentReadError('未在 .xlsx 中找到工作表数据')
  const formats = await readStyles(zip, book.stylesPart, signal)

  const read = book.sheets.slice(0, MAX_SHEETS)
  const scans: SheetScan[] = []
  const needed = new Set<number>()
  for (const sheet of read) {
    const scan = await scanSheet(zip, sheet.part, signal)
    for (const cells of scan.rows.values()) {
      for (const cell of cells) {
        const n = Number(cell.value)
        if (cell.type === 's' && Number.isInteger(n) && n >= 0) needed.add(n)
      }
    }
    scans.push(scan)
  }
  const strings = await readSharedStrings(zip, book.sharedStringsPart, needed, signal)
  const tables = read.map((sheet, i) => buildTable(sheet.name, scans[i], strings, formats, book.date1904))

  const withRows = tables.filter((t) => t.rows.length)
  const blocks = withRows.map((t, i) => {
    const lines = t.rows.map((cells) => cells.join(' | '))
    return withRows.length > 1 ? [`【工作表 ${i + 1}】`, ...lines].join('\n') : lines.join('\n')
  })

  let chart
  const first = withRows[0]
  if (first) {
    const fallback = input.fileName.replace(/\.[^.]*$/, '').trim() || 'Excel 数据统计'
    chart = first.title ? detectTableChart(first.rows.slice(1), first.title) : detectTableChart(first.rows, fallback)
  }

  const cuts: string[] = []
  for (const t of tables) {
    if (t.rowsCut) cuts.push(`工作表「${t.name}」只读取了前 ${MAX_ROWS} 行`)
    if (t.columnsCut) cuts.push(`工作表「${t.name}」只读取了前 ${MAX_COLUMNS} 列`)
  }
  if (book.sheets.length > MAX_SHEETS) cuts.push(`另有 ${book.sheets.length - MAX_SHEETS} 张工作表未读取`)

  const out: ReaderOutput = { text: normaliseText(blocks.join('\n\n')) }
  if (cuts.length) out.warning = `表格内容较多，已截取：${cuts.join('；')}。`
  if (chart) out.chart = chart
  return out
}
