import { readDelimited } from './delimited'
import { htmlToText, looksLikeMhtml, mhtmlHtml } from './html'
import { rtfToText } from './rtf'
import { MAX_TEXT_CHARS, cutText, declaredCharsetOf, decodeBytes, normaliseText } from './text'
import { DocumentReadError, type ImportedDocument, type ReaderInput, type ReaderOutput } from './types'

export const MAX_FILE_BYTES = 25 * 1024 * 1024
export const TOO_LARGE = '文件超过 25MB，请精简后再上传或复制核心文本粘贴到素材区'
export const READ_TIMEOUT_MS = 30_000
export const TIMED_OUT = '读取超时，请精简文件后再试'
export const CORRUPT_PREFIX = '文件已损坏或格式不正确：'
export const OLD_DOC_TEXT_WARNING = '旧版 .doc 格式建议先在 Word/WPS 中另存为 .docx 再上传以获得最佳解析效果。'
const DEFAULT_NAME = '未命名文件'

// These are read as what their extension says; markup inside them is their text.
const DELIMITED: Record<string, ',' | '\t'> = { csv: ',', tsv: '\t' }
const PLAIN = new Set(['txt', 'md', 'markdown'])

export interface ReadOptions {
  /** Aborted when the caller no longer wants this read (a newer pick). */
  signal?: AbortSignal
  /** Defaults to 30 s. */
  timeoutMs?: number
}

export function extensionOf(fileName: string): string {
  const dot = fileName.lastIndexOf('.')
  const ext = dot >= 0 ? fileName.slice(dot + 1).trim().toLowerCase() : ''
  return ext || 'txt'
}

function startsWith(bytes: Uint8Array, signature: readonly number[]): boolean {
  if (bytes.length < signature.length) return false
  return signature.every((b, i) => bytes[i] === b)
}

const ZIP = [0x50, 0x4b, 0x03, 0x04]
const OLE = [0xd0, 0xcf, 0x11, 0xe0]
const PDF = [0x25, 0x50, 0x44, 0x46, 0x2d]

