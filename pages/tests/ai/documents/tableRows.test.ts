import { describe, expect, it } from 'vitest'
import { flattenTableRow } from '../../../src/ai/documents/tableRows'

describe('flattenTableRow', () => {
  it.each<[string, string[][], string[]]>([
    ['a period beside a company and a role', [['2023.03-2024.06'], ['某公司', '工程师']], ['2023.03-2024.06 | 某公司', '工程师']],
    ['a period written with 年', [['2021年-2023年'], ['甲公司', '', '产品经理']], ['2021年-2023年 | 甲公司', '产品经理']],
    ['a label beside several paragraphs', [['工作职责'], ['负责A', '负责B']], ['工作职责', '负责A', '负责B']],
    ['a short row of single paragraphs is one line', [['姓名'], [' 张三 '], ['电话']], ['姓名 | 张三 | 电话']],
    ['empty paragraphs and cells dropped', [[' ', ''], ['甲'], [], ['乙', '  ']], ['甲 | 乙']],
    ['all empty gives no line', [[''], []], []],
    ['a single-paragraph row over 140 characters', [['x'.repeat(100)], ['y'.repeat(41)]], ['x'.repeat(100), 'y'.repeat(41)]],
    ['exactly 140 stays one line', [['x'.repeat(100)], ['y'.repeat(40)]], ['x'.repeat(100) + ' | ' + 'y'.repeat(40)]],
    ['a long first cell is not a label', [['x'.repeat(33)], ['a', 'b']], ['x'.repeat(33), 'a', 'b']],
    ['three cells with paragraphs, one line each', [['a'], ['b', 'c'], ['d']], ['a', 'b', 'c', 'd']],
  ])('%s', (_name, cells, lines) => {
    expect(flattenTableRow(cells)).toEqual(lines)
  })
})
