import { describe, expect, it } from 'vitest'
import {
  DOC_WARNING,
  OLD_EXCEL_POWERPOINT,
  OLD_WORD,
  PASSWORD_MESSAGE,
  readCompoundFile,
} from '../../../src/ai/documents/readers/legacy'
import { CompoundFile } from '../../../src/ai/documents/cfb'
import { buildCompoundFile, buildWordDocument } from './cfbBuilder'

const input = (bytes: Uint8Array) => ({
  bytes,
  fileName: 'x.doc',
  extension: 'doc',
  signal: new AbortController().signal,
})

describe('compound files', () => {
  it('reads a .doc through its piece table: 8-bit and UTF-16 pieces, fields, breaks, table cells', async () => {
    const bytes = buildWordDocument([
      { text: 'Report \x13 HYPERLINK "x" \x14link\x15 end\r', compressed: true },
      { text: '第一段\x0b换行\t制表\r' },
      { text: '季度\x07收入\x07\x07一季度\x07120\x07\x07', compressed: false },
      { text: '结尾\x01\r' },
    ])
    const out = await readCompoundFile(input(bytes))
    expect(out.text).toBe('Report link end\n第一段\n换行\t制表\n季度 | 收入\n一季度 | 120\n结尾')
    expect(out.warning).toBe(DOC_WARNING)
  })

  it.each([
    ['an encrypted .doc', buildWordDocument([{ text: 'x\r' }], { encrypted: true }), PASSWORD_MESSAGE],
    ['Word 95', buildWordDocument([{ text: 'x\r' }], { nFib: 0x68 }), OLD_WORD],
    ['a password .docx', buildCompoundFile({ EncryptionInfo: new Uint8Array(8), EncryptedPackage: new Uint8Array(8) }), PASSWORD_MESSAGE],
    ['.xls', buildCompoundFile({ Workbook: new Uint8Array(8) }), OLD_EXCEL_POWERPOINT],
    ['.ppt', buildCompoundFile({ 'Current User': new Uint8Array(8), 'PowerPoint Document': new Uint8Array(8) }), OLD_EXCEL_POWERPOINT],
  ])('refuses %s', async (_name, bytes, message) => {
    await expect(readCompoundFile(input(bytes))).rejects.toThrow(message)
  })

  it('stops at a sector chain that loops or leaves the file, with the damaged-file message', () => {
    const looped = buildCompoundFile({ WordDocument: new Uint8Array(5000) }, (fat) => {
      fat[fat.length - 1] = fat.length - 3
    })
    expect(() => CompoundFile.open(looped).readStream('WordDocument')).toThrow('文件已损坏或格式不正确：')
    const outside = buildCompoundFile({ WordDocument: new Uint8Array(5000) }, (fat) => {
      fat[3] = 9999
    })
    expect(() => CompoundFile.open(outside).readStream('WordDocument')).toThrow('文件已损坏或格式不正确：')
    expect(() => CompoundFile.open(new Uint8Array(600))).toThrow('文件已损坏或格式不正确：')
  })
})
