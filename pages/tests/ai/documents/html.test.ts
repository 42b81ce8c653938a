// @vitest-environment happy-dom
// Chromium's DOMParser never runs scripts; happy-dom would unless told not to.
// @vitest-environment-options {"settings":{"disableJavaScriptEvaluation":true}}
import { describe, expect, it } from 'vitest'
import { htmlToText, looksLikeMhtml, mhtmlHtml } from '../../../src/ai/documents/html'

describe('htmlToText', () => {
  it.each([
    [
      'scripts, styles, head, nav and footer are dropped',
      '<html><head><title>T</title><style>p{}</style></head><body><nav>菜单</nav><p>正文</p>' +
        '<script>alert(1)</script><!-- note --><footer>版权</footer></body></html>',
      '正文',
    ],
    ['entities decode once', '<p>&ldquo;A&amp;lt;B&rdquo;&nbsp;&mdash; &#134071;</p>', '“A&lt;B” — 𠮷'],
    ['markup shown as text stays text', '<p>&lt;img src=x onerror=alert(1)&gt;</p><img src=x onerror="alert(2)">', '<img src=x onerror=alert(1)>'],
    ['list items, breaks and headings on their lines', '<h1>标题</h1><ul><li>一</li><li>二<br>续</li></ul>尾', '标题\n• 一\n• 二\n续\n尾'],
    ['blanks squeezed inside lines', '<p>  a \n\t b  </p>', 'a b'],
    [
      'table rows flattened, a period row included',
      '<table><tr><th>时间</th><th>单位</th></tr><tr><td>2023.03-2024.06</td><td><p>某公司</p><p>工程师</p></td></tr></table>',
      '时间 | 单位\n2023.03-2024.06 | 某公司\n工程师',
    ],
    [
      'a table nested in a cell',
      '<table><tbody><tr><td>外</td><td><table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table></td></tr></tbody></table>',
      '外\na | b\nc | d',
    ],
    ['a row without cells keeps its text', '<table><tr>孤行</tr><tr><td>x</td></tr></table>', '孤行\nx'],
    ['preformatted text keeps its lines', '<pre>a  b\nc</pre>', 'a b\nc'],
  ])('%s', (_name, html, expected) => {
    expect(htmlToText(html)).toBe(expected)
  })
})

describe('htmlToText on a long page', () => {
  it('stops past the limit at a row or node boundary, so the text it has is what the full page starts with', () => {
    const paragraphs = Array.from({ length: 1500 }, (_, i) => `第${i}段：本周完成接口联调`)
    const rows = Array.from({ length: 3000 }, (_, i) => [`2023.0${(i % 9) + 1}-2024`, `公司${i}`, '工程师'])
    const html =
      `<body>${paragraphs.map((p) => `<p>${p}</p>`).join('\n')}<table>` +
      rows.map(([a, b, c]) => `<tr><td>${a}</td><td><p>${b}</p><p>${c}</p></td></tr>`).join('') +
      '</table><p>结尾</p></body>'
    const full = [...paragraphs, ...rows.flatMap(([a, b, c]) => [`${a} | ${b}`, c]), '结尾'].join('\n')
    const text = htmlToText(html)
    expect(text.length).toBeGreaterThan(16001)
    expect(text.length).toBeLessThan(full.length)
    expect(full.startsWith(text)).toBe(true)
  })
})

const mhtml = (parts: string, boundary = '----=_NextPart_01D') =>
  `From: <Saved by Blink>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n\ttype="text/html";\r\n\tboundary="${boundary}"\r\n\r\n` +
  parts.replace(/BOUNDARY/g, boundary)

describe('MHTML', () => {
  it('reads the first HTML part in quoted-printable GB2312, after a part of another type', () => {
    const text = mhtml(
      '--BOUNDARY\r\nContent-Type: text/plain\r\n\r\nnot this\r\n' +
        '--BOUNDARY\r\nContent-Type: text/html; charset="gb2312"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n' +
        '<p>=B9=A4=D7=F7=\r\n=D6=DC=B1=A8 a=3Db</p>\r\n' +
        '--BOUNDARY\r\nContent-Type: text/html\r\n\r\n<p>second</p>\r\n--BOUNDARY--\r\n',
    )
    expect(looksLikeMhtml(text)).toBe(true)
    expect(htmlToText(mhtmlHtml(text)!)).toBe('工作周报 a=b')
  })

  it('reads a base64 part, and a part without transfer encoding as it is', () => {
    const b64 = btoa(String.fromCharCode(...new TextEncoder().encode('<p>你好</p>')))
    const encoded = mhtml(`--BOUNDARY\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n${b64.slice(0, 8)}\r\n${b64.slice(8)}\r\n--BOUNDARY--`)
    expect(htmlToText(mhtmlHtml(encoded)!)).toBe('你好')
    const plain = mhtml('--BOUNDARY\r\nContent-Type: text/html\r\n\r\n<b>原样</b>\r\n--BOUNDARY--')
    expect(htmlToText(mhtmlHtml(plain)!)).toBe('原样')
  })

  it('splits at any "--" line when no boundary is declared, and finds no page in an archive without one', () => {
    const noBoundary = 'MIME-Version: 1.0\r\nContent-Type: multipart/related\r\n\r\n--x\r\nContent-Type: text/html\r\n\r\n<p>找到</p>\r\n--x--'
    expect(htmlToText(mhtmlHtml(noBoundary)!)).toBe('找到')
    expect(mhtmlHtml(mhtml('--BOUNDARY\r\nContent-Type: image/png\r\n\r\nxx\r\n--BOUNDARY--'))).toBeUndefined()
    expect(looksLikeMhtml('MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nx')).toBe(false)
  })
})
