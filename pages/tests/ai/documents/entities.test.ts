import { describe, expect, it } from 'vitest'
import { decodeEntities, decodeExcelEscapes } from '../../../src/ai/documents/entities'

describe('decodeEntities', () => {
  it.each([
    ['one pass: a decoded ampersand is not read again', '&amp;lt;b&amp;gt;', '&lt;b&gt;'],
    ['the basic five', '&lt;a&gt; &quot;x&quot; &apos;y&apos; &amp;', '<a> "x" \'y\' &'],
    ['HTML names beyond the basic five', '&ldquo;好&rdquo;&mdash;&hellip;&yen;&copy;', '“好”—…¥©'],
    ['a name that gives two code points', '&NotEqualTilde;', '\u2242\u0338'],
    ['decimal astral reference decodes whole', '&#134071;', '𠮷'],
    ['hexadecimal reference in either case', '&#x5DE5;&#X4F5C;', '工作'],
    ['no-break space in any case is a blank', 'a&nbsp;b&NBSP;c&Nbsp;d', 'a b c d'],
    ['a surrogate number is U+FFFD', 'x&#xD800;y', 'x\uFFFDy'],
    ['zero is U+FFFD', '&#0;', '\uFFFD'],
    ['beyond U+10FFFF is U+FFFD', '&#x110000;&#99999999999999999999;', '\uFFFD\uFFFD'],
    ['an unknown name stays as written', '&notaname; &zzz;', '&notaname; &zzz;'],
    ['no semicolon, no reference', 'R&D &amp &copy2024 &#123', 'R&D &amp &copy2024 &#123'],
    ['an empty number stays', '&#x; &#;', '&#x; &#;'],
  ])('%s', (_name, input, expected) => {
    expect(decodeEntities(input)).toBe(expected)
  })
})

describe('decodeExcelEscapes', () => {
  it.each([
    ['a control character', 'a_x000D_b', 'a\rb'],
    ['an escaped underscore keeps the literal after it', '_x005F_x0041_', '_x0041_'],
    ['a surrogate pair makes one character', '_xD842__xDFB7_', '𠮷'],
    ['a lone surrogate is U+FFFD', 'a_xD842_b', 'a\uFFFDb'],
    ['lower-case hex', '_x4e2d_', '中'],
    ['not an escape', '_x12_ x0041 _X0041_', '_x12_ x0041 _X0041_'],
  ])('%s', (_name, input, expected) => {
    expect(decodeExcelEscapes(input)).toBe(expected)
  })
})
