// The token file's colour pairs keep WCAG AA contrast, and markup enters the DOM only through
// the one sanitizing helper.
import { readFileSync, readdirSync, statSync } from 'node:fs'
import { join, relative } from 'node:path'
import { describe, expect, it } from 'vitest'

const root = join(__dirname, '..', '..')
const tokens = readFileSync(join(root, 'src/shared/tokens.css'), 'utf8')

function colour(name: string): [number, number, number] {
  const match = new RegExp(`--color-${name}:\\s*#([0-9a-f]{6})\\s*;`, 'i').exec(tokens)
  if (!match) throw new Error(`--color-${name} is not a plain hex colour in tokens.css`)
  const hex = match[1]
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number]
}

function luminance([r, g, b]: [number, number, number]): number {
  const lin = (c: number) => {
    const s = c / 255
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4
  }
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)
}

function contrast(a: string, b: string): number {
  const [x, y] = [luminance(colour(a)), luminance(colour(b))].sort((p, q) => q - p)
  return (x + 0.05) / (y + 0.05)
}

describe('colour tokens', () => {
  // [text, background, minimum ratio]: 4.5 for text, 3 for control borders and focus rings.
  const pairs: [string, string, number][] = [
    ['text', 'surface', 4.5],
    ['text', 'bg', 4.5],
    ['text', 'surface-sunken', 4.5],
    ['text-muted', 'surface', 4.5],
    ['text-muted', 'bg', 4.5],
    ['text-muted', 'surface-sunken', 4.5],
    ['text-subtle', 'surface', 4.5],
    ['text-subtle', 'bg', 4.5],
    ['text-inverse', 'primary-strong', 4.5],
    ['text-inverse', 'primary-text', 4.5],
    ['text-inverse', 'danger', 4.5],
    ['text-inverse', 'danger-strong', 4.5],
    ['text-inverse', 'success', 4.5],
    ['text-inverse', 'sidebar', 4.5],
    ['text-on-sidebar', 'sidebar', 4.5],
    ['text-on-sidebar', 'sidebar-active', 4.5],
    ['text-on-sidebar-muted', 'sidebar', 4.5],
    ['text-on-sidebar-muted', 'sidebar-hover', 4.5],
    ['primary-text', 'primary-soft', 4.5],
    ['primary-text', 'surface', 4.5],
    ['accent-text', 'accent-soft', 4.5],
    ['accent-text', 'surface', 4.5],
    ['badge-later', 'badge-later-soft', 4.5],
    ['danger', 'surface', 4.5],
    ['success', 'success-soft', 4.5],
    ['warning', 'warning-soft', 4.5],
    ['money', 'surface', 4.5],
    ['money', 'bg', 4.5],
    ['border-strong', 'surface', 3],
    ['focus', 'surface', 3],
    ['focus-on-dark', 'sidebar', 3],
    ['focus-on-dark', 'sidebar-active', 3],
  ]
  it.each(pairs)('%s on %s reaches %d:1', (fg, bg, min) => {
    expect(contrast(fg, bg)).toBeGreaterThanOrEqual(min)
  })

  it('spacing steps are multiples of 4 px (plus the hairline and half steps)', () => {
    const steps = [...tokens.matchAll(/--space-[\w-]+:\s*(\d+)px/g)].map((m) => Number(m[1]))
    expect(steps.length).toBeGreaterThan(8)
    for (const px of steps) expect([1, 2].includes(px) || px % 4 === 0).toBe(true)
  })

  it('body text is 14 px at 1.6 with the CJK and emoji fonts', () => {
    expect(tokens).toMatch(/--font-size-md:\s*14px/)
    expect(tokens).toMatch(/--line-body:\s*1\.6/)
    expect(tokens).toMatch(/--font-sans:\s*'Noto Sans CJK SC'/)
    expect(tokens).toMatch(/'Noto Color Emoji'/)
  })
})

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name)
    if (statSync(path).isDirectory()) return sourceFiles(path)
    return /\.(ts|vue|tsx|js)$/.test(name) ? [path] : []
  })
}

describe('markup from outside', () => {
  it('reaches the DOM only through the DOMPurify helper', () => {
    const helper = 'src/shared/ui/safeHtml.ts'
    const offenders = sourceFiles(join(root, 'src'))
      .map((path) => relative(root, path))
      .filter((path) => path !== helper)
      .filter((path) => /v-html|innerHTML|outerHTML|insertAdjacentHTML|document\.write/.test(readFileSync(join(root, path), 'utf8')))
    expect(offenders).toEqual([])
  })
})
