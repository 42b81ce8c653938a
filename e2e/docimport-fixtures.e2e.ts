// Every document fixture read inside the program, as a picked file: the PDFs through pdf.js
// in its worker with the character maps served by the app scheme, the office files through
// their readers. What each must read as is in the expected.json files beside them.
import { readFileSync, readdirSync, statSync } from 'node:fs'
import { join, relative } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { App, repoRoot } from './harness'

const fixturesDir = join(repoRoot, 'pages/tests/ai/documents/fixtures')

interface Expected {
  text?: string
  includes?: string[]
  excludes?: string[]
  warning?: string | null
  warningIncludes?: string
  error?: string
  chart?: unknown
}

interface ReadResult {
  ok: boolean
  error?: string
  errorName?: string
  text?: string
  warning?: string
  detectedChart?: unknown
  charCount?: number
  summaryHint?: string
  ms: number
}

function walk(dir: string): string[] {
  // Dot files (.gitattributes) are the checkout's, not fixtures.
  return readdirSync(dir)
    .filter((name) => !name.startsWith('.'))
    .sort()
    .flatMap((name) => {
      const full = join(dir, name)
      return statSync(full).isDirectory() ? walk(full) : [full]
    })
}

const files = walk(fixturesDir)
const expected: Record<string, Expected> = Object.assign(
  {},
  ...files.filter((f) => f.endsWith('expected.json')).map((f) => JSON.parse(readFileSync(f, 'utf8')) as Record<string, Expected>),
)
const fixtures = files
  .filter((f) => !/(^|\/)(expected\.json|[^/]*\.py|README[^/]*)$/.test(f))
  .map((f) => relative(fixturesDir, f))

// Text drawn on a page has no blank characters: whether a gap next to a Chinese character
// is read as a blank is a guess, and either guess reads the same.
const CJK = '[\\u2E80-\\u9FFF\\uF900-\\uFAFF\\uFF00-\\uFFEF\\u3000-\\u303F]'
const blanksBesideCjk = new RegExp(`[ \\t]+(?=${CJK})|(?<=${CJK})[ \\t]+`, 'gu')
const comparable = (file: string, s: string) => (file.endsWith('.pdf') ? s.replace(blanksBesideCjk, '') : s)

describe('document fixtures read in the program', () => {
  let app: App
  beforeAll(async () => {
    app = await App.start()
  })
  afterAll(async () => app?.stop())

  async function read(file: string): Promise<ReadResult> {
    const bytes = readFileSync(join(fixturesDir, file)).toString('base64')
    const name = file.split('/').pop()!
    return app.evaluate<ReadResult>(
      'settings',
      `(async () => {
         const bin = atob(${JSON.stringify(bytes)})
         const bytes = new Uint8Array(bin.length)
         for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i)
         const file = new File([bytes], ${JSON.stringify(name)})
         const start = performance.now()
         try {
           const doc = await window.__ruvoTest.documentReader.readDocument(file)
           return { ok: true, ...doc, ms: performance.now() - start }
         } catch (e) {
           return { ok: false, error: String(e?.message ?? e), errorName: e?.name, ms: performance.now() - start }
         }
       })()`,
    )
  }

  it('loads pdf.js only for the first PDF, runs it in a module worker and fetches character maps over the app scheme', async () => {
    // No page brings pdf.js in its first bundle: what each page loads before it runs.
    const dist = join(repoRoot, 'pages/dist')
    for (const page of readdirSync(dist).filter((n) => n.endsWith('.html'))) {
      const html = readFileSync(join(dist, page), 'utf8')
      for (const [, src] of html.matchAll(/(?:src|href)="\.\/(assets\/[^"]+\.js)"/g)) {
        expect(readFileSync(join(dist, src!), 'utf8'), `${page} loads ${src}`).not.toContain('PDFWorker')
      }
    }
    await app.evaluate(
      'settings',
      `(() => {
         const seen = (window.__pdfSeen = { workers: [], requests: [] })
         const NativeWorker = window.Worker
         window.Worker = class extends NativeWorker {
           constructor(url, options) { super(url, options); seen.workers.push({ url: String(url), type: options?.type }) }
         }
         const open = XMLHttpRequest.prototype.open
         XMLHttpRequest.prototype.open = function (method, url, ...rest) { seen.requests.push(String(url)); return open.call(this, method, url, ...rest) }
         return true
       })()`,
    )
    const result = await read('pdf/reportlab-stsong.pdf')
    expect(result.ok, result.error).toBe(true)
    const seen = await app.evaluate<{ workers: { url: string; type: string }[]; requests: string[] }>('settings', 'window.__pdfSeen')
    expect(seen.workers).toEqual([{ url: expect.stringMatching(/^ruvo:\/\/app\/assets\/pdf\.worker[^/]*\.mjs$/), type: 'module' }])
    expect(seen.requests).toContain('ruvo://app/pdfjs/cmaps/UniGB-UCS2-H.bcmap')
  })

  it.each(fixtures)('%s', async (file) => {
    const want = expected[file]
    expect(want, `no entry for ${file} in an expected.json`).toBeDefined()
    const got = await read(file)
    if (want!.error !== undefined) {
      expect({ ok: got.ok, error: got.error, name: got.errorName }).toEqual({ ok: false, error: want!.error, name: 'DocumentReadError' })
      return
    }
    expect(got.ok, got.error).toBe(true)
    const text = comparable(file, got.text ?? '')
    if (want!.text !== undefined) expect(text).toBe(comparable(file, want!.text))
    for (const part of want!.includes ?? []) expect(text).toContain(comparable(file, part))
    for (const part of want!.excludes ?? []) expect(text).not.toContain(comparable(file, part))
    if (want!.warning !== undefined) expect(got.warning ?? null).toBe(want!.warning)
    if (want!.warningIncludes !== undefined) expect(got.warning).toContain(want!.warningIncludes)
    if (want!.chart !== undefined) expect(got.detectedChart).toEqual(want!.chart)
    expect(got.charCount).toBe(got.text?.length)
  })

  it('stops reading a PDF when the read is cancelled', async () => {
    const bytes = readFileSync(join(fixturesDir, 'pdf/long-chinese.pdf')).toString('base64')
    const result = await app.evaluate<{ name: string; ms: number; workers: number }>(
      'settings',
      `(async () => {
         const bin = atob(${JSON.stringify(bytes)})
         const bytes = new Uint8Array(bin.length)
         for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i)
         const controller = new AbortController()
         const start = performance.now()
         const reading = window.__ruvoTest.documentReader.readPdf({ bytes, fileName: 'long.pdf', extension: 'pdf', signal: controller.signal })
         setTimeout(() => controller.abort(), 30)
         try { await reading; return { name: 'finished', ms: 0 } }
         catch (e) { return { name: e?.name, ms: performance.now() - start } }
       })()`,
    )
    expect(result.name).toBe('AbortError')
    expect(result.ms).toBeLessThan(5000)
    // A read after a cancelled one starts afresh.
    const after = await read('pdf/reportlab-ascii85.pdf')
    expect(after.ok).toBe(true)
  })

  it('breaks no page rule while reading', async () => {
    expect(await app.evaluate('settings', 'window.__RUVO_CSP_VIOLATIONS__ ?? []')).toEqual([])
  })
})
