// Inputs for the office cases of the document-import bench, made at bench time so no
// large file is committed.
import { deflateSync, strToU8, zipSync } from 'fflate'

const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'

const skeleton = (sheetTarget: string, withStrings: boolean): Record<string, Uint8Array> => ({
  '[Content_Types].xml': strToU8(
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>',
  ),
  '_rels/.rels': strToU8(
    `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
  ),
  'xl/workbook.xml': strToU8(`<workbook ${NS} xmlns:r="${REL}"><sheets><sheet name="数据" sheetId="1" r:id="rId1"/></sheets></workbook>`),
  'xl/_rels/workbook.xml.rels': strToU8(
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      `<Relationship Id="rId1" Type="${REL}/worksheet" Target="${sheetTarget}"/>` +
      (withStrings ? `<Relationship Id="rId2" Type="${REL}/sharedStrings" Target="sharedStrings.xml"/>` : '') +
      '</Relationships>',
  ),
})

const column = (i: number): string => (i < 26 ? String.fromCharCode(65 + i) : 'A' + String.fromCharCode(65 + i - 26))

/**
 * A 10,000 × 20 sheet as Excel writes it: every text cell a shared string (200,000 distinct
 * ones, as in an export of order lines), the rest numbers with two decimals.
 */
export function largeSheet(rows = 10000, cols = 20): Uint8Array {
  const strings: string[] = []
  const sheet: string[] = [`<worksheet ${NS}><dimension ref="A1:${column(cols - 1)}${rows}"/><sheetData>`]
  for (let r = 1; r <= rows; r++) {
    const cells: string[] = []
    for (let c = 0; c < cols; c++) {
      const ref = `${column(c)}${r}`
      if (r === 1 || c % 2 === 0) {
        strings.push(r === 1 ? `字段${c + 1}` : `订单${r}-${c}华东区客户`)
        cells.push(`<c r="${ref}" t="s"><v>${strings.length - 1}</v></c>`)
      } else {
        cells.push(`<c r="${ref}"><v>${((r * 37 + c * 11) % 100000) / 100}</v></c>`)
      }
    }
    sheet.push(`<row r="${r}">${cells.join('')}</row>`)
  }
  sheet.push('</sheetData></worksheet>')
  const sst = `<sst ${NS} count="${strings.length}" uniqueCount="${strings.length}">${strings.map((s) => `<si><t>${s}</t></si>`).join('')}</sst>`
  return zipSync({
    ...skeleton('worksheets/sheet1.xml', true),
    'xl/worksheets/sheet1.xml': strToU8(sheet.join('')),
    'xl/sharedStrings.xml': strToU8(sst),
  })
}

/**
 * An archive just under the 25 MB input limit, of deflated zeros: parts that each
 * inflate to 100 MB, the first of them the workbook's only sheet. With `lie`, the
 * directory claims 1 KB per part, so only counting while inflating can stop it.
 */
export function zipBomb(lie: boolean, target = 25 * 1024 * 1024 - 64 * 1024): Uint8Array {
  const partSize = 100 * 1024 * 1024
  const packed = deflateSync(new Uint8Array(partSize), { level: 9 })
  const files = skeleton('worksheets/sheet1.xml', false)
  // The reader does not check CRCs, so none are computed.
  const entries: { name: string; data: Uint8Array; size: number; crc: number; method: number }[] = []
  for (const [name, data] of Object.entries(files)) {
    entries.push({ name, data, size: data.length, crc: 0, method: 0 })
  }
  const count = Math.max(1, Math.floor((target - 4096) / (packed.length + 120)))
  for (let i = 0; i < count; i++) {
    const name = i === 0 ? 'xl/worksheets/sheet1.xml' : `xl/media/fill${i}.bin`
    entries.push({ name, data: packed, size: lie ? 1024 : partSize, crc: 0, method: 8 })
  }
  return writeZip(entries)
}

function writeZip(entries: { name: string; data: Uint8Array; size: number; crc: number; method: number }[]): Uint8Array {
  const chunks: Uint8Array[] = []
  const central: Uint8Array[] = []
  let offset = 0
  for (const e of entries) {
    const name = strToU8(e.name)
    const local = new Uint8Array(30 + name.length)
    const lv = new DataView(local.buffer)
    lv.setUint32(0, 0x04034b50, true)
    lv.setUint16(4, 20, true)
    lv.setUint16(6, 0x800, true)
    lv.setUint16(8, e.method, true)
    lv.setUint32(14, e.crc, true)
    lv.setUint32(18, e.data.length, true)
    lv.setUint32(22, e.size, true)
    lv.setUint16(26, name.length, true)
    local.set(name, 30)
    const dir = new Uint8Array(46 + name.length)
    const dv = new DataView(dir.buffer)
    dv.setUint32(0, 0x02014b50, true)
    dv.setUint16(4, 20, true)
    dv.setUint16(6, 20, true)
    dv.setUint16(8, 0x800, true)
    dv.setUint16(10, e.method, true)
    dv.setUint32(16, e.crc, true)
    dv.setUint32(20, e.data.length, true)
    dv.setUint32(24, e.size, true)
    dv.setUint16(28, name.length, true)
    dv.setUint32(42, offset, true)
    dir.set(name, 46)
    chunks.push(local, e.data)
    central.push(dir)
    offset += local.length + e.data.length
  }
  const dirSize = central.reduce((n, c) => n + c.length, 0)
  const end = new Uint8Array(22)
  const ev = new DataView(end.buffer)
  ev.setUint32(0, 0x06054b50, true)
  ev.setUint16(8, entries.length, true)
  ev.setUint16(10, entries.length, true)
  ev.setUint32(12, dirSize, true)
  ev.setUint32(16, offset, true)
  const out = new Uint8Array(offset + dirSize + 22)
  let at = 0
  for (const c of [...chunks, ...central, end]) {
    out.set(c, at)
    at += c.length
  }
  return out
}
