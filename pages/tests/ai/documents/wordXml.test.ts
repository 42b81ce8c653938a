import { describe, expect, it } from 'vitest'
import { wordXmlToText } from '../../../src/ai/documents/wordXml'

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
const p = (inner: string, props = '') => `<w:p>${props ? `<w:pPr>${props}</w:pPr>` : ''}${inner}</w:p>`
const r = (text: string) => `<w:r><w:t xml:space="preserve">${text}</w:t></w:r>`

describe('wordXmlToText', () => {
  it('reads a Word 2003 XML file: body only, list paragraphs, no pictures or section headers', () => {
    const xml =
      '<?xml version="1.0" encoding="UTF-8"?><?mso-application progid="Word.Document"?>' +
      '<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml">' +
      '<w:styles><w:style><w:name w:val="标题样式"/></w:style></w:styles>' +
      '<w:body>' +
      p(r('项目经历')) +
      p(r('负责接口设计'), '<w:listPr><w:ilvl w:val="0"/></w:listPr>') +
      p(r('岗位职责：'), '<w:listPr/>') +
      p('<w:r><w:pict><w:binData w:name="wordml://1.png">iVBORw0KGgo=</w:binData></w:pict></w:r>') +
      '<w:sectPr><w:hdr><w:p><w:r><w:t>页眉</w:t></w:r></w:p></w:hdr></w:sectPr>' +
      '</w:body></w:wordDocument>'
    expect(wordXmlToText(xml)).toBe('项目经历\n• 负责接口设计\n岗位职责：')
  })

  it('keeps field results, drops field codes, deleted text and tab-stop definitions', () => {
    const xml =
      `<w:document ${W}><w:body>` +
      p(
        r('见') +
          '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> HYPERLINK "https://x" </w:instrText></w:r>' +
          '<w:r><w:fldChar w:fldCharType="separate"/></w:r>' +
          r('官网') +
          '<w:r><w:fldChar w:fldCharType="end"/></w:r>' +
          '<w:del><w:r><w:delText>旧词</w:delText></w:r></w:del>' +
          '<w:r><w:tab/></w:r>' +
          r('末尾'),
        '<w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs>',
      ) +
      '</w:body></w:document>'
    expect(wordXmlToText(xml)).toBe('见官网\t末尾')
  })

  it('flattens nested tables row by row', () => {
    const cell = (...paras: string[]) => `<w:tc>${paras.map((t) => p(r(t))).join('')}</w:tc>`
    const inner = `<w:tbl><w:tr>${cell('内层甲')}${cell('内层乙')}</w:tr></w:tbl>`
    const xml =
      `<w:document ${W}><w:body><w:tbl>` +
      `<w:tr>${cell('2023.03-2024.06')}${cell('某公司', '工程师')}</w:tr>` +
      `<w:tr>${cell('备注')}<w:tc>${inner}</w:tc></w:tr>` +
      '</w:tbl></w:body></w:document>'
    expect(wordXmlToText(xml)).toBe('2023.03-2024.06 | 某公司\n工程师\n备注 | 内层甲 | 内层乙')
  })
})
