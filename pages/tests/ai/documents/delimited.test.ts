import { describe, expect, it } from 'vitest'
import { parseDelimited, readDelimited } from '../../../src/ai/documents/delimited'

describe('parseDelimited', () => {
  it.each<[string, string, ',' | '\t', string[][]]>([
    ['a quoted cell across lines stays one record', 'a,"第一行\n第二行",c\nd,e,f', ',', [['a', '第一行\n第二行', 'c'], ['d', 'e', 'f']]],
    ['doubled quotes and delimiters inside quotes', '"x ""y"", z",2', ',', [['x "y", z', '2']]],
    ['CR LF, LF and CR line ends', 'a\r\nb\nc\rd', ',', [['a'], ['b'], ['c'], ['d']]],
    ['a quote inside an unquoted cell is a character', 'ab"c,5"', ',', [['ab"c', '5"']]],
    ['empty cells and a trailing delimiter', 'a,,\n,b', ',', [['a', '', ''], ['', 'b']]],
    ['tabs for TSV, commas left alone', 'a,b\t"c\td"\n', '\t', [['a,b', 'c\td']]],
    ['an unclosed quote runs to the end', 'a,"bc\nd', ',', [['a', 'bc\nd']]],
  ])('%s', (_name, text, delimiter, records) => {
    expect(parseDelimited(text, delimiter)).toEqual(records)
  })
})

describe('readDelimited', () => {
  it('joins cells with " | ", skips blank records, keeps a BOM out, and titles the chart with the file name', () => {
    const out = readDelimited('\uFEFF部门,完成率\r\n\r\n研发, 12% \r\n,,\r\n测试,30%\r\n运维,"58%"\r\n', ',', '季度.统计.csv')
    expect(out.text).toBe('部门 | 完成率\n研发 | 12%\n测试 | 30%\n运维 | 58%')
    expect(out.chart).toMatchObject({ type: 'bar', title: '季度.统计', unit: '%', labels: ['研发', '测试', '运维'] })
    expect(out.chart?.series).toEqual([{ name: '完成率', values: [12, 30, 58] }])
  })

  it('a multi-line cell reads as one line and does not break the chart rows', () => {
    const out = readDelimited('项目,数\n"甲\n(备注)",1\n乙,2\n', ',', 'a.csv')
    expect(out.text).toBe('项目 | 数\n甲 (备注) | 1\n乙 | 2')
    expect(out.chart?.labels).toEqual(['甲 (备注)', '乙'])
  })

  it('stops reading once the text is past the limit, keeping what the cut shows and the chart rows', () => {
    const lines = Array.from({ length: 5000 }, (_, i) => `第${i}行 | ${i}`)
    const out = readDelimited(['名称,数'].concat(lines.map((l) => l.replace(' | ', ','))).join('\n'), ',', 'big.csv')
    const full = ['名称 | 数', ...lines].join('\n')
    expect(out.text.length).toBeGreaterThan(16001)
    expect(out.text.length).toBeLessThan(full.length)
    expect(full.startsWith(out.text)).toBe(true)
    expect(out.chart?.labels).toHaveLength(8)
  })

  it('no chart without numbers', () => {
    expect(readDelimited('a\tb\nc\td\ne\tf', '\t', 'x.tsv').chart).toBeUndefined()
  })
})
