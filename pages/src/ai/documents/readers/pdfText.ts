// The PDF reader's own logic, kept apart from the PDF library so the tests can feed it
// text items made by hand: lines from where the items sit on the page, and which pages
// were read.
import { MAX_TEXT_CHARS, normaliseText } from '../text'

/** One run of text as the PDF library reports it (the fields we use). */
export interface PdfTextItem {
  str: string
  /** Text matrix [a, b, c, d, e, f]: (e, f) is where the run starts on its baseline. */
  transform: number[]
  /** Advance of the whole run, in page units. */
  width: number
  height: number
  hasEOL?: boolean
}

export const SCANNED_PDF_WARNING =
  '该 PDF 可能是扫描图片版或采用了特殊加密字体，未能提取足够文字；建议直接全选复制简历文字粘贴，或另存为 .docx 再上传。'

/** Below this many characters of page text, the file is taken for a scan. */
export const SCANNED_MIN_CHARS = 20

const CJK = /[\u2E80-\u9FFF\uF900-\uFAFF\uFF00-\uFFEF\u{20000}-\u{3FFFF}]/u
const BLANK_START = /^\s/
const BLANK_END = /\s$/

interface Run {
  str: string
  x: number
  y: number
  end: number
  size: number
}

function fontSize(item: PdfTextItem): number {
  const [, , c, d] = item.transform
  const fromMatrix = Math.hypot(c ?? 0, d ?? 0)
  return item.height > 0 ? item.height : fromMatrix > 0 ? fromMatrix : 1
}

function joinLine(runs: Run[]): string {
  runs.sort((a, b) => a.x - b.x)
  let line = ''
  let prev: Run | undefined
  for (const run of runs) {
    if (prev && line && !BLANK_END.test(line) && !BLANK_START.test(run.str)) {
      // A gap wider than letter spacing is a word break the file drew as space, not as a
      // blank character. Chinese is set without blanks, so it needs a wider gap.
      const gap = run.x - prev.end
      const size = Math.max(prev.size, run.size)
      const cjk = CJK.test(line.slice(-2)) || CJK.test(run.str.slice(0, 2))
      if (gap > size * (cjk ? 0.6 : 0.15)) line += ' '
    }
    line += run.str
    if (!prev || run.end > prev.end) prev = run
  }
  return line.replace(/\s+/g, ' ').trim()
}

/**
 * The visual lines of one page, top to bottom as the page draws them. Runs whose baselines
 * lie within half a font size of each other are one line, however the file moved between
 * them; within a line they are ordered left to right.
 */
export function pageLines(items: readonly PdfTextItem[]): string[] {
  const lines: string[] = []
  let current: Run[] = []
  let baseline = 0
  let lineSize = 0
  const flush = () => {
    const text = joinLine(current)
    if (text) lines.push(text)
    current = []
  }
  for (const item of items) {
    // The library's own line ends carry no position worth using.
    if (!item.str) continue
    const size = fontSize(item)
    const run: Run = { str: item.str, x: item.transform[4] ?? 0, y: item.transform[5] ?? 0, end: 0, size }
    run.end = run.x + (item.width > 0 ? item.width : 0)
    const blank = !item.str.trim()
    if (current.length && Math.abs(run.y - baseline) <= Math.max(lineSize, size) * 0.5) {
      current.push(run)
      if (!blank) lineSize = Math.max(lineSize, size)
      continue
    }
    flush()
    current.push(run)
    baseline = run.y
    lineSize = size
  }
  flush()
  return lines
}

function pageRanges(pages: number[]): string {
  const parts: string[] = []
  for (let i = 0; i < pages.length; ) {
    let j = i
    while (j + 1 < pages.length && pages[j + 1] === pages[j]! + 1) j++
    parts.push(j > i ? `${pages[i]}–${pages[j]}` : `${pages[i]}`)
    i = j + 1
  }
  return parts.join('、')
}

/**
 * Gathers page texts in page order until there is enough text, and says which pages were
 * not read and why.
 */
export class PdfPageCollector {
  private readonly texts: string[] = []
  private readonly failed: number[] = []
  private length = 0
  private lastRead = 0

  constructor(
    readonly pageCount: number,
    private readonly limit = MAX_TEXT_CHARS,
  ) {}

  /** True once the text read so far fills the output; later pages are not worth reading. */
  get full(): boolean {
    return this.length >= this.limit
  }

  add(pageNumber: number, text: string): void {
    const page = normaliseText(text)
    this.lastRead = pageNumber
    if (!page) return
    this.texts.push(page)
    this.length += page.length + 2
  }

  /** A page the library could not read: the others still count. */
  fail(pageNumber: number): void {
    this.lastRead = pageNumber
    this.failed.push(pageNumber)
  }

  result(): { text: string; warning?: string } {
    const text = normaliseText(this.texts.join('\n\n'))
    const notes: string[] = []
    if (text.length < SCANNED_MIN_CHARS) notes.push(SCANNED_PDF_WARNING)
    if (this.failed.length) notes.push(`第 ${pageRanges(this.failed)} 页无法读取，已跳过。`)
    if (this.lastRead < this.pageCount) {
      const rest = this.lastRead + 1 === this.pageCount ? `${this.pageCount}` : `${this.lastRead + 1}–${this.pageCount}`
      notes.push(`共 ${this.pageCount} 页，前 ${this.lastRead} 页已超过 16,000 字，第 ${rest} 页未读取。`)
    }
    return notes.length ? { text, warning: notes.join('\n') } : { text }
  }
}
