// @vitest-environment happy-dom
// @vitest-environment-options {"settings":{"disableJavaScriptEvaluation":true}}
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { CUT_NOTE, normaliseText } from '../../../src/ai/documents/text'
import { DocumentReadError, type ReaderInput } from '../../../src/ai/documents/types'

// The binary readers are tested on their own; here only that the right one gets the bytes.
const readers = vi.hoisted(() => ({
  zip: vi.fn(async (input: ReaderInput) => ({ text: 'zip:' + input.extension })),
  ole: vi.fn(async (input: ReaderInput) => ({ text: 'ole:' + input.extension })),
  pdf: vi.fn(async (input: ReaderInput) => ({ text: 'pdf:' + input.extension })),
}))
vi.mock('../../../src/ai/documents/readers/office', () => ({ readZipDocument: readers.zip }))
vi.mock('../../../src/ai/documents/readers/legacy', () => ({ readCompoundFile: readers.ole }))
vi.mock('../../../src/ai/documents/readers/pdf', () => ({ readPdf: readers.pdf }))

const { readDocument, TOO_LARGE, TIMED_OUT, OLD_DOC_TEXT_WARNING } = await import('../../../src/ai/documents/readDocument')

type Part = string | Uint8Array<ArrayBuffer>
const file = (parts: Part[], name: string) => new File(parts, name)
const bytes = (...b: number[]) => Uint8Array.from(b)
const GBK_WORK = bytes(0xb9, 0xa4, 0xd7, 0xf7) // 工作

beforeEach(() => {
  readers.zip.mockClear()
  readers.ole.mockClear()
  readers.pdf.mockClear()
})

describe('readDocument dispatch', () => {
  it.each<[string, Part[], string, string]>([
    ['a ZIP signature whatever the extension', [bytes(0x50, 0x4b, 0x03, 0x04, 1, 2)], 'report.xlsm', 'zip:xlsm'],
    ['an OLE signature', [bytes(0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1)], '旧表.xls', 'ole:xls'],
    ['a PDF signature under another name', ['%PDF-1.7\n...'], 'scan.bin', 'pdf:bin'],
    ['the pdf extension without the signature', ['junk'], 'x.PDF', 'pdf:pdf'],
    ['a GBK text file', [GBK_WORK], '笔记.txt', '工作'],
    ['markup in a .txt is its text', ['<img src=x onerror=alert(1)>\n<b>粗</b>'], '<img src=x onerror=alert(1)>.txt', '<img src=x onerror=alert(1)>\n<b>粗</b>'],
    ['markup in a .md is its text', ['# 标题\n<table><tr><td>x</td></tr></table>'], 'a.md', '# 标题\n<table><tr><td>x</td></tr></table>'],
    ['RTF in a .csv is a CSV', ['{\\rtf1 a,b}'], 'a.csv', '{\\rtf1 a | b}'],
    ['an RTF header under another extension', ['{\\rtf1\\ansi\\ansicpg936 \\\'b9\\\'a4}'], 'x.doc', '工'],
    ['HTML saved as .doc', ['<html><body><p>网页&amp;文档</p></body></html>'], 'a.doc', '网页&文档'],
    ['HTML by its doctype', ['<!DOCTYPE html><p>x</p>'], 'index.HTML', 'x'],
    ['markup with no extension reads as plain text', ['<!DOCTYPE html><p>x</p>'], 'page', '<!DOCTYPE html><p>x</p>'],
    ['a declared charset beats valid UTF-8', ['<html><meta charset="gbk"><p>', bytes(0xc3, 0xa9), '</p>'], 'a.htm', '茅'],
    [
      'an MHTML archive',
      ['MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary="b"\r\n\r\n--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>存档</p>\r\n--b--\r\n'],
      'page.mht',
      '存档',
    ],
  ])('%s', async (_name, parts, name, text) => {
    const doc = await readDocument(file(parts, name))
    expect(doc.text).toBe(text)
    expect(doc.charCount).toBe(text.length)
    expect(doc.summaryHint).toBe(`已读取 ${text.length} 字`)
  })

  it('names, extensions and defaults', async () => {
    expect(await readDocument(file(['a'], ''))).toMatchObject({ fileName: '未命名文件', extension: 'txt' })
    expect(await readDocument(file(['a'], 'README'))).toMatchObject({ fileName: 'README', extension: 'txt' })
    expect(await readDocument(file(['a'], '报告.终稿.DOCX '))).toMatchObject({ extension: 'docx' })
  })

  it('a .doc that is neither binary nor markup keeps readable characters, with the warning', async () => {
    const doc = await readDocument(file(['正文\u0001\u0002abc、（注）\uE000 50%'], 'old.doc'))
    expect(doc.text).toBe('正文  abc、（注）  50%')
    expect(doc.warning).toBe(OLD_DOC_TEXT_WARNING)
  })

  it('a CSV with a numeric column proposes a chart titled with the file name', async () => {
    const doc = await readDocument(file(['部门,完成率\n研发,12%\n测试,30%\n运维,58%\n'], '完成率.csv'))
    expect(doc.detectedChart).toMatchObject({ title: '完成率', unit: '%', labels: ['研发', '测试', '运维'] })
    expect(doc.summaryHint).toBe(`已读取 ${doc.charCount} 字，并自动识别出统计图表数据`)
  })

  it.each([
    ['blank runs across the head of a long text', '行  \t\n\n\n\n'],
    ['a text that squeezes to less than its head', ' '.repeat(70_000) + '\n'.repeat(10) + '尾部'],
  ])('a long plain text is cut as if normalised whole: %s', async (_name, unit) => {
    const raw = unit.repeat(Math.ceil(200_000 / unit.length)) + '结束'
    const doc = await readDocument(file([raw], 'long.txt'))
    const whole = normaliseText(raw)
    const expected = whole.length > 16000 ? whole.slice(0, 16000) + '\n' + CUT_NOTE : whole
    expect(doc.text).toBe(expected)
  })

  it('text over 16,000 units is cut with the note, and charCount counts the note', async () => {
    const doc = await readDocument(file(['字'.repeat(20000)], 'long.txt'))
    expect(doc.text).toBe('字'.repeat(16000) + '\n' + CUT_NOTE)
    expect(doc.charCount).toBe(doc.text.length)
  })
})

