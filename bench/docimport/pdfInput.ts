// A Chinese PDF made at bench time: the font is STSong-Light through the predefined
// UniGB-UCS2-H character map, as reportlab and many report generators write it (not
// embedded, no ToUnicode map), one deflated content stream per page.
import { deflateSync } from 'node:zlib'

const SENTENCES = [
  '本季度团队围绕客户交付、流程改进与人才培养三条主线推进工作。',
  '各项指标稳中有升，重点项目按期上线，客户满意度持续提高。',
  '下一阶段将继续优化成本结构，加强跨部门协作与风险管理。',
  '财务数据显示营业收入同比增长百分之十二，毛利率保持稳定。',
]

function ucs2Hex(s: string): string {
  let hex = ''
  for (const ch of s) hex += ch.charCodeAt(0).toString(16).padStart(4, '0')
  return hex
}

/** `pages` pages of `linesPerPage` lines of 30 Chinese characters, headed "第 n 页". */
export function chinesePdf(pages: number, linesPerPage: number): Uint8Array {
  const text = SENTENCES.join('')
  const objects: Buffer[] = []
  const add = (body: Buffer | string) => objects.push(typeof body === 'string' ? Buffer.from(body, 'latin1') : body)
  const firstPage = 6
  const kids = Array.from({ length: pages }, (_, i) => `${firstPage + i * 2} 0 R`).join(' ')
  add('<< /Type /Catalog /Pages 2 0 R >>')
  add(`<< /Type /Pages /Kids [${kids}] /Count ${pages} >>`)
  add('<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H /DescendantFonts [4 0 R] >>')
  add(
    '<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> ' +
      '/FontDescriptor 5 0 R /DW 1000 >>',
  )
  add(
    '<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] /ItalicAngle 0 ' +
      '/Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>',
  )
  let at = 0
  for (let p = 1; p <= pages; p++) {
    const ops = [`BT /F1 12 Tf 1 0 0 1 60 790 Tm <${ucs2Hex(`第 ${p} 页`)}> Tj`]
    for (let l = 0; l < linesPerPage; l++) {
      let line = ''
      while (line.length < 30) line += text[at++ % text.length]
      ops.push(`0 -18 Td <${ucs2Hex(line)}> Tj`)
    }
    ops.push('ET')
    const stream = deflateSync(Buffer.from(ops.join('\n'), 'latin1'))
    const contentObj = firstPage + (p - 1) * 2 + 1
    add(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${contentObj} 0 R >>`,
    )
    add(
      Buffer.concat([
        Buffer.from(`<< /Length ${stream.length} /Filter /FlateDecode >>\nstream\n`, 'latin1'),
        stream,
        Buffer.from('\nendstream', 'latin1'),
      ]),
    )
  }
  const parts: Buffer[] = [Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n', 'latin1')]
  let offset = parts[0]!.length
  const offsets: number[] = []
  objects.forEach((body, i) => {
    offsets.push(offset)
    const chunk = Buffer.concat([Buffer.from(`${i + 1} 0 obj\n`, 'latin1'), body, Buffer.from('\nendobj\n', 'latin1')])
    parts.push(chunk)
    offset += chunk.length
  })
  const xref = [`xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`, ...offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`)].join('')
  parts.push(Buffer.from(`${xref}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${offset}\n%%EOF\n`, 'latin1'))
  return new Uint8Array(Buffer.concat(parts))
}
