// Cell values as the sheet shows them: a date rather than its serial number, "12%"
// rather than 0.12. Currency symbols and other literal text around numbers are left
// out, so a column of money still reads as numbers.

const BUILTIN: Record<number, string> = {
  0: 'General',
  1: '0',
  2: '0.00',
  3: '#,##0',
  4: '#,##0.00',
  5: '#,##0;-#,##0',
  6: '#,##0;-#,##0',
  7: '#,##0.00;-#,##0.00',
  8: '#,##0.00;-#,##0.00',
  9: '0%',
  10: '0.00%',
  11: '0.00E+00',
  12: 'General',
  13: 'General',
  // The short-date and date-time formats follow the system's locale; ours is zh-CN.
  14: 'yyyy/m/d',
  15: 'd-mmm-yy',
  16: 'd-mmm',
  17: 'mmm-yy',
  18: 'h:mm AM/PM',
  19: 'h:mm:ss AM/PM',
  20: 'h:mm',
  21: 'h:mm:ss',
  22: 'yyyy/m/d h:mm',
  27: 'yyyy"年"m"月"',
  28: 'm"月"d"日"',
  29: 'm"月"d"日"',
  30: 'm-d-yy',
  31: 'yyyy"年"m"月"d"日"',
  32: 'h"时"mm"分"',
  33: 'h"时"mm"分"ss"秒"',
  34: '上午/下午h"时"mm"分"',
  35: '上午/下午h"时"mm"分"ss"秒"',
  36: 'yyyy"年"m"月"',
  37: '#,##0;-#,##0',
  38: '#,##0;-#,##0',
  39: '#,##0.00;-#,##0.00',
  40: '#,##0.00;-#,##0.00',
  41: '#,##0;-#,##0',
  42: '#,##0;-#,##0',
  43: '#,##0.00;-#,##0.00',
  44: '#,##0.00;-#,##0.00',
  45: 'mm:ss',
  46: '[h]:mm:ss',
  47: 'mm:ss',
  48: '0.0E+00',
  49: '@',
  50: 'yyyy"年"m"月"',
  51: 'm"月"d"日"',
  52: 'yyyy"年"m"月"',
  53: 'm"月"d"日"',
  54: 'm"月"d"日"',
  55: '上午/下午h"时"mm"分"',
  56: '上午/下午h"时"mm"分"ss"秒"',
  57: 'yyyy"年"m"月"',
  58: 'm"月"d"日"',
}

export function builtinFormat(id: number): string {
  return BUILTIN[id] ?? 'General'
}

type Token =
  | { kind: 'lit'; text: string }
  | { kind: 'date'; letter: string; count: number; elapsed?: boolean }
  | { kind: 'ampm'; style: 'en' | 'zh' | 'short' }

/** Splits a format into its sections at ";" outside quotes, escapes and brackets. */
function sections(code: string): string[] {
  const out: string[] = []
  let start = 0
  for (let i = 0; i < code.length; i++) {
    const c = code[i]
    if (c === '"') {
      const end = code.indexOf('"', i + 1)
      i = end < 0 ? code.length : end
    } else if (c === '\\') i++
    else if (c === '[') {
      const end = code.indexOf(']', i + 1)
      i = end < 0 ? code.length : end
    } else if (c === ';') {
      out.push(code.slice(start, i))
      start = i + 1
    }
  }
  out.push(code.slice(start))
  return out
}

