// One chart of a deck or an imported document. The deck, its chart editor,
// the viewer and the PPTX export all read this shape.
export type SlideChartType = 'bar' | 'hbar' | 'line' | 'pie' | 'doughnut' | 'radar'

export interface SlideChartSeries {
  name: string
  values: number[]
}

export interface SlideChart {
  type: SlideChartType
  title: string
  unit?: string
  labels: string[]
  series: SlideChartSeries[]
  showLegend: boolean
  showValues: boolean
}
