import { detectTableChart } from './chart'
import type { ReaderOutput } from './types'
import { normaliseText } from './text'

/**
 * Records of a CSV or TSV text read as RFC 4180 over the whole text: a quoted field may hold
 * delimiters, line ends and doubled quotes; a quote inside an unquoted field is a character.
 * Line ends are CR LF, LF or CR. Fields come back untrimmed.
 */
export function parseDelimited(text: string, delimiter: ',' | '\t'): string[][] {
  const records: string[][] = []
  let record: string[] = []
  let field = ''
  let quoted = false
  let atFieldStart = true
  const n = text.length
  for (let i = 0; i < n; i++) {
    const c = text[i]
    if (quoted) {
      if (c === '"') {
        if (text[i + 1] === '"') {
          field += '"'
          i++
        } else quoted = false
      } else field += c
      continue
    }
    if (c === '"' && atFieldStart) {
      quoted = true
      atFieldStart = false
      continue
    }
    if (c === delimiter) {
      record.push(field)
      field = ''
      atFieldStart = true
      continue
    }
    if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') i++
      record.push(field)
      records.push(record)
      record = []
      field = ''
      atFieldStart = true
      continue
    }
    field += c
    atFieldStart = false
  }
  if (field !== '' || record.length > 0 || quoted) {
    record.push(field)
    records.push(record)
  }
  return records
}

/**
 * A CSV/TSV file as " | " lines, one per record, and the chart its table proposes (titled with
 * the file name). Blank records are left out; a line break inside a cell reads as a blank so
 * every record stays on one line.
 */
export function readDelimited(text: string, delimiter: ',' | '\t', fileName: string): ReaderOutput {
  const rows = parseDelimited(text.replace(/^\uFEFF/, ''), delimiter)
    .map((record) => record.map((cell) => cell.replace(/\s*(?:\r\n|\r|\n)\s*/g, ' ').trim()))
    .filter((cells) => cells.some((cell) => cell !== ''))
  const title = fileName.replace(/\.[^.]*$/, '')
  const chart = detectTableChart(rows, title)
  const out: ReaderOutput = { text: normaliseText(rows.map((cells) => cells.join(' | ')).join('\n')) }
  if (chart) out.chart = chart
  return out
}