function tokenize(section: string): Token[] {
  const tokens: Token[] = []
  const lit = (text: string): void => {
    const last = tokens[tokens.length - 1]
    if (last?.kind === 'lit') last.text += text
    else tokens.push({ kind: 'lit', text })
  }
  for (let i = 0; i < section.length; i++) {
    const c = section[i]
    const rest = section.slice(i)
    if (c === '"') {
      const end = section.indexOf('"', i + 1)
      lit(section.slice(i + 1, end < 0 ? section.length : end))
      i = end < 0 ? section.length : end
    } else if (c === '\\') {
      if (i + 1 < section.length) lit(section[i + 1])
      i++
    } else if (c === '_' || c === '*') {
      i++
    } else if (c === '[') {
      const end = section.indexOf(']', i + 1)
      const inner = section.slice(i + 1, end < 0 ? section.length : end).toLowerCase()
      if (/^(h+|m+|s+)$/.test(inner)) tokens.push({ kind: 'date', letter: inner[0], count: inner.length, elapsed: true })
      i = end < 0 ? section.length : end
    } else if (/^am\/pm/i.test(rest)) {
      tokens.push({ kind: 'ampm', style: 'en' })
      i += 4
    } else if (/^a\/p/i.test(rest)) {
      tokens.push({ kind: 'ampm', style: 'short' })
      i += 2
    } else if (rest.startsWith('上午/下午')) {
      tokens.push({ kind: 'ampm', style: 'zh' })
      i += 4
    } else if (/[ymdhsea]/i.test(c)) {
      const letter = c.toLowerCase() === 'e' ? 'y' : c.toLowerCase()
      let n = 1
      while (i + n < section.length && section[i + n].toLowerCase() === c.toLowerCase()) n++
      tokens.push({ kind: 'date', letter, count: c.toLowerCase() === 'e' ? 4 : n })
      i += n - 1
    } else {
      lit(c)
    }
  }
  return tokens
}

function isDateSection(section: string): boolean {
  const bare = section
    .replace(/"[^"]*"/g, '')
    .replace(/\\./g, '')
    .replace(/\[(?![hms]+\])[^\]]*\]/gi, '')
    .replace(/am\/pm|a\/p|上午\/下午/gi, '')
  return /[ymdhs]/i.test(bare) && !/general/i.test(bare)
}

const WEEKDAYS = '日一二三四五六'

function renderDate(value: number, tokens: Token[], date1904: boolean): string | undefined {
  if (value < 0 || value > 2958465) return undefined
  let days = Math.floor(value)
  let seconds = Math.round((value - days) * 86400)
  if (seconds >= 86400) {
    days += 1
    seconds -= 86400
  }
  let y: number, mo: number, d: number, wd: number
  if (!date1904 && days === 60) {
    // The 1900 system keeps Lotus's 29 February 1900.
    ;[y, mo, d, wd] = [1900, 2, 29, 3]
  } else {
    const base = date1904 ? Date.UTC(1904, 0, 1) : days < 60 ? Date.UTC(1899, 11, 31) : Date.UTC(1899, 11, 30)
    const at = new Date(base + days * 86400000)
    ;[y, mo, d, wd] = [at.getUTCFullYear(), at.getUTCMonth() + 1, at.getUTCDate(), at.getUTCDay()]
  }
  const hour = Math.floor(seconds / 3600)
  const minute = Math.floor((seconds % 3600) / 60)
  const second = seconds % 60
  const twelve = tokens.some((t) => t.kind === 'ampm')
  const dateTokens = tokens.filter((t) => t.kind === 'date')

  let out = ''
  for (let i = 0; i < tokens.length; i++) {
    const t = tokens[i]
    if (t.kind === 'lit') {
      out += t.text
      continue
    }
    if (t.kind === 'ampm') {
      const pm = hour >= 12
      out += t.style === 'zh' ? (pm ? '下午' : '上午') : t.style === 'en' ? (pm ? 'PM' : 'AM') : pm ? 'P' : 'A'
      continue
    }
    const pad = (n: number): string => (t.count >= 2 ? String(n).padStart(2, '0') : String(n))
    switch (t.letter) {
      case 'y':
        out += t.count <= 2 ? String(y % 100).padStart(2, '0') : String(y)
        break
      case 'm': {
        // "m" next to hours or seconds is minutes.
        const at = dateTokens.indexOf(t)
        const prev = dateTokens[at - 1]
        const next = dateTokens[at + 1]
        const isMinute = t.elapsed || prev?.letter === 'h' || next?.letter === 's'
        if (isMinute) out += t.elapsed ? String(Math.floor(value * 1440)) : pad(minute)
        else out += t.count >= 3 ? `${mo}月` : pad(mo)
        break
      }
      case 'd':
        out += t.count >= 4 ? `星期${WEEKDAYS[wd]}` : t.count === 3 ? `周${WEEKDAYS[wd]}` : pad(d)
        break
      case 'a':
        out += t.count >= 4 ? `星期${WEEKDAYS[wd]}` : WEEKDAYS[wd]
        break
      case 'h': {
        if (t.elapsed) out += String(Math.floor(value * 24))
        else out += pad(twelve ? hour % 12 || 12 : hour)
        break
      }
      case 's':
        out += t.elapsed ? String(Math.round(value * 86400)) : pad(second)
        break
    }
  }
  return out
}

