import { flattenTableRow } from './tableRows'
import { MAX_TEXT_CHARS, decodeBytes, normaliseText } from './text'

// Never text: scripts and styles, and the page furniture around the article.
const DROPPED = new Set(['script', 'style', 'head', 'footer', 'nav', 'template', 'noscript'])
// Elements whose start and end are line breaks.
const BLOCKS = new Set([
  'address', 'article', 'aside', 'blockquote', 'caption', 'dd', 'details', 'div', 'dl', 'dt', 'fieldset', 'figcaption',
  'figure', 'form', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'header', 'hr', 'li', 'main', 'ol', 'p', 'pre', 'section',
  'summary', 'table', 'tr', 'ul',
])

const ELEMENT = 1
const TEXT = 3

/**
 * Stops a long page once its text is sure to be past what a read returns. Counted are
 * characters other than blanks, which the later squeezing never removes; the margin keeps
 * whatever a stop leaves unfinished beyond the cut.
 */
interface Budget {
  left: number
}
const budgetFor = (): Budget => ({ left: MAX_TEXT_CHARS + 1024 })

/**
 * Text of one element: blocks on their lines, "• " before list items, tables flattened row by
 * row. With a budget, the walk stops between nodes (and between table rows) once it is spent.
 */
function elementText(root: Element, budget?: Budget): string {
  const parts: string[] = []
  const walk = (node: Node, pre: boolean): void => {
    if (budget && budget.left < 0) return
    if (node.nodeType === TEXT) {
      const value = node.nodeValue ?? ''
      const text = pre ? value : value.replace(/[ \t\n\r\f]+/g, ' ')
      parts.push(text)
      if (budget) budget.left -= text.replace(/\s+/g, '').length
      return
    }
    if (node.nodeType !== ELEMENT) return
    const el = node as Element
    const tag = el.localName
    if (DROPPED.has(tag)) return
    if (tag === 'br') {
      parts.push('\n')
      return
    }
    if (tag === 'table') {
      const lines = tableLines(el, budget)
      parts.push('\n', lines.join('\n'), '\n')
      return
    }
    if (tag === 'td' || tag === 'th') {
      // A cell outside any table row: its text, then the cell separator.
      for (const child of Array.from(el.childNodes)) walk(child, pre)
      parts.push(' | ')
      return
    }
    const block = BLOCKS.has(tag)
    if (block) parts.push('\n')
    if (tag === 'li') parts.push('• ')
    const inPre = pre || tag === 'pre' || tag === 'textarea'
    for (const child of Array.from(el.childNodes)) walk(child, inPre)
    if (block) parts.push('\n')
  }
  for (const child of Array.from(root.childNodes)) walk(child, false)
  return parts.join('')
}

function squeezeLines(text: string): string[] {
  return text
    .split('\n')
    .map((line) => line.replace(/[ \t\u00A0]+/g, (run) => (run.includes('\t') ? '\t' : ' ')).trim())
    .filter((line) => line.length > 0)
}

/** The rows of one table (not of tables nested in its cells), each flattened to lines. */
function tableLines(table: Element, budget?: Budget): string[] {
  const lines: string[] = []
  const rows: Element[] = []
  for (const child of Array.from(table.children)) {
    const tag = child.localName
    if (tag === 'tr') rows.push(child)
    else if (tag === 'thead' || tag === 'tbody' || tag === 'tfoot') {
      for (const row of Array.from(child.children)) if (row.localName === 'tr') rows.push(row)
    } else if (tag === 'caption') lines.push(...squeezeLines(elementText(child)))
  }
  for (const row of rows) {
    if (budget && budget.left < 0) break
    const cells = Array.from(row.children).filter((c) => c.localName === 'td' || c.localName === 'th')
    const rowLines =
      cells.length === 0
        ? squeezeLines(elementText(row))
        : flattenTableRow(cells.map((cell) => squeezeLines(elementText(cell))))
    lines.push(...rowLines)
    if (budget) budget.left -= rowLines.reduce((n, line) => n + line.replace(/\s+/g, '').length, 0)
  }
  return lines
}

/**
 * A web page as text. The browser's own parser reads the markup (so entities, broken tags
 * and comments come out as a browser would read them); nothing in it runs or loads.
 */
