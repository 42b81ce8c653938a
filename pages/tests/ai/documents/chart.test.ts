import { describe, expect, it } from 'vitest'
import { detectTableChart } from '../../../src/ai/documents/chart'

describe('detectTableChart', () => {
  it('proposes a bar chart in percent from a header and three rows', () => {
    const chart = detectTableChart([['部门', '完成率'], ['研发', '12%'], ['测试', '30%'], ['运维', '58%']], '季度')
    expect(chart).toEqual({
      type: 'bar', title: '季度', unit: '%', labels: ['研发', '测试', '运维'],
      series: [{ name: '完成率', values: [12, 30, 58] }], showLegend: false, showValues: true,
    })
  })

  it('takes the mostly numeric columns among 2–5, with default labels and title', () => {
    const rows = [
      ['项目', 'A', 'B', 'C', 'D', 'E'],
      ['甲', '1,200', '￥3', '$4', '¥5', '9'],
      ['', '2', '3', '4', '5', '9'],
      ['丙', 'x', '3', '4', '5', '9'],
      ['丁', '', '3', '4', '5', '9'],
    ]
    const chart = detectTableChart(rows)!
    expect(chart.title).toBe('上传表格数据统计')
    expect(chart.unit).toBeUndefined()
    expect(chart.labels).toEqual(['甲', '项2', '丙', '丁'])
    // A holds 2 numbers in 4 rows (needs ceil(2.8) = 3); E is column 6.
    expect(chart.series).toEqual([
      { name: 'B', values: [3, 3, 3, 3] }, { name: 'C', values: [4, 4, 4, 4] }, { name: 'D', values: [5, 5, 5, 5] },
    ])
    expect(chart.showLegend).toBe(true)
  })

  it('keeps three series when four columns are numeric, non-numbers as 0', () => {
    const rows = [['k', 'a', 'b', 'c', 'd'], ['x', '1', '2', '3', '4'], ['y', '1', '2', '3', '4'], ['w', '1', '2', '3', '4'], ['z', '-', '2', '3', '4']]
    const chart = detectTableChart(rows)!
    expect(chart.series.map((s) => s.name)).toEqual(['a', 'b', 'c'])
    expect(chart.series[0].values).toEqual([1, 1, 1, 0])
  })

  it('reads only rows 2–9 and names an unnamed column by its index', () => {
    const rows = [['月', ''], ...Array.from({ length: 12 }, (_, i) => [`${i + 1}月`, String(i)])]
    const chart = detectTableChart(rows)!
    expect(chart.labels).toHaveLength(8)
    expect(chart.series).toEqual([{ name: '指标1', values: [0, 1, 2, 3, 4, 5, 6, 7] }])
  })

  it.each<[string, string[][]]>([
    ['two rows only', [['a', 'b'], ['x', '1']]],
    ['a one-column header (a merged title left in the rows)', [['2024 销售汇总'], ['区域', '额'], ['华东', '1'], ['华北', '2']]],
    ['fewer than two labelled data rows', [['a', 'b'], ['', '1'], ['x', '2'], ['', '3']]],
    ['no numeric column', [['a', 'b'], ['x', '高'], ['y', '低'], ['z', '1']]],
    ['numbers only in column 6', [['a', 'b', 'c', 'd', 'e', 'f'], ['x', '', '', '', '', '1'], ['y', '', '', '', '', '2']]],
    ['Infinity is not a number', [['a', 'b'], ['x', 'Infinity'], ['y', '1e999']]],
  ])('no chart: %s', (_name, rows) => {
    expect(detectTableChart(rows)).toBeUndefined()
  })

  it('the title a spreadsheet lifted from a merged row is the chart title', () => {
    expect(detectTableChart([['区域', '额'], ['华东', '1'], ['华北', '2']], '2024 销售汇总')?.title).toBe('2024 销售汇总')
  })
})
