/** The longest text a read returns, in UTF-16 units, before the note. */
export const MAX_TEXT_CHARS = 16000
export const CUT_NOTE = '…（正文较长，已自动截取前 16,000 字）'

/**
 * Blanks and line ends as people and the model read them: no-break spaces as blanks,
 * LF line ends, no blanks around line feeds, long runs of blanks and empty lines squeezed.
 */
export function normaliseText(s: string): string {
  return s
    .replace(/\u00A0/g, ' ')
    .replace(/\r\n?/g, '\n')
    .replace(/[ \t]+\n/g, '\n')
    .replace(/\n[ \t]+/g, '\n')
    .replace(/[ \t]{3,}/g, '  ')
    .replace(/\n{3,}/g, '\n\n')
    .trim()
}

// What TextDecoder calls the encodings people declare; GB2312 and GBK files routinely hold
// GB18030-only characters, so both read as GB18030.
function decoderLabel(charset: string): string | undefined {
  const label = charset.trim().toLowerCase().replace(/^["']|["']$/g, '')
  if (!label) return undefined
  if (label === 'gb2312' || label === 'gbk' || label === 'x-gbk' || label === 'cp936' || label === 'windows-936') {
    return 'gb18030'
  }
  try {
    return new TextDecoder(label).encoding
  } catch {
    return undefined
  }
}

function tryDecode(label: string, bytes: Uint8Array, fatal: boolean): string | undefined {
  try {
    return new TextDecoder(label, { fatal }).decode(bytes)
  } catch {
    return undefined
  }
}

/**
 * Bytes of a text file as text. A byte-order mark decides first; then a charset the file
 * declares (an HTML meta, an XML declaration, a MIME part) when the decoder knows it; then
 * strict UTF-8, GB18030, and UTF-8 with replacement characters as the last resort.
 */
export function decodeBytes(bytes: Uint8Array, declaredCharset?: string): string {
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder('utf-16le').decode(bytes.subarray(2))
  if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder('utf-16be').decode(bytes.subarray(2))
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
    return new TextDecoder('utf-8').decode(bytes.subarray(3))
  }
  const declared = declaredCharset ? decoderLabel(declaredCharset) : undefined
  if (declared) {
    const text = tryDecode(declared, bytes, false)
    if (text !== undefined) return text
  }
  return tryDecode('utf-8', bytes, true) ?? tryDecode('gb18030', bytes, true) ?? new TextDecoder('utf-8').decode(bytes)
}

/**
 * The charset a web page or an XML file names in its first kilobyte: `<meta charset>`,
 * a meta content type, or the XML declaration's encoding. Undefined when none is named.
 */
export function declaredCharsetOf(bytes: Uint8Array): string | undefined {
  let head = ''
  const n = Math.min(bytes.length, 1024)
  for (let i = 0; i < n; i++) head += String.fromCharCode(bytes[i])
  const xml = /^\s*<\?xml[^>]*\bencoding\s*=\s*["']([A-Za-z0-9._:-]+)["']/i.exec(head)
  if (xml) return xml[1]
  const meta = /<meta\b[^>]*?\bcharset\s*=\s*["']?\s*([A-Za-z0-9._:-]+)/i.exec(head)
  return meta ? meta[1] : undefined
}

/**
 * The text cut to the output limit, never inside a surrogate pair, with the note on its own
 * line when anything was cut.
 */
export function cutText(s: string): { text: string; cut: boolean } {
  if (s.length <= MAX_TEXT_CHARS) return { text: s, cut: false }
  let end = MAX_TEXT_CHARS
  const last = s.charCodeAt(end - 1)
  if (last >= 0xd800 && last <= 0xdbff) end -= 1
  return { text: s.slice(0, end) + '\n' + CUT_NOTE, cut: true }
}
