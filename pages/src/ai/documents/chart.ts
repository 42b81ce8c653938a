import type { SlideChart } from '../charts/slideChart'

export const DEFAULT_TABLE_CHART_TITLE = '上传表格数据统计'

function cleanNumber(cell: string | undefined): string {
  return (cell ?? '').replace(/[,%￥¥$]/g, '').trim()
}

function numberOf(cell: string | undefined): number | undefined {
  const cleaned = cleanNumber(cell)
  if (!cleaned) return undefined
  const value = Number(cleaned)
  return Number.isFinite(value) ? value : undefined
}

/**
 * A bar chart proposed from a table whose first row is a header: up to eight data rows
 * labelled by their first cell, and up to three of the columns 2–5 that are mostly numbers.
 */
export function detectTableChart(rows: string[][], title?: string): SlideChart | undefined {
  if (rows.length < 3) return undefined
  const header = rows[0].map((c) => (c ?? '').trim())
  if (header.length < 2) return undefined
  const data = rows.slice(1, 9)
  if (data.filter((row) => (row[0] ?? '').trim() !== '').length < 2) return undefined

  const needed = Math.ceil(0.7 * data.length)
  const numericColumns: number[] = []
  for (let col = 1; col <= 4 && col < header.length; col++) {
    const count = data.filter((row) => numberOf(row[col]) !== undefined).length
    if (count >= needed) numericColumns.push(col)
  }
  if (numericColumns.length === 0) return undefined

  const series = numericColumns.slice(0, 3).map((col) => ({
    name: header[col] || '指标' + col,
    values: data.map((row) => numberOf(row[col]) ?? 0),
  }))
  const chart: SlideChart = {
    type: 'bar',
    title: title?.trim() || DEFAULT_TABLE_CHART_TITLE,
    labels: data.map((row, i) => (row[0] ?? '').trim() || '项' + (i + 1)),
    series,
    showLegend: series.length > 1,
    showValues: true,
  }
  if ((data[0][numericColumns[0]] ?? '').includes('%')) chart.unit = '%'
  return chart
}
