import { describe, expect, it } from 'vitest'
import { strToU8, zipSync } from 'fflate'
import { formatCellNumber, builtinFormat } from '../../../src/ai/documents/numberFormat'
import { readZipDocument } from '../../../src/ai/documents/readers/office'

describe('number formats', () => {
  it.each([
    ['45306', 'yyyy-mm-dd', '2024-01-15'],
    ['45306.5', 'yyyy-mm-dd h:mm', '2024-01-15 12:00'],
    ['45306.99999999', 'yyyy-mm-dd hh:mm:ss', '2024-01-16 00:00:00'],
    ['45306', 'yyyy"年"m"月"d"日"', '2024年1月15日'],
    ['45306', builtinFormat(14), '2024/1/15'],
    ['45306', 'YYYY\\-MM\\-DD', '2024-01-15'],
    ['45306', 'dddd', '星期一'],
    ['1', 'yyyy-mm-dd', '1900-01-01'],
    ['60', 'yyyy-mm-dd', '1900-02-29'],
    ['61', 'yyyy-mm-dd', '1900-03-01'],
    ['0.75', 'h:mm AM/PM', '6:00 PM'],
    ['0.5', builtinFormat(34), '下午12时00分'],
    ['0.5104166667', 'hh:mm', '12:15'],
    ['0.5104166667', 'mm:ss', '15:00'],
    ['1.5', '[h]:mm', '36:00'],
    ['0.12', '0%', '12%'],
    ['0.1234', '0.00%', '12.34%'],
    ['1234.5', '"¥"#,##0.00', '1,234.50'],
    ['1234.5', '[$¥-804]#,##0.00;[Red]-[$¥-804]#,##0.00', '1,234.50'],
    ['-1234.5', '#,##0.00;[Red]\\-#,##0.00', '-1,234.50'],
    ['1.005', '0.00', '1.01'],
    ['0.5', '#.##', '.5'],
    ['7', '000', '007'],
    ['12345.678', '0.00E+00', '1.23E+04'],
    ['0.30000000000000004', 'General', '0.3'],
    ['42', '@', '42'],
    ['n/a', '0.00', 'n/a'],
  ])('%s as %s → %s', (raw, code, want) => {
    expect(formatCellNumber(raw, code, false)).toBe(want)
  })

  it('counts from 1904 when the workbook says so', () => {
    expect(formatCellNumber('0', 'yyyy-mm-dd', true)).toBe('1904-01-01')
    expect(formatCellNumber('43844', 'yyyy-mm-dd', true)).toBe('2024-01-15')
  })
})

const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'

