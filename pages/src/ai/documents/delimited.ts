import { detectTableChart } from './chart'
import type { ReaderOutput } from './types'
import { MAX_TEXT_CHARS, normaliseText } from './text'

/**
 * Records of a CSV or TSV text read as RFC 4180 over the whole text: a quoted field may hold
 * delimiters, line ends and doubled quotes; a quote inside an unquoted field is a character,
 * and so is anything between a closing quote and the next delimiter. Line ends are CR LF, LF
 * or CR. Fields come back untrimmed. Records are produced one at a time, so a caller that has
 * enough stops the scan.
 */
export function* delimitedRecords(text: string, delimiter: ',' | '\t'): Generator<string[]> {
  const n = text.length
  const fieldEnd = delimiter === ',' ? /[,\r\n]/g : /[\t\r\n]/g
  let i = 0
  let record: string[] = []
  while (i < n) {
    let field: string
    if (text.charCodeAt(i) === 0x22) {
      // A quoted field: up to the quote that is not doubled.
      let value = ''
      let from = i + 1
      for (;;) {
        const q = text.indexOf('"', from)
        if (q < 0) {
          value += text.slice(from)
          from = n
          break
        }
        value += text.slice(from, q)
        if (text.charCodeAt(q + 1) === 0x22) {
          value += '"'
          from = q + 2
        } else {
          from = q + 1
          break
        }
      }
      fieldEnd.lastIndex = from
      const end = fieldEnd.exec(text)
      const stop = end ? end.index : n
      field = value + text.slice(from, stop)
      i = stop
    } else {
      fieldEnd.lastIndex = i
      const end = fieldEnd.exec(text)
      const stop = end ? end.index : n
      field = text.slice(i, stop)
      i = stop
    }
    record.push(field)
    if (i >= n) break
    const c = text.charCodeAt(i)
    if (c === 0x0d || c === 0x0a) {
      i += c === 0x0d && text.charCodeAt(i + 1) === 0x0a ? 2 : 1
      yield record
      record = []
    } else {
      i += 1
      // A delimiter at the very end leaves one more, empty, field.
      if (i >= n) record.push('')
    }
  }
  if (record.length) yield record
}

export function parseDelimited(text: string, delimiter: ',' | '\t'): string[][] {
  return [...delimitedRecords(text, delimiter)]
}

// The chart reads the header and up to eight rows after it.
const CHART_ROWS = 9

/**
 * A CSV/TSV file as " | " lines, one per record, and the chart its table proposes (titled with
 * the file name). Blank records are left out; a line break inside a cell reads as a blank so
 * every record stays on one line. Records past what the text can show are not read.
 */
export function readDelimited(text: string, delimiter: ',' | '\t', fileName: string): ReaderOutput {
  const rows: string[][] = []
  const lines: string[] = []
  let length = 0
  for (const record of delimitedRecords(text.replace(/^\uFEFF/, ''), delimiter)) {
    const cells = record.map((cell) => cell.replace(/\s*(?:\r\n|\r|\n)\s*/g, ' ').trim())
    if (!cells.some((cell) => cell !== '')) continue
    if (rows.length < CHART_ROWS) rows.push(cells)
    // Each line normalises on its own as it would inside the whole text.
    const line = normaliseText(cells.join(' | '))
    lines.push(line)
    length += line.length + 1
    if (length > MAX_TEXT_CHARS + 1 && rows.length >= CHART_ROWS) break
  }
  const chart = detectTableChart(rows, fileName.replace(/\.[^.]*$/, ''))
  const out: ReaderOutput = { text: normaliseText(lines.join('\n')) }
  if (chart) out.chart = chart
  return out
}
