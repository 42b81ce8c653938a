import { flattenTableRow } from './tableRows'
import { MAX_TEXT_CHARS, normaliseText } from './text'

// Groups that never hold the document's text. Groups marked with "\*" are skipped too. Page
// headers and footers are left out, as they are from Word files.
const SKIPPED_DESTINATIONS = new Set([
  'fonttbl', 'colortbl', 'stylesheet', 'info', 'pict',
  'header', 'headerl', 'headerr', 'headerf', 'footer', 'footerl', 'footerr', 'footerf',
])

const SPECIAL = /[\\{}]/g
const PLAIN_END = /[\\{}\r\n\0]/g

const SYMBOL_WORDS: Record<string, string> = {
  lquote: '\u2018', rquote: '\u2019', ldblquote: '\u201C', rdblquote: '\u201D', bullet: '\u2022',
  endash: '\u2013', emdash: '\u2014', enspace: '\u2002', emspace: '\u2003', qmspace: '\u2005',
  zwj: '\u200D', zwnj: '\u200C',
}

// A font's \fcharset as a Windows code page.
const CHARSET_CODEPAGE: Record<number, number> = {
  77: 10000, 128: 932, 129: 949, 134: 936, 136: 950, 161: 1253, 162: 1254, 163: 1258, 177: 1255, 178: 1256,
  186: 1257, 204: 1251, 222: 874, 238: 1250,
}

function codepageLabel(codepage: number): string {
  switch (codepage) {
    case 936: return 'gb18030'
    case 950: return 'big5'
    case 932: return 'shift_jis'
    case 949: return 'euc-kr'
    case 874: return 'windows-874'
    case 10000: return 'macintosh'
    case 20866: return 'koi8-r'
    case 65001: return 'utf-8'
    default: return codepage >= 1250 && codepage <= 1258 ? `windows-${codepage}` : 'windows-1252'
  }
}

interface GroupState {
  skip: boolean
  /** Fallback characters after each \uN. */
  uc: number
  font: number | undefined
  inFontTable: boolean
  /** The number or bullet Word writes before a list paragraph. */
  inListText: boolean
}

/**
 * An RTF document as text. Bytes written as \'XX are collected into runs and decoded by the
 * code page of the current font (its \fcharset or \cpg) or the document's \ansicpg, so a
 * GBK character written as two escapes stays one character. \uN is taken with its \ucN
 * fallback skipped. Table cells are gathered per row and flattened like Word tables.
 */
