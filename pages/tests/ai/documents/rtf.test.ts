import { describe, expect, it } from 'vitest'
import { rtfToText } from '../../../src/ai/documents/rtf'

const doc = (body: string, head = '\\ansi\\ansicpg936') => `{\\rtf1${head}${body}}`

describe('rtfToText', () => {
  it.each([
    ['GBK byte pairs under \\ansicpg936', doc(" \\'b9\\'a4\\'d7\\'f7\\'d6\\'dc\\'b1\\'a8"), '工作周报'],
    ['a pair split over a source line break', doc(" \\'b9\r\n\\'a4"), '工'],
    [
      'the font charset decides over a Western \\ansicpg',
      doc("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f1 \\'b9\\'a4\\f0  caf\\'e9", '\\ansi\\ansicpg1252\\deff0'),
      '工 café',
    ],
    ['Big5 through its font charset', doc("{\\fonttbl{\\f2\\fcharset136 MingLiU;}}\\f2 \\'a4\\'a4", '\\ansi'), '中'],
    ['\\uN with its one fallback character skipped', doc(" \\uc1\\u24037\\'3f\\u20316\\'3f!"), '工作!'],
    ['a two-byte fallback under \\uc2', doc(" \\uc2\\u24037\\'b9\\'a4x"), '工x'],
    ['\\uc0 has no fallback', doc(' \\uc0\\u24037 x'), '工x'],
    ['the default \\uc1 skips a plain fallback character', doc(' \\u24037?x'), '工x'],
    ['negative values and a surrogate pair', doc(" \\u-10174?\\u-8265?"), '𠮷'],
    ['escaped braces and backslash stay', doc(' a\\{b\\}c\\\\d'), 'a{b}c\\d'],
    [
      'named quotes and dashes',
      doc(' \\ldblquote x\\rdblquote \\lquote y\\rquote a\\emdash b\\endash c \\bullet'),
      '“x”‘y’a—b–c •',
    ],
    ['paragraphs, line breaks and tabs', doc(' one\\par two\\line three\\tab four'), 'one\ntwo\nthree\tfour'],
    [
      'tables, colours, styles, info, pictures and starred groups are not text',
      doc(
        "{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s1 heading 1;}}" +
          '{\\info{\\title T}{\\author A}}{\\*\\generator LibreOffice;}{\\pict\\pngblip 89504e47}' +
          '{\\*\\fldinst HYPERLINK "x"}{\\fldrslt shown}',
      ),
      'shown',
    ],
    [
      'list numbers and Word\'s Symbol bullet, headers and footers left out',
      doc(
        "{\\header \\pard 页眉\\par}{\\footerr 页脚}{\\listtext\\pard\\plain \\u61623\\'3f\\tab}负责规划\\par" +
          '{\\listtext\\pard\\plain 1.\\tab}完成目标\\par a\\tab b',
      ),
      '• 负责规划\n1. 完成目标\na\tb',
    ],
    ['binary data after \\bin is skipped, braces in it included', doc(' a\\bin3 }{\\c'), 'ac'],
    [
      'a table row flattened like a Word row',
      doc(
        '\\trowd\\cellx1000\\cellx2000\\pard\\intbl 2023.03-2024.06\\cell\\pard\\intbl 某公司\\par\\pard\\intbl 工程师\\cell\\row' +
          '\\trowd\\cellx1000\\cellx2000\\pard\\intbl 姓名\\cell 张三\\cell\\row\\pard after\\par',
      ),
      '2023.03-2024.06 | 某公司\n工程师\n姓名 | 张三\nafter',
    ],
  ])('%s', (_name, rtf, expected) => {
    expect(rtfToText(rtf)).toBe(expected)
  })

  it('stops after a paragraph once the text is past the limit; what it has is how the document starts', () => {
    const paragraphs = Array.from({ length: 4000 }, (_, i) => `第${i}段：本周完成接口联调`)
    const text = rtfToText(doc(' ' + paragraphs.map((p) => p.replace(/[^\x00-\x7f]/g, (c) => `\\u${c.charCodeAt(0)}?`)).join('\\par ')))
    const full = paragraphs.join('\n')
    expect(text.length).toBeGreaterThan(16001)
    expect(text.length).toBeLessThan(full.length)
    expect(full.startsWith(text)).toBe(true)
  })

  it('never fails on broken input', () => {
    for (const rtf of ['{\\rtf1 unbalanced {', '}}}{\\rtf1 x', "{\\rtf1 \\'zz\\'4", '{\\rtf1 \\u', '{\\rtf1\\bin999999 x}']) {
      expect(typeof rtfToText(rtf)).toBe('string')
    }
  })
})