function roundTo(value: number, decimals: number): number {
  return Number(`${Math.round(Number(`${value}e${decimals}`))}e-${decimals}`)
}

export function formatGeneral(value: number): string {
  if (Number.isInteger(value)) return String(value)
  return String(Number.parseFloat(value.toPrecision(15)))
}

function renderNumber(value: number, section: string): string {
  // Only the placeholders, the point, grouping commas, "%" and exponents matter here.
  const bare = section
    .replace(/"[^"]*"/g, '')
    .replace(/\\./g, '')
    .replace(/\[[^\]]*\]/g, '')
    .replace(/[_*]./g, '')
  if (!/[0#?]/.test(bare)) return formatGeneral(value)
  const percents = (bare.match(/%/g) ?? []).length
  let v = value * 100 ** percents
  const exp = /E[+-]/i.exec(bare)
  const body = exp ? bare.slice(0, exp.index) : bare
  const point = body.indexOf('.')
  const intPart = point < 0 ? body : body.slice(0, point)
  const fracPart = point < 0 ? '' : body.slice(point + 1)
  const minDecimals = (fracPart.match(/0/g) ?? []).length
  const maxDecimals = (fracPart.match(/[0#?]/g) ?? []).length
  const minInt = (intPart.match(/0/g) ?? []).length
  const grouped = /[0#?],[0#?]/.test(intPart)
  const sign = v < 0 ? '-' : ''
  v = Math.abs(v)

  if (exp) {
    const [mant, e] = v.toExponential(maxDecimals).split('e')
    const n = Number(e)
    return `${sign}${mant}E${n < 0 ? '-' : '+'}${String(Math.abs(n)).padStart(2, '0')}`
  }
  let text = roundTo(v, maxDecimals).toFixed(maxDecimals)
  if (maxDecimals > minDecimals) {
    const [i, f = ''] = text.split('.')
    let frac = f
    while (frac.length > minDecimals && frac.endsWith('0')) frac = frac.slice(0, -1)
    text = frac ? `${i}.${frac}` : i
  }
  let [intDigits, frac] = text.split('.')
  if (intDigits === '0' && minInt === 0 && frac) intDigits = ''
  intDigits = intDigits.padStart(minInt, '0')
  if (grouped) intDigits = intDigits.replace(/\B(?=(\d{3})+(?!\d))/g, ',')
  return `${sign}${intDigits}${frac !== undefined ? `.${frac}` : ''}${'%'.repeat(percents)}`
}

/** A numeric cell's raw value as its number format shows it. */
export function formatCellNumber(raw: string, code: string, date1904: boolean): string {
  const value = Number(raw)
  if (raw.trim() === '' || !Number.isFinite(value)) return raw
  const parts = sections(code)
  let section = parts[0]
  let abs = false
  if (value < 0 && parts.length >= 2) {
    section = parts[1]
    abs = true
  } else if (value === 0 && parts.length >= 3) section = parts[2]
  if (/^\s*(general|@)?\s*$/i.test(section)) return formatGeneral(value)

  if (isDateSection(section)) return renderDate(value, tokenize(section), date1904) ?? formatGeneral(value)
  const text = renderNumber(abs ? Math.abs(value) : value, section)
  // An explicit negative section carries its own sign, which we do not render; keep one.
  return abs ? `-${text}` : text
}