describe('readDocument limits and failures', () => {
  it('a file over 25 MB is refused on its size, before any byte is read', async () => {
    const arrayBuffer = vi.fn()
    const big = { name: 'big.txt', size: 25 * 1024 * 1024 + 1, arrayBuffer } as unknown as File
    await expect(readDocument(big)).rejects.toThrow(new DocumentReadError(TOO_LARGE))
    expect(arrayBuffer).not.toHaveBeenCalled()
    const exact = file([new Uint8Array(25 * 1024 * 1024).fill(0x61)], 'exact.txt')
    await expect(readDocument(exact)).resolves.toMatchObject({ charCount: 16000 + 1 + CUT_NOTE.length })
  })

  it('a read that does not end in time fails with the timeout text and aborts the reader', async () => {
    let seen: AbortSignal | undefined
    readers.pdf.mockImplementationOnce((input: ReaderInput) => {
      seen = input.signal
      return new Promise(() => undefined)
    })
    await expect(readDocument(file(['%PDF-'], 'slow.pdf'), { timeoutMs: 20 })).rejects.toThrow(TIMED_OUT)
    expect(seen?.aborted).toBe(true)
  })

  it('a cancelled read fails with the abort, not a message, and aborts the reader', async () => {
    let seen: AbortSignal | undefined
    readers.zip.mockImplementationOnce((input: ReaderInput) => {
      seen = input.signal
      return new Promise(() => undefined)
    })
    const controller = new AbortController()
    const read = readDocument(file([bytes(0x50, 0x4b, 3, 4)], 'a.docx'), { signal: controller.signal })
    await new Promise((r) => setTimeout(r, 5))
    controller.abort()
    const err = await read.catch((e: unknown) => e)
    expect(err).not.toBeInstanceOf(DocumentReadError)
    expect((err as Error).name).toBe('AbortError')
    expect(seen?.aborted).toBe(true)
  })

  it('a reader fault reads as a corrupt file; a reader message passes as it is', async () => {
    readers.zip.mockRejectedValueOnce(new RangeError('Offset is outside the bounds of the DataView'))
    await expect(readDocument(file([bytes(0x50, 0x4b, 3, 4)], 'a.xlsx'))).rejects.toThrow(
      new DocumentReadError('文件已损坏或格式不正确：Offset is outside the bounds of the DataView'),
    )
    readers.ole.mockRejectedValueOnce(new DocumentReadError('暂不支持旧版 .xls / .ppt 格式，请另存为 .xlsx / .pptx 后再导入'))
    await expect(readDocument(file([bytes(0xd0, 0xcf, 0x11, 0xe0)], 'a.xls'))).rejects.toThrow('暂不支持旧版 .xls')
  })
})
