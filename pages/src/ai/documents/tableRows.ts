// A short first cell that starts with a year reads as a period ("2023.03-2024.06").
const DATE_LIKE = /^(?:19|20)\d{2}[.\-/年]/

/**
 * One table row as lines of text. Cells are given as their paragraphs. A short row of
 * one-paragraph cells becomes one " | " line; a two-cell row led by a short label keeps the
 * label (and, for a period, the first line beside it); anything else is one line per paragraph.
 */
export function flattenTableRow(cells: string[][]): string[] {
  const kept = cells
    .map((cell) => cell.map((p) => p.trim()).filter((p) => p.length > 0))
    .filter((cell) => cell.length > 0)
  if (kept.length === 0) return []
  if (kept.every((cell) => cell.length === 1)) {
    const total = kept.reduce((sum, cell) => sum + cell[0].length, 0)
    if (total <= 140) return [kept.map((cell) => cell[0]).join(' | ')]
  }
  if (kept.length === 2 && kept[0].length === 1 && kept[0][0].length <= 32) {
    const [[label], second] = kept
    if (DATE_LIKE.test(label)) return [label + ' | ' + second[0], ...second.slice(1)]
    return [label, ...second]
  }
  return kept.flat()
}
