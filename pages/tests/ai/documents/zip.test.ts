import { afterEach, describe, expect, it, vi } from 'vitest'
import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { strToU8, zipSync } from 'fflate'
import { TOO_LARGE_MESSAGE, ZipArchive } from '../../../src/ai/documents/zip'
import { readZipDocument } from '../../../src/ai/documents/readers/office'

const fixture = (name: string) => new Uint8Array(readFileSync(resolve(__dirname, 'fixtures/office', name)))
const read = (bytes: Uint8Array, signal = new AbortController().signal) =>
  readZipDocument({ bytes, fileName: 'x.docx', extension: 'docx', signal })

/** Sets a part's uncompressed size in the central directory to `size`, as a hostile file may. */
function lieAboutSize(bytes: Uint8Array, part: string, size: number): Uint8Array {
  const out = bytes.slice()
  const view = new DataView(out.buffer)
  for (let i = 0; i + 46 < out.length; i++) {
    if (view.getUint32(i, true) !== 0x02014b50) continue
    const name = new TextDecoder().decode(out.subarray(i + 46, i + 46 + view.getUint16(i + 28, true)))
    if (name === part) view.setUint32(i + 24, size, true)
  }
  return out
}

afterEach(() => {
  vi.unstubAllGlobals()
})

describe('ZIP limits', () => {
  it('counts inflated bytes as they come, whatever sizes the directory claims', async () => {
    await expect(read(fixture('bomb.xlsx'))).rejects.toThrow(TOO_LARGE_MESSAGE)
    await expect(read(lieAboutSize(fixture('bomb.xlsx'), 'xl/worksheets/sheet1.xml', 1000))).rejects.toThrow(TOO_LARGE_MESSAGE)
  })

  it('reads and caps the same with the script inflater, where the browser has none', async () => {
    vi.stubGlobal('DecompressionStream', undefined)
    await expect(read(lieAboutSize(fixture('bomb.xlsx'), 'xl/worksheets/sheet1.xml', 1000))).rejects.toThrow(TOO_LARGE_MESSAGE)
    expect((await read(fixture('resume.docx'))).text).toContain('2023.03-2024.06 | 某公司')
  })

  it('stops at 160 MiB in total over several parts that are each under the part limit', async () => {
    const zip = ZipArchive.open(zipSync({ 'a.bin': [new Uint8Array(60 * 1024 * 1024), { level: 0 }] }))
    await zip.readBytes('a.bin')
    await zip.readBytes('a.bin')
    await expect(zip.readBytes('a.bin')).rejects.toThrow(TOO_LARGE_MESSAGE)
  })

  it('refuses more than 20,000 entries', () => {
    const files: Record<string, Uint8Array> = {}
    for (let i = 0; i <= 20000; i++) files[`f${i}`] = new Uint8Array(0)
    expect(() => ZipArchive.open(zipSync(files, { level: 0 }))).toThrow(TOO_LARGE_MESSAGE)
  })

  it('names the damage in a broken archive', async () => {
    const docx = fixture('resume.docx')
    await expect(read(docx.slice(0, docx.length - 30))).rejects.toThrow('文件已损坏或格式不正确：找不到 ZIP 目录')
    const broken = zipSync({
      '[Content_Types].xml': strToU8('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
      '_rels/.rels': strToU8('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'),
      'word/document.xml': strToU8('<w:document xmlns:w="w"><w:body>' + '<w:p><w:r><w:t>正文</w:t></w:r></w:p>'.repeat(200) + '</w:body></w:document>'),
    })
    // Scramble the deflated body of the last part.
    const at = broken.length - 200
    for (let i = at - 40; i < at; i++) broken[i] ^= 0x5a
    await expect(read(broken)).rejects.toThrow(/^文件已损坏或格式不正确：/)
  })

  it('stops when the read is cancelled', async () => {
    const controller = new AbortController()
    controller.abort()
    await expect(read(fixture('resume.docx'), controller.signal)).rejects.toThrow()
  })
})