export function htmlToText(html: string): string {
  const doc = new DOMParser().parseFromString(html, 'text/html')
  const body = doc.body ?? doc.documentElement
  if (!body) return ''
  return normaliseText(squeezeLines(elementText(body, budgetFor())).join('\n').replace(/\n{3,}/g, '\n\n'))
}

/** Headers of one MIME part: names lower-cased, folded lines joined. */
function parseHeaders(block: string): Map<string, string> {
  const headers = new Map<string, string>()
  const unfolded = block.replace(/\r?\n[ \t]+/g, ' ')
  for (const line of unfolded.split(/\r?\n/)) {
    const colon = line.indexOf(':')
    if (colon > 0) headers.set(line.slice(0, colon).trim().toLowerCase(), line.slice(colon + 1).trim())
  }
  return headers
}

function parameterOf(value: string | undefined, name: string): string | undefined {
  if (!value) return undefined
  const match = new RegExp(`(?:^|;)\\s*${name}\\s*=\\s*(?:"([^"]*)"|([^;\\s]+))`, 'i').exec(value)
  return match ? (match[1] ?? match[2]) : undefined
}

function splitHead(part: string): { head: string; body: string } {
  const match = /\r?\n\r?\n/.exec(part)
  if (!match) return { head: part, body: '' }
  return { head: part.slice(0, match.index), body: part.slice(match.index + match[0].length) }
}

function quotedPrintableBytes(body: string): Uint8Array {
  const text = body.replace(/=\r?\n/g, '')
  const out = new Uint8Array(text.length)
  let n = 0
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i)
    if (c === 0x3d && /^[0-9A-Fa-f]{2}$/.test(text.substr(i + 1, 2))) {
      out[n++] = parseInt(text.substr(i + 1, 2), 16)
      i += 2
    } else {
      out[n++] = c & 0xff
    }
  }
  return out.subarray(0, n)
}

function base64Bytes(body: string): Uint8Array {
  let clean = body.replace(/[^A-Za-z0-9+/]/g, '')
  // One stray character cannot make a byte; two or three make one or two.
  if (clean.length % 4 === 1) clean = clean.slice(0, -1)
  const binary = atob(clean + '='.repeat((4 - (clean.length % 4)) % 4))
  const out = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i)
  return out
}

/** Decoded by its declared charset, or by guessing when that charset cannot read it. */
function decodeDeclared(bytes: Uint8Array, charset: string | undefined): string {
  if (charset) {
    const label = /^(gb2312|gbk|x-gbk|cp936)$/i.test(charset) ? 'gb18030' : charset
    try {
      return new TextDecoder(label, { fatal: true }).decode(bytes)
    } catch {
      // An unknown label or bytes outside it: guess like any other text.
    }
  }
  return decodeBytes(bytes)
}

/** Whether the text starts like a saved web archive (a MIME header with a multipart type). */
export function looksLikeMhtml(text: string): boolean {
  const { head } = splitHead(text.slice(0, 8192))
  return /^mime-version\s*:/im.test(head) && /^content-type\s*:\s*multipart\//im.test(head)
}

/**
 * The page of a saved web archive (MHTML): the first text/html part, decoded by its transfer
 * encoding and charset. Undefined when the archive holds no such part.
 */
export function mhtmlHtml(text: string): string | undefined {
  const { head } = splitHead(text)
  const boundary = parameterOf(parseHeaders(head).get('content-type'), 'boundary')
  const parts = boundary
    ? text.split(new RegExp(`\\r?\\n--${boundary.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(?:--)?[ \\t]*(?=\\r?\\n|$)`))
    : text.split(/\r?\n--[^\r\n]+(?=\r?\n|$)/)
  for (const part of parts.slice(1)) {
    const { head: partHead, body } = splitHead(part.replace(/^\r?\n/, ''))
    const headers = parseHeaders(partHead)
    const type = headers.get('content-type') ?? ''
    if (!/^text\/html\b/i.test(type)) continue
    const charset = parameterOf(type, 'charset')
    const encoding = (headers.get('content-transfer-encoding') ?? '').toLowerCase()
    if (encoding === 'quoted-printable') return decodeDeclared(quotedPrintableBytes(body), charset)
    if (encoding === 'base64') return decodeBytes(base64Bytes(body), charset)
    return body
  }
  return undefined
}
