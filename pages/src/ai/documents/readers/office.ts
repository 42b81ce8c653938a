import { DocumentReadError, type ReaderInput, type ReaderOutput } from '../types'
import { ZipArchive } from '../zip'
import { parseXmlPart } from '../xml'
import { WordXmlWalker } from '../wordXml'
import { normaliseText } from '../text'
import { readContentTypes, readRelationships, relTypeIs } from './package'
import { readWorkbook } from './xlsx'

export const UNSUPPORTED_ZIP = '不支持的文件格式，请上传 .docx / .xlsx / .pptx'

type Kind = 'word' | 'sheet' | 'slides'

/**
 * Any ZIP-based file: the package's own relationships name its main part, and that
 * part's content type (or, failing that, its root element) says what it is. The
 * extension does not decide, so .docm, .xlsm, .ppsx and misnamed files read too.
 */
export async function readZipDocument(input: ReaderInput): Promise<ReaderOutput> {
  const { signal } = input
  const zip = ZipArchive.open(input.bytes)
  const rels = await readRelationships(zip, '', signal)
  const main = rels.find((r) => !r.external && relTypeIs(r, 'officeDocument'))
  if (!main) throw new DocumentReadError(UNSUPPORTED_ZIP)

  const contentType = (await readContentTypes(zip, signal))(main.target)
  const kind = kindOfContentType(contentType) ?? (zip.has(main.target) ? await kindOfRoot(zip, main.target, signal) : undefined)
  if (!kind) throw new DocumentReadError(UNSUPPORTED_ZIP)

  switch (kind) {
    case 'word':
      if (!zip.has(main.target)) throw new DocumentReadError('未在 .docx 中找到正文文档结构 (word/document.xml)')
      return readWordPart(zip, main.target, signal)
    case 'sheet':
      if (!zip.has(main.target)) throw new DocumentReadError('未在 .xlsx 中找到工作表数据')
      return readWorkbook(zip, main.target, input)
    case 'slides':
      if (!zip.has(main.target)) throw new DocumentReadError('未在 .pptx 中找到幻灯片内容')
      return readPresentation(zip, main.target, signal)
  }
}

function kindOfContentType(type: string): Kind | undefined {
  const t = type.toLowerCase()
  // Binary workbooks (.xlsb) have no XML to read.
  if (t.includes('binary')) return undefined
  if (t.includes('wordprocessingml') || t.includes('ms-word')) return 'word'
  if (t.includes('spreadsheetml') || t.includes('ms-excel')) return 'sheet'
  if (t.includes('presentationml') || t.includes('ms-powerpoint')) return 'slides'
  return undefined
}

async function kindOfRoot(zip: ZipArchive, part: string, signal?: AbortSignal): Promise<Kind | undefined> {
  let root: string | undefined
  await parseXmlPart(zip, part, {
    open(name) {
      root ??= name
    },
  }, signal, () => root !== undefined)
  if (root === 'document') return 'word'
  if (root === 'workbook') return 'sheet'
  if (root === 'presentation') return 'slides'
  return undefined
}

async function readWordPart(zip: ZipArchive, part: string, signal?: AbortSignal): Promise<ReaderOutput> {
  const walker = new WordXmlWalker()
  await zip.streamText(part, (chunk) => {
    walker.write(chunk)
  }, signal)
  return { text: walker.finish() }
}

async function readPresentation(zip: ZipArchive, part: string, signal?: AbortSignal): Promise<ReaderOutput> {
  const rels = await readRelationships(zip, part, signal)
  const byId = new Map(rels.filter((r) => !r.external).map((r) => [r.id, r.target]))
  const slides: string[] = []
  let inList = false
  await parseXmlPart(zip, part, {
    open(name, attrs) {
      if (name === 'sldIdLst') inList = true
      else if (inList && name === 'sldId') {
        const target = byId.get(attrs['r:id'] ?? relId(attrs))
        if (target) slides.push(target)
      }
    },
    close(name) {
      if (name === 'sldIdLst') inList = false
    },
  }, signal)

  const blocks: string[] = []
  for (let i = 0; i < slides.length; i++) {
    if (!zip.has(slides[i])) continue
    const paragraphs = await readSlide(zip, slides[i], signal)
    if (paragraphs.length) blocks.push([`## 第 ${i + 1} 页`, ...paragraphs].join('\n'))
  }
  if (!slides.length) throw new DocumentReadError('未在 .pptx 中找到幻灯片内容')
  return { text: normaliseText(blocks.join('\n\n')) }
}

function relId(attrs: Record<string, string>): string {
  for (const key in attrs) if (key.endsWith(':id')) return attrs[key]
  return ''
}

async function readSlide(zip: ZipArchive, part: string, signal?: AbortSignal): Promise<string[]> {
  const paragraphs: string[] = []
  let current: string | null = null
  let inText = 0
  await parseXmlPart(zip, part, {
    open(name) {
      if (name === 'p') current = ''
      else if (name === 't') inText++
      else if (name === 'br' && current !== null) current += '\n'
    },
    close(name) {
      if (name === 't') inText = Math.max(0, inText - 1)
      else if (name === 'p' && current !== null) {
        const text = current.trim()
        if (text) paragraphs.push(text)
        current = null
      }
    },
    text(text) {
      if (inText > 0 && current !== null) current += text
    },
  }, signal)
  return paragraphs
}