/** A workbook with the given sheet bodies (the XML inside <worksheet>), all visible, in order. */
function workbook(sheets: string[], sharedStrings?: string, styles?: string, level: 0 | 6 = 6): Uint8Array {
  const files: Record<string, Uint8Array> = {
    '[Content_Types].xml': strToU8(
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>',
    ),
    '_rels/.rels': strToU8(
      `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
    ),
    'xl/workbook.xml': strToU8(
      `<workbook ${NS}><sheets>${sheets.map((_, i) => `<sheet name="S${i + 1}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`).join('')}</sheets></workbook>`,
    ),
    'xl/_rels/workbook.xml.rels': strToU8(
      '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        sheets.map((_, i) => `<Relationship Id="rId${i + 1}" Type="${REL}/worksheet" Target="worksheets/sheet${i + 1}.xml"/>`).join('') +
        `<Relationship Id="rS" Type="${REL}/sharedStrings" Target="sharedStrings.xml"/>` +
        `<Relationship Id="rT" Type="${REL}/styles" Target="styles.xml"/></Relationships>`,
    ),
  }
  sheets.forEach((body, i) => {
    files[`xl/worksheets/sheet${i + 1}.xml`] = strToU8(`<worksheet ${NS}>${body}</worksheet>`)
  })
  if (sharedStrings) files['xl/sharedStrings.xml'] = strToU8(`<sst ${NS}>${sharedStrings}</sst>`)
  if (styles) files['xl/styles.xml'] = strToU8(`<styleSheet ${NS}>${styles}</styleSheet>`)
  return zipSync(files, { level })
}

const read = (bytes: Uint8Array, fileName = '销量.xlsx') =>
  readZipDocument({ bytes, fileName, extension: 'xlsx', signal: new AbortController().signal })

const row = (r: number, ...cells: string[]) =>
  `<row r="${r}">${cells.map((v, i) => (v === '' ? '' : `<c r="${String.fromCharCode(65 + i)}${r}" t="str"><v>${v}</v></c>`)).join('')}</row>`

describe('sheets', () => {
  it.each([
    ['one row tall', 'A1:B1', ''],
    ['two rows tall, over empty cells', 'A1:B2', '<row r="2"><c r="A2" s="0"/><c r="B2" s="0"/></row>'],
  ])('takes a one-cell merged title (%s) above a wider row as the chart title, not its header', async (_case, ref, spacer) => {
    const body =
      `<sheetData>${row(1, '月度销量')}${spacer}${row(3, '月份', '销量')}${row(4, '一月', '10')}${row(5, '二月', '20')}</sheetData>` +
      `<mergeCells count="1"><mergeCell ref="${ref}"/></mergeCells>`
    const out = await read(workbook([body]))
    expect(out.text).toBe('月度销量\n月份 | 销量\n一月 | 10\n二月 | 20')
    expect(out.chart?.title).toBe('月度销量')
    expect(out.chart?.labels).toEqual(['一月', '二月'])
    expect(out.chart?.series).toEqual([{ name: '销量', values: [10, 20] }])
  })

  it('reads an unmerged one-cell first row as the header, so no chart is proposed', async () => {
    const body = `<sheetData>${row(1, '说明')}${row(2, '月份', '销量')}${row(3, '一月', '10')}${row(4, '二月', '20')}</sheetData>`
    const out = await read(workbook([body]))
    expect(out.chart).toBeUndefined()
  })

  it('titles the chart after the file when there is no title row', async () => {
    const body = `<sheetData>${row(1, '月份', '销量')}${row(2, '一月', '10')}${row(3, '二月', '20')}</sheetData>`
    expect((await read(workbook([body]))).chart?.title).toBe('销量')
  })

  it('repeats a vertical merge in every row it spans and reads values by their number format', async () => {
    const styles =
      '<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/></numFmts>' +
      '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="9"/></cellXfs>'
    const body =
      '<sheetData>' +
      '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" s="1"><v>45306</v></c><c r="D1" s="2"><v>0.125</v></c><c r="E1" t="b"><v>1</v></c></row>' +
      '<row r="2"><c r="B2" t="s"><v>2</v></c><c r="C2" s="1"><v>45307</v></c><c r="D2" s="2"><v>1</v></c><c r="E2" t="b"><v>0</v></c></row>' +
      '</sheetData><mergeCells><mergeCell ref="A1:A2"/></mergeCells>'
    const strings =
      '<si><t>华东</t></si><si><r><t>东</t></r><r><t>京</t></r><rPh sb="0" eb="2"><t>トウキョウ</t></rPh></si><si><t>杭州</t></si>'
    const out = await read(workbook([body], strings, styles))
    expect(out.text).toBe('华东 | 东京 | 2024-01-15 | 13% | TRUE\n华东 | 杭州 | 2024-01-16 | 100% | FALSE')
  })

  it('decodes every string kind once: shared, inline, formula results, Excel escapes, broken references', async () => {
    const body =
      '<sheetData><row r="1">' +
      '<c r="A1" t="inlineStr"><is><t>&#20013;&#134071;</t></is></c>' +
      '<c r="B1" t="str"><v>&amp;lt;b&amp;gt; &#xD800; &#134071;</v></c>' +
      '<c r="C1" t="s"><v>0</v></c>' +
      '</row></sheetData>'
    const out = await read(workbook([body], '<si><t>A_x0042_C &amp; &quot;引号&quot;</t></si>'))
    expect(out.text).toBe('中𠮷 | &lt;b&gt; \uFFFD 𠮷 | ABC & "引号"')
  })

  it('keeps the first 120 rows and 64 columns and says what it cut', async () => {
    const rows = Array.from({ length: 130 }, (_, i) => `<row r="${i + 1}"><c r="A${i + 1}"><v>${i + 1}</v></c></row>`).join('')
    const wide = '<row r="1"><c r="A1" t="str"><v>甲</v></c><c r="BL1" t="str"><v>第64列</v></c><c r="BM1" t="str"><v>第65列</v></c></row>'
    const out = await read(workbook([`<sheetData>${rows}</sheetData>`, `<sheetData>${wide}</sheetData>`]))
    const lines = out.text.split('\n')
    expect(lines).toContain('120')
    expect(lines).not.toContain('121')
    expect(out.text).toContain('第64列')
    expect(out.text).not.toContain('第65列')
    expect(out.warning).toBe('表格内容较多，已截取：工作表「S1」只读取了前 120 行；工作表「S2」只读取了前 64 列。')
  })

  it('still applies merges listed after a long sheet whose cells past the cap were skipped', async () => {
    // Stored, not deflated, so the part arrives in several pieces and the skip is exercised.
    const note = '备注'.repeat(20)
    const rows = Array.from({ length: 6000 }, (_, i) => {
      const r = i + 1
      const lead = r === 1 ? '<x:c r="A1" t="str"><x:v>华东区</x:v></x:c>' : ''
      return `<x:row r="${r}">${lead}<x:c r="B${r}"><x:v>${r}</x:v></x:c><x:c r="C${r}" t="str"><x:v>${note}</x:v></x:c></x:row>`
    }).join('')
    const body = `<x:sheetData>${rows}</x:sheetData><x:mergeCells><x:mergeCell ref="A1:A6000"/></x:mergeCells>`
    const out = await read(workbook([body], undefined, undefined, 0))
    const lines = out.text.split('\n')
    expect(lines).toHaveLength(120)
    expect(lines[119]).toBe(`华东区 | 120 | ${note}`)
  })

  it('says so when no visible worksheet is left', async () => {
    const bytes = workbook([])
    await expect(read(bytes)).rejects.toThrow('未在 .xlsx 中找到工作表数据')
  })
})
