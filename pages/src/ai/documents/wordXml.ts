import { createXmlParser } from './xml'
import { flattenTableRow } from './tableRows'
import { normaliseText } from './text'

// Paragraphs that open a list but already carry their own marker keep it.
const OWN_MARKER = /^(?:[•·●○■□◆◇▪▫►▶✓✔\-*]|\d+[.、．]|[一二三四五六七八九十]+、|[(（[【]\d+[)）\]】]|[①②③④⑤⑥⑦⑧⑨⑩])/
const LIST_HEADINGS = /^(?:工作职责|工作内容|主要职责|岗位职责|专业描述|项目描述)[:：]?$/

// Subtrees whose text is not part of the body: section and run/paragraph properties,
// embedded pictures, field codes, deleted text, and the second copy of alternate content.
const SKIPPED = new Set(['sectPr', 'hdr', 'ftr', 'binData', 'instrText', 'delText', 'delInstrText', 'Fallback'])

interface Paragraph {
  text: string
  list: boolean
}

interface Table {
  lines: string[]
  row: string[][] | null
  cell: string[] | null
}

/**
 * WordprocessingML (the body of a .docx, or a Word 2003 XML file) to text, fed in pieces.
 */
export class WordXmlWalker {
  private readonly parser = createXmlParser({
    open: (name, attrs) => this.open(name, attrs),
    close: (name) => this.close(name),
    text: (text) => this.text(text),
  })

  private out: string[] = []
  private stripped: string[] = []
  private bodySeen = false
  private bodyClosed = false
  private skipDepth = 0
  private propsDepth = 0
  // Inside alternate content, only the first Choice counts.
  private alternates: { choiceTaken: boolean; inChoice: boolean }[] = []
  private choiceSkip = 0
  private paragraphs: Paragraph[] = []
  private tables: Table[] = []
  private inText = 0

  write(chunk: string): void {
    this.parser.write(chunk)
  }

  finish(): string {
    this.parser.close()
    const lines = this.out.length ? this.out : [this.stripped.join('')]
    return normaliseText(lines.join('\n'))
  }

  private get ignoring(): boolean {
    return this.skipDepth > 0 || this.choiceSkip > 0 || this.bodyClosed
  }

  private open(name: string, attrs: Record<string, string>): void {
    if (this.skipDepth > 0 || this.choiceSkip > 0) {
      if (this.skipDepth > 0) this.skipDepth++
      else this.choiceSkip++
      return
    }
    if (this.bodyClosed) return
    if (name === 'body' && !this.bodySeen) {
      // Anything read before the body (2003 files put styles and properties there) goes.
      this.bodySeen = true
      this.out = []
      this.stripped = []
      return
    }
    if (SKIPPED.has(name)) {
      this.skipDepth = 1
      return
    }
    if (name === 'AlternateContent') {
      this.alternates.push({ choiceTaken: false, inChoice: false })
      return
    }
    if (name === 'Choice') {
      const alt = this.alternates[this.alternates.length - 1]
      if (!alt || alt.choiceTaken) this.choiceSkip = 1
      else alt.choiceTaken = alt.inChoice = true
      return
    }
    if (this.propsDepth > 0) {
      this.propsDepth++
      if ((name === 'numPr' || name === 'listPr') && this.paragraphs.length) {
        this.paragraphs[this.paragraphs.length - 1].list = true
      }
      return
    }
    switch (name) {
      case 'pPr':
      case 'rPr':
      case 'tblPr':
      case 'trPr':
      case 'tcPr':
      case 'tblGrid':
      case 'sectPrChange':
        this.propsDepth = 1
        return
      case 'p':
        this.paragraphs.push({ text: '', list: false })
        return
      case 't':
        this.inText++
        return
      case 'tab':
        this.append('\t')
        return
      case 'br':
      case 'cr':
        this.append('\n')
        return
      case 'tbl':
        this.tables.push({ lines: [], row: null, cell: null })
        return
      case 'tr': {
        const table = this.tables[this.tables.length - 1]
        if (table) table.row = []
        return
      }
      case 'tc': {
        const table = this.tables[this.tables.length - 1]
        if (table) table.cell = []
        return
      }
    }
  }

  private close(name: string): void {
    if (this.skipDepth > 0) {
      this.skipDepth--
      return
    }
    if (this.choiceSkip > 0) {
      this.choiceSkip--
      return
    }
    if (this.bodyClosed) return
    if (this.propsDepth > 0) {
      this.propsDepth--
      return
    }
    switch (name) {
      case 'body':
        if (this.bodySeen) this.bodyClosed = true
        return
      case 'AlternateContent':
        this.alternates.pop()
        return
      case 'Choice': {
        const alt = this.alternates[this.alternates.length - 1]
        if (alt) alt.inChoice = false
        return
      }
      case 't':
        if (this.inText > 0) this.inText--
        return
      case 'p': {
        const paragraph = this.paragraphs.pop()
        if (paragraph) this.emit(paragraphLines(paragraph))
        return
      }
      case 'tc': {
        const table = this.tables[this.tables.length - 1]
        if (table?.row && table.cell) table.row.push(table.cell)
        if (table) table.cell = null
        return
      }
      case 'tr': {
        const table = this.tables[this.tables.length - 1]
        if (table?.row) table.lines.push(...flattenTableRow(table.row))
        if (table) table.row = null
        return
      }
      case 'tbl': {
        const table = this.tables.pop()
        if (table) this.emit(table.lines)
        return
      }
    }
  }

  private text(text: string): void {
    if (this.ignoring) return
    this.stripped.push(text)
    if (this.inText > 0 && this.propsDepth === 0) this.append(text.replace(/[\r\n]+/g, ' '))
  }

  private append(text: string): void {
    if (this.ignoring || this.propsDepth > 0) return
    const paragraph = this.paragraphs[this.paragraphs.length - 1]
    if (paragraph) paragraph.text += text
  }

  /** Lines go to the innermost open cell, or the innermost open table, or the output. */
  private emit(lines: string[]): void {
    if (!lines.length) return
    const table = this.tables[this.tables.length - 1]
    if (table?.cell) table.cell.push(...lines)
    else if (table) table.lines.push(...lines)
    else this.out.push(...lines)
  }
}

function paragraphLines(paragraph: Paragraph): string[] {
  const lines = paragraph.text
    .split('\n')
    .map((line) => line.replace(/ {2,}/g, ' ').trim())
    .filter((line) => line !== '')
  if (paragraph.list && lines.length && !OWN_MARKER.test(lines[0]) && !LIST_HEADINGS.test(lines[0])) {
    lines[0] = `• ${lines[0]}`
  }
  return lines
}

export function wordXmlToText(xml: string): string {
  const walker = new WordXmlWalker()
  walker.write(xml)
  return walker.finish()
}
