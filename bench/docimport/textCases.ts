// The text formats of the document-import bench: the size check, a 25 MB text cut to the
// limit, and the CSV, HTML, MHTML and RTF readers on large inputs. Inputs are made here.
import type { App } from '../../e2e/harness'
import { benchCase } from './measure'

const line = '本周完成接口联调与缺陷修复，推进性能优化方案评审，同步跨部门排期。'
const utf8 = (s: string) => new TextEncoder().encode(s)

function repeatTo(unit: string, bytes: number): string {
  const size = utf8(unit).length
  return unit.repeat(Math.max(1, Math.floor(bytes / size)))
}

function csv(rows: number): string {
  const out = ['部门,完成率,"备注（含逗号, 与换行）",人数']
  for (let i = 0; i < rows; i++) out.push(`部门${i},${i % 100}%,"第${i}行\n第二行 ""引号""",${i}`)
  return out.join('\r\n')
}

function html(rows: number): string {
  const body = Array.from({ length: rows }, (_, i) => `<tr><td>2023.0${(i % 9) + 1}-2024.06</td><td><p>某公司 ${i}</p><p>工程师</p></td></tr>`).join('')
  return `<!DOCTYPE html><html><head><meta charset="utf-8"><style>td{}</style></head><body><h1>简历</h1><table>${body}</table><p>${line}</p></body></html>`
}

function rtf(paragraphs: number): string {
  // 工作周报 as GBK escapes, and the same as \\u with fallbacks.
  const para = "\\'b9\\'a4\\'d7\\'f7\\'d6\\'dc\\'b1\\'a8 \\u24037\\'3f\\u20316\\'3f \\ldblquote ok\\rdblquote\\par\n"
  return `{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0 ${para.repeat(paragraphs)}}`
}

function rtfWithPictures(pictures: number): string {
  // Word keeps pictures as hex inside \pict groups: megabytes that are never text.
  const hex = '89504e470d0a1a0a'.repeat(64 * 1024)
  const picture = `{\\pict\\pngblip\\picw100\\pich100 ${hex}}`
  return `{\\rtf1\\ansi\\ansicpg936 ${Array.from({ length: pictures }, (_, i) => `第${i}张图\\par ${picture}\\par`).join('\n')}}`
}

function mhtml(htmlText: string): string {
  const qp = Array.from(utf8(htmlText), (b) => (b >= 33 && b <= 126 && b !== 61 ? String.fromCharCode(b) : '=' + b.toString(16).toUpperCase().padStart(2, '0')))
  const lines: string[] = []
  for (let i = 0; i < qp.length; i += 24) lines.push(qp.slice(i, i + 24).join(''))
  return (
    'MIME-Version: 1.0\r\nContent-Type: multipart/related; type="text/html"; boundary="----b"\r\n\r\n' +
    '------b\r\nContent-Type: text/html; charset="utf-8"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n' +
    lines.join('=\r\n') +
    '\r\n------b--\r\n'
  )
}

export async function runTextCases(app: App, runs: number): Promise<void> {
  const limit = 25 * 1024 * 1024
  await benchCase(app, 'text over 25 MB, refused on its size', 'over.txt', new Uint8Array(limit + 1).fill(0x61), runs, 'at once')
  await benchCase(app, 'text of 25 MB, cut to 16,000', 'long.txt', utf8(repeatTo(line + '\n', limit - 64)), runs)
  await benchCase(app, 'CSV of 100,000 rows with quoted multi-line cells', 'big.csv', utf8(csv(100_000)), runs)
  await benchCase(app, 'HTML of 20,000 table rows', 'page.html', utf8(html(20_000)), runs)
  await benchCase(app, 'MHTML, the same page in quoted-printable', 'page.mht', utf8(mhtml(html(5_000))), runs)
  await benchCase(app, 'RTF of 40,000 GBK paragraphs', 'notes.rtf', utf8(rtf(40_000)), runs)
  await benchCase(app, 'RTF with 20 pictures of 1 MB each', 'pictures.rtf', utf8(rtfWithPictures(20)), runs)
}
