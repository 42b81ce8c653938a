import { decodeHTML, DecodingMode } from 'entities/decode'

// One scan, each reference replaced on its own, so what a reference yields is never read
// again: "&amp;lt;" stays "&lt;". Only references closed by ";" count, so "R&D" or "&copy2024"
// in plain text are left alone.
const REFERENCE = /&(?:#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]{0,31});/g

/**
 * HTML's character references: the whole named set, decimal and hexadecimal numbers.
 * Astral code points come out whole; a number that names no character (a surrogate, zero,
 * beyond U+10FFFF) becomes U+FFFD. A name HTML does not know is kept as written.
 */
export function decodeEntities(s: string): string {
  if (s.indexOf('&') < 0) return s
  return s.replace(REFERENCE, (ref) => {
    // Office exports write the no-break space in any case; it reads as a blank.
    if (ref.length === 6 && ref.toLowerCase() === '&nbsp;') return ' '
    return decodeHTML(ref, DecodingMode.Strict)
  })
}

const EXCEL_ESCAPE = /_x([0-9A-Fa-f]{4})_/g

/**
 * Excel's "_xHHHH_" escapes (UTF-16 code units, so a pair of them makes one astral
 * character). "_x005F_" is an escaped underscore, which is how Excel writes a literal
 * "_x0041_"; the single left-to-right scan keeps that literal. A lone surrogate becomes U+FFFD.
 */
export function decodeExcelEscapes(s: string): string {
  if (s.indexOf('_x') < 0) return s
  const out = s.replace(EXCEL_ESCAPE, (_m, hex: string) => String.fromCharCode(parseInt(hex, 16)))
  return out.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD')
}