export function rtfToText(rtf: string): string {
  const lines: string[] = []
  let para = ''
  let cellParas: string[] = []
  let rowCells: string[][] = []
  let inTable = false

  let ansiCodepage = 1252
  let defaultFont: number | undefined
  const fontCodepage = new Map<number, number>()
  let fontBeingDefined: number | undefined

  let state: GroupState = { skip: false, uc: 1, font: undefined, inFontTable: false, inListText: false }
  const stack: GroupState[] = []
  let fallbackLeft = 0

  let pending: number[] = []
  let pendingLabel = ''

  const currentLabel = (): string => {
    const font = state.font ?? defaultFont
    const fontPage = font === undefined ? undefined : fontCodepage.get(font)
    return codepageLabel(fontPage ?? ansiCodepage)
  }
  const flushBytes = (): void => {
    if (pending.length === 0) return
    let text: string
    try {
      text = new TextDecoder(pendingLabel).decode(Uint8Array.from(pending))
    } catch {
      text = new TextDecoder('windows-1252').decode(Uint8Array.from(pending))
    }
    pending = []
    para += text
  }
  const emit = (text: string): void => {
    if (state.skip) return
    if (fallbackLeft > 0) {
      fallbackLeft--
      return
    }
    flushBytes()
    para += text
  }
  // Once the finished lines hold more than a read returns (counting characters other than
  // blanks, which normalising never removes), the rest of the document is not read.
  let textLeft = MAX_TEXT_CHARS + 1024
  const countLines = (count: number): void => {
    for (let k = lines.length - count; k < lines.length; k++) textLeft -= lines[k].replace(/\s+/g, '').length
  }

  const endParagraph = (): void => {
    flushBytes()
    if (inTable) cellParas.push(para)
    else {
      lines.push(para)
      countLines(1)
    }
    para = ''
  }
  const endCell = (): void => {
    flushBytes()
    cellParas.push(para)
    rowCells.push(cellParas)
    cellParas = []
    para = ''
  }
  const endRow = (): void => {
    flushBytes()
    if (para.trim()) cellParas.push(para)
    if (cellParas.length) rowCells.push(cellParas)
    const rowLines = flattenTableRow(rowCells)
    lines.push(...rowLines)
    countLines(rowLines.length)
    rowCells = []
    cellParas = []
    para = ''
  }

  const controlWord = (word: string, param: number | undefined): void => {
    if (state.inFontTable) {
      if (word === 'f' && param !== undefined) fontBeingDefined = param
      else if (fontBeingDefined !== undefined && word === 'fcharset' && param !== undefined) {
        const page = CHARSET_CODEPAGE[param]
        if (page !== undefined && !fontCodepage.has(fontBeingDefined)) fontCodepage.set(fontBeingDefined, page)
      } else if (fontBeingDefined !== undefined && word === 'cpg' && param !== undefined) {
        fontCodepage.set(fontBeingDefined, param)
      }
      return
    }
    if (SKIPPED_DESTINATIONS.has(word)) {
      flushBytes()
      state.skip = true
      if (word === 'fonttbl') state.inFontTable = true
      return
    }
    switch (word) {
      case 'ansicpg':
        if (param !== undefined && param > 0) ansiCodepage = param
        return
      case 'mac':
        ansiCodepage = 10000
        return
      case 'deff':
        defaultFont = param
        return
      case 'f':
        flushBytes()
        state.font = param
        return
      case 'uc':
        if (param !== undefined && param >= 0) state.uc = param
        return
      case 'u': {
        if (param === undefined || state.skip) return
        fallbackLeft = 0
        const unit = param < 0 ? param + 65536 : param
        // Word's list bullet is the Symbol font's private-use dot.
        emit(unit === 0xf0b7 ? '•' : String.fromCharCode(unit))
        fallbackLeft = state.uc
        return
      }
      case 'listtext':
        state.inListText = true
        return
      case 'tab':
        // A list number is followed by a tab; in text it reads as "1. item".
        emit(state.inListText ? ' ' : '\t')
        return
      case 'par':
      case 'line':
      case 'sect':
      case 'page':
      case 'nestcell':
      case 'nestrow':
        if (!state.skip) endParagraph()
        fallbackLeft = 0
        return
      case 'cell':
        if (!state.skip) endCell()
        return
      case 'row':
        if (!state.skip) endRow()
        return
      case 'intbl':
        inTable = true
        return
      case 'pard':
        inTable = false
        return
    }
    const symbol = SYMBOL_WORDS[word]
    if (symbol !== undefined) emit(symbol)
  }

  const n = rtf.length
  let i = 0
  while (i < n && textLeft >= 0) {
    const c = rtf[i]
    if (c === '{') {
      flushBytes()
      stack.push(state)
      state = { ...state }
      fallbackLeft = 0
      i++
      continue
    }
    if (c === '}') {
      flushBytes()
      if (state.inFontTable && !(stack[stack.length - 1]?.inFontTable)) fontBeingDefined = undefined
      state = stack.pop() ?? state
      fallbackLeft = 0
      i++
      continue
    }
    if (c === '\r' || c === '\n' || c === '\0') {
      i++
      continue
    }
    if (c !== '\\') {
      if (state.skip) {
        // Skipped groups (pictures above all) can be megabytes: jump to the next brace or escape.
        SPECIAL.lastIndex = i
        i = SPECIAL.exec(rtf)?.index ?? n
        continue
      }
      if (fallbackLeft > 0) {
        emit(c)
        i++
        continue
      }
      PLAIN_END.lastIndex = i
      const end = PLAIN_END.exec(rtf)?.index ?? n
      emit(rtf.slice(i, end))
      i = end
      continue
    }
    // A control word or symbol.
    const next = rtf[i + 1]
    if (next === undefined) break
    if (/[A-Za-z]/.test(next)) {
      let j = i + 1
      while (j < n && j - i <= 32 && /[A-Za-z]/.test(rtf[j])) j++
      const word = rtf.slice(i + 1, j)
      let k = j
      if (rtf[k] === '-' || /[0-9]/.test(rtf[k] ?? '')) {
        k++
        while (k < n && k - j <= 11 && /[0-9]/.test(rtf[k])) k++
      }
      const digits = rtf.slice(j, k)
      const param = digits && digits !== '-' ? parseInt(digits, 10) : undefined
      if (rtf[k] === ' ') k++
      i = k
      if (word === 'bin' && param !== undefined && param > 0) {
        // Raw binary data follows the control word; it is never text.
        i += param
        continue
      }
      controlWord(word, param)
      continue
    }
    if (next === "'") {
      const hex = rtf.slice(i + 2, i + 4)
      i += 4
      if (!/^[0-9A-Fa-f]{2}$/.test(hex) || state.skip) continue
      if (fallbackLeft > 0) {
        fallbackLeft--
        continue
      }
      const label = currentLabel()
      if (pending.length && label !== pendingLabel) flushBytes()
      pendingLabel = label
      pending.push(parseInt(hex, 16))
      continue
    }
    i += 2
    switch (next) {
      case '*':
        flushBytes()
        state.skip = true
        break
      case '\\':
      case '{':
      case '}':
        emit(next)
        break
      case '~':
        emit('\u00A0')
        break
      case '_':
        emit('\u2011')
        break
      case '\n':
      case '\r':
        if (!state.skip) endParagraph()
        break
      case '-':
        // An optional hyphen shows only where a line breaks.
        if (fallbackLeft > 0) fallbackLeft--
        break
      default:
        if (fallbackLeft > 0) fallbackLeft--
    }
  }
  flushBytes()
  if (textLeft >= 0) {
    if (rowCells.length || cellParas.length) endRow()
    if (para) lines.push(para)
  }
  return normaliseText(lines.join('\n'))
}