const WORD_XML = /<w:wordDocument[\s>]|<w:body[\s>]|http:\/\/schemas\.microsoft\.com\/office\/word\/2003\/wordml|<\?mso-application\s+progid\s*=\s*["']Word\.Document["']/
const HTML = /<html[\s>]|<body[\s>]|<table[\s>]|<!doctype\s+html/i

// What an old Word file's stray bytes look like once decoded; readable text keeps CJK,
// letters, digits, blanks and common punctuation.
const NOT_DOC_TEXT = /[^\u3400-\u4dbf\u4e00-\u9fff\w\s.,:;!?()。，、：；！？（）%+\-/|]/g

/**
 * A long plain text normalised only as far as the cut can reach. Normalising changes runs of
 * blanks and line feeds where they stand, so the head comes out as the start of the whole text
 * once it is well past the limit; a head that squeezes below it falls back to the whole text.
 */
function normalisedHead(text: string): string {
  const head = MAX_TEXT_CHARS * 4
  if (text.length <= head) return normaliseText(text)
  const start = normaliseText(text.slice(0, head))
  return start.length > MAX_TEXT_CHARS + 1 ? start : normaliseText(text)
}

/** A text file's content, read by what it turns out to be. */
async function readTextContent(input: ReaderInput): Promise<ReaderOutput> {
  const { bytes, extension, fileName } = input
  let text = decodeBytes(bytes)
  const delimiter = DELIMITED[extension]
  if (delimiter) return readDelimited(text, delimiter, fileName)
  if (PLAIN.has(extension)) return { text: normalisedHead(text) }

  if (looksLikeMhtml(text)) {
    const html = mhtmlHtml(text)
    if (html !== undefined) return { text: htmlToText(html) }
  }
  if (/^\s*\{\\rtf/.test(text)) return { text: rtfToText(text) }
  const declared = declaredCharsetOf(bytes)
  if (WORD_XML.test(text)) {
    if (declared) text = decodeBytes(bytes, declared)
    const { wordXmlToText } = await import('./wordXml')
    return { text: normaliseText(wordXmlToText(text)) }
  }
  if (HTML.test(text)) {
    if (declared) text = decodeBytes(bytes, declared)
    return { text: htmlToText(text) }
  }
  if (extension === 'doc') return { text: normaliseText(text.replace(NOT_DOC_TEXT, ' ')), warning: OLD_DOC_TEXT_WARNING }
  return { text: normaliseText(text) }
}

async function dispatch(input: ReaderInput): Promise<ReaderOutput> {
  const { bytes, extension } = input
  if (startsWith(bytes, ZIP)) {
    const { readZipDocument } = await import('./readers/office')
    return readZipDocument(input)
  }
  if (startsWith(bytes, OLE)) {
    const { readCompoundFile } = await import('./readers/legacy')
    return readCompoundFile(input)
  }
  if (startsWith(bytes, PDF) || extension === 'pdf') {
    // pdf.js is large and loads on the first PDF only.
    const { readPdf } = await import('./readers/pdf')
    return readPdf(input)
  }
  return readTextContent(input)
}

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The read was cancelled', 'AbortError')
}

function isAbort(err: unknown): boolean {
  return (err as { name?: string } | null)?.name === 'AbortError'
}

/**
 * A picked or dropped file as text, with the chart its table proposes. Fails with a
 * `DocumentReadError` the user can read; a read the caller cancels fails with its abort reason.
 */
export async function readDocument(file: File, opts: ReadOptions = {}): Promise<ImportedDocument> {
  const fileName = file.name.trim() || DEFAULT_NAME
  const extension = extensionOf(fileName)
  // Checked on the size the picker reports, before a single byte is read.
  if (file.size > MAX_FILE_BYTES) throw new DocumentReadError(TOO_LARGE)

  const outer = opts.signal
  outer?.throwIfAborted()
  const inner = new AbortController()
  const timedOut = new DocumentReadError(TIMED_OUT)
  const onOuterAbort = (): void => inner.abort(abortReason(outer!))
  outer?.addEventListener('abort', onOuterAbort, { once: true })


  // Settles only by abort: a reader that never looks at its signal still loses the race.
  const stopped = new Promise<never>((_resolve, reject) => {
    inner.signal.addEventListener('abort', () => reject(inner.signal.reason), { once: true })
  })
  stopped.catch(() => undefined)
  const timer = setTimeout(() => inner.abort(timedOut), opts.timeoutMs ?? READ_TIMEOUT_MS)

  try {
    const work = (async () => {
      const bytes = new Uint8Array(await Promise.race([file.arrayBuffer(), stopped]))
      inner.signal.throwIfAborted()
      return dispatch({ bytes, fileName, extension, signal: inner.signal })
    })()
    const out = await Promise.race([work, stopped])
    const { text } = cutText(out.text)
    const doc: ImportedDocument = {
      fileName,
      extension,
      text,
      charCount: text.length,
      summaryHint: out.chart ? `已读取 ${text.length} 字，并自动识别出统计图表数据` : `已读取 ${text.length} 字`,
    }
    if (out.chart) doc.detectedChart = out.chart
    if (out.warning) doc.warning = out.warning
    return doc
  } catch (err) {
    if (err instanceof DocumentReadError) throw err
    if (outer?.aborted || isAbort(err)) throw outer?.aborted ? abortReason(outer) : err
    const detail = err instanceof Error && err.message ? err.message : String(err)
    throw new DocumentReadError(CORRUPT_PREFIX + detail)
  } finally {
    clearTimeout(timer)
    outer?.removeEventListener('abort', onOuterAbort)
    // Readers still running stop at their next look at the signal.
    if (!inner.signal.aborted) inner.abort(new DOMException('The read has ended', 'AbortError'))
  }
}
