import { describe, expect, it } from 'vitest'
import { CUT_NOTE, cutText, decodeBytes, declaredCharsetOf, normaliseText } from '../../../src/ai/documents/text'

const gbk = (s: string): Uint8Array => {
  // 工作周报 in GBK, written out so the test does not need an encoder.
  const table: Record<string, number[]> = { 工: [0xb9, 0xa4], 作: [0xd7, 0xf7], 周: [0xd6, 0xdc], 报: [0xb1, 0xa8] }
  return Uint8Array.from([...s].flatMap((c) => table[c] ?? [c.charCodeAt(0)]))
}
const utf16 = (s: string, le: boolean): Uint8Array => {
  const out = [le ? 0xff : 0xfe, le ? 0xfe : 0xff]
  for (let i = 0; i < s.length; i++) {
    const u = s.charCodeAt(i)
    out.push(...(le ? [u & 0xff, u >> 8] : [u >> 8, u & 0xff]))
  }
  return Uint8Array.from(out)
}
const utf8 = (s: string) => new TextEncoder().encode(s)

describe('decodeBytes', () => {
  it.each([
    ['UTF-8 without a mark', utf8('工作 a𠮷'), undefined, '工作 a𠮷'],
    ['UTF-8 with its mark, mark dropped', Uint8Array.from([0xef, 0xbb, 0xbf, ...utf8('周报')]), undefined, '周报'],
    ['UTF-16LE by its mark', utf16('周报𠮷', true), undefined, '周报𠮷'],
    ['UTF-16BE by its mark', utf16('周报', false), undefined, '周报'],
    ['GBK when strict UTF-8 fails', gbk('工作周报 ok'), undefined, '工作周报 ok'],
    ['a declared GBK wins over UTF-8 that happens to be valid', Uint8Array.from([0xc3, 0xa9]), 'gbk', '茅'],
    ['a declared Big5', Uint8Array.from([0xa4, 0xa4]), 'big5', '中'],
    ['a declared Shift_JIS', Uint8Array.from([0x82, 0xa0]), 'shift_jis', 'あ'],
    ['an unknown declared charset falls back to guessing', utf8('周报'), 'x-nonsense', '周报'],
    ['the mark wins over a declaration', Uint8Array.from([0xef, 0xbb, 0xbf, ...utf8('周')]), 'gbk', '周'],
    ['bytes neither UTF-8 nor GB18030 read as lenient UTF-8', Uint8Array.from([0x41, 0xff, 0x42]), undefined, 'A\uFFFDB'],
  ])('%s', (_name, bytes, declared, expected) => {
    expect(decodeBytes(bytes, declared)).toBe(expected)
  })

  it.each([
    ['<meta charset="gb2312">', 'gb2312'],
    ['<html><head><meta http-equiv="Content-Type" content="text/html; charset=GBK"></head>', 'GBK'],
    ['<?xml version="1.0" encoding="GB18030"?><w:wordDocument/>', 'GB18030'],
    ['<html><body>no charset</body></html>', undefined],
  ])('declaredCharsetOf %s', (head, expected) => {
    expect(declaredCharsetOf(utf8(head))).toBe(expected)
  })
})

describe('normaliseText', () => {
  it.each([
    ['line ends', 'a\r\nb\rc\n', 'a\nb\nc'],
    ['no-break spaces', 'a\u00A0\u00A0b', 'a  b'],
    ['blanks around line feeds', 'a \t\n\t b', 'a\nb'],
    ['long blank runs become two', 'a     b\t\t\tc  d', 'a  b  c  d'],
    ['many empty lines become one', 'a\n\n\n\n\nb', 'a\n\nb'],
    ['empty lines made of blanks too', 'a\n  \n \t\n\nb', 'a\n\nb'],
    ['trimmed', '\n\n  text  \n', 'text'],
  ])('%s', (_name, input, expected) => {
    expect(normaliseText(input)).toBe(expected)
  })
})

describe('cutText', () => {
  it('leaves 16,000 units alone', () => {
    const s = '字'.repeat(16000)
    expect(cutText(s)).toEqual({ text: s, cut: false })
  })

  it.each([
    ['cut between two BMP characters', 'a'.repeat(15999) + '字字字', 'a'.repeat(15999) + '字'],
    ['an astral character across the limit is left out whole', 'a'.repeat(15999) + '𠮷𠮷', 'a'.repeat(15999)],
    ['an astral character ending at the limit is kept', 'a'.repeat(15998) + '𠮷𠮷', 'a'.repeat(15998) + '𠮷'],
  ])('%s', (_name, input, kept) => {
    const { text, cut } = cutText(input)
    expect(cut).toBe(true)
    expect(text).toBe(kept + '\n' + CUT_NOTE)
    expect(text).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])/)
  })
})
