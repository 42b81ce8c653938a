import { describe, expect, it } from 'vitest'
import {
  PdfPageCollector,
  SCANNED_PDF_WARNING,
  pageLines,
  type PdfTextItem,
} from '../../../src/ai/documents/readers/pdfText'

// A run at (x, y) in a 12-point font whose glyphs advance `advance` each (Helvetica's average
// is about 6, a Chinese glyph a full 12).
function run(str: string, x: number, y: number, advance = 6, size = 12): PdfTextItem {
  return { str, transform: [size, 0, 0, size, x, y], width: str.length * advance, height: size }
}

// What the library adds between runs: line-end markers without a place, and blanks.
const eol = (x: number, y: number): PdfTextItem => ({ str: '', transform: [12, 0, 0, 12, x, y], width: 0, height: 0, hasEOL: true })
const blank = (x: number, y: number, width: number): PdfTextItem => ({ str: ' ', transform: [12, 0, 0, 12, x, y], width, height: 0 })

describe('pageLines', () => {
  it.each<[string, PdfTextItem[], string[]]>([
    [
      // Moved with Td between words: one visual line, blanks where the gaps are.
      'runs moved along one baseline',
      [run('Written', 72, 760), run('in', 72 + 42 + 3.3, 760), run('runs.', 72 + 42 + 3.3 + 12 + 3.3, 760)],
      ['Written in runs.'],
    ],
    [
      // Placed glyph by glyph with Tm, each at the end of the previous one.
      'glyphs placed one at a time',
      [...'Glyphs'].map((ch, i) => run(ch, 72 + i * 6, 740)),
      ['Glyphs'],
    ],
    [
      'the right half drawn before the left',
      [run('right half.', 72 + 54 + 3.3, 720), run('Left half', 72, 720)],
      ['Left half right half.'],
    ],
    [
      'a new baseline starts a new line, in drawing order',
      [run('first', 72, 700), eol(72, 686), run('second', 72, 686), run('third', 300, 500)],
      ['first', 'second', 'third'],
    ],
    [
      // Table cells: the second cell sits 2.8 points lower and the library put a wide blank between.
      'cells of one table row with a baseline offset',
      [run('2023.03-2024.06', 56.8, 694), blank(146.8, 694, 150), run('某公司 工程师', 297.7, 691.2, 12)],
      ['2023.03-2024.06 某公司 工程师'],
    ],
    [
      'a superscript stays on its line',
      [run('E = mc', 72, 600), run('2', 108, 604, 4, 7), run('holds', 116, 600)],
      ['E = mc2 holds'],
    ],
    [
      // Chinese glyphs set tight in separate runs join without blanks; a real gap still shows.
      'Chinese runs',
      [run('销售额', 72, 500, 12), run('同比', 108.5, 500, 12), run('增长', 132.5, 500, 12), run('百分之十二', 300, 500, 12)],
      ['销售额同比增长 百分之十二'],
    ],
    [
      'blank runs and line-end markers alone make no line',
      [blank(72, 400, 10), eol(72, 380), run('text', 72, 360), blank(96, 360, 3), blank(99, 360, 3), run('more', 102, 360)],
      ['text more'],
    ],
    ['an empty page', [], []],
  ])('%s', (_name, items, lines) => {
    expect(pageLines(items)).toEqual(lines)
  })

  it('keeps lines of a smaller font close below apart', () => {
    // 9-point lines 10 points apart are separate lines, not one.
    const items = [run('line one', 72, 500, 5, 9), run('line two', 72, 490, 5, 9)]
    expect(pageLines(items)).toEqual(['line one', 'line two'])
  })
})

describe('PdfPageCollector', () => {
  const page = (chars: number, mark: string) => mark + '文'.repeat(chars - mark.length)

  it('reads pages in order and joins them with a blank line', () => {
    const pages = new PdfPageCollector(2)
    pages.add(1, '第一页的正文内容，足够长的一段话。')
    pages.add(2, ' 第二页  \n\n\n\n 结尾 ')
    expect(pages.result()).toEqual({ text: '第一页的正文内容，足够长的一段话。\n\n第二页\n\n结尾' })
  })

  it('stops once 16,000 characters are read and names the pages left out', () => {
    const pages = new PdfPageCollector(24)
    let n = 0
    while (!pages.full && n < 24) pages.add(++n, page(900, `P${n}`))
    expect(n).toBe(18)
    const { text, warning } = pages.result()
    expect(text).toContain('P18')
    expect(warning).toBe('共 24 页，前 18 页已超过 16,000 字，第 19–24 页未读取。')
  })

  it.each([
    [19, '第 19 页未读取'],
    [18, undefined],
  ])('with %i pages the last page is %s', (count, note) => {
    const pages = new PdfPageCollector(count)
    for (let n = 1; !pages.full && n <= count; n++) pages.add(n, page(900, `P${n}`))
    const { warning } = pages.result()
    if (note) expect(warning).toContain(note)
    else expect(warning).toBeUndefined()
  })

  it('names unreadable pages as ranges and keeps the rest', () => {
    const pages = new PdfPageCollector(8)
    for (let n = 1; n <= 8; n++) {
      if ([2, 4, 5, 6].includes(n)) pages.fail(n)
      else pages.add(n, `第 ${n} 页有足够多的文字可以读取出来`)
    }
    const { text, warning } = pages.result()
    expect(text).toContain('第 8 页')
    expect(warning).toBe('第 2、4–6 页无法读取，已跳过。')
  })

  it.each([
    ['no text at all', [''], ''],
    ['19 characters', ['一二三四五六七八九十一二三四五六七八九'], '一二三四五六七八九十一二三四五六七八九'],
  ])('warns of a scan with %s', (_name, texts, text) => {
    const pages = new PdfPageCollector(texts.length)
    texts.forEach((t, i) => pages.add(i + 1, t))
    expect(pages.result()).toEqual({ text, warning: SCANNED_PDF_WARNING })
  })

  it('does not warn of a scan at 20 characters', () => {
    const pages = new PdfPageCollector(1)
    pages.add(1, '一二三四五六七八九十一二三四五六七八九十')
    expect(pages.result().warning).toBeUndefined()
  })
})
