// PDF text through pdf.js: it decodes every font on its own terms (subset fonts, embedded
// and predefined character maps), decrypts, reads object streams and every filter chain.
// The legacy build of 5.4.624 is the newest that runs in the program's Chromium 102, so the
// version is pinned. It loads on the first PDF only; no page carries it in its first bundle.
import workerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url'
import { DocumentReadError, type ReaderInput, type ReaderOutput } from '../types'
import { PdfPageCollector, pageLines, type PdfTextItem } from './pdfText'

type PdfJs = typeof import('pdfjs-dist/legacy/build/pdf.mjs')

export const PDF_PASSWORD_ERROR = '该 PDF 设有打开密码，请先解除密码后再导入'

let library: Promise<PdfJs> | undefined

function loadLibrary(): Promise<PdfJs> {
  library ??= import('pdfjs-dist/legacy/build/pdf.mjs').catch((err: unknown) => {
    library = undefined
    throw err
  })
  return library
}

// The predefined character maps (Chinese CID fonts without a ToUnicode map need them) are
// emitted beside the pages. pdf.js fetches them with XMLHttpRequest for a non-http scheme,
// which works on ruvo:; fetch() of it does not in this Chromium.
function cMapUrl(): string {
  return new URL('pdfjs/cmaps/', document.baseURI).href
}

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The read was cancelled', 'AbortError')
}

function corrupt(err: unknown): DocumentReadError {
  const name = (err as { name?: string } | null)?.name
  const detail =
    name === 'InvalidPDFException'
      ? 'PDF 结构无法识别'
      : err instanceof Error && err.message
        ? err.message
        : String(err)
  return new DocumentReadError(`文件已损坏或格式不正确：${detail}`)
}

type PdfWorker = InstanceType<PdfJs['PDFWorker']>

/** One worker thread, shared by the reads running at the same time. */
interface WorkerLease {
  worker: Worker
  pdfWorker: PdfWorker
  users: number
  /** A cancelled read retires its worker: no new read starts on it. */
  retired: boolean
  idle?: ReturnType<typeof setTimeout>
}

// The worker stays for a while after a read: a second PDF then skips its start-up and finds
// pdf.js warmed up. Idle, it goes, with the memory it holds.
const WORKER_IDLE_MS = 60_000
let lease: WorkerLease | undefined

function acquireWorker(pdfjs: PdfJs): WorkerLease {
  if (!lease || lease.retired) {
    const worker = new Worker(workerUrl, { type: 'module', name: 'pdf' })
    lease = { worker, pdfWorker: pdfjs.PDFWorker.create({ port: worker }), users: 0, retired: false }
  }
  clearTimeout(lease.idle)
  lease.users++
  return lease
}

function endWorker(l: WorkerLease): void {
  clearTimeout(l.idle)
  l.retired = true
  l.pdfWorker.destroy()
  l.worker.terminate()
  if (lease === l) lease = undefined
}

function releaseWorker(l: WorkerLease, cancelled: boolean): void {
  l.users--
  if (cancelled) l.retired = true
  if (l.users > 0) return
  // Terminating is what stops a worker deep in a page; only a worker nobody else uses.
  if (l.retired) endWorker(l)
  else l.idle = setTimeout(() => endWorker(l), WORKER_IDLE_MS)
}

// Pages asked for ahead of the one being collected: the worker parses the next page while
// this thread handles the last one. A few at most, as pages past the text limit are wasted.
const READ_AHEAD = 4

type PageResult = { ok: true; text: string } | { ok: false }

export async function readPdf(input: ReaderInput): Promise<ReaderOutput> {
  const { signal } = input
  signal.throwIfAborted()
  const pdfjs = await loadLibrary()
  signal.throwIfAborted()

  const worker = acquireWorker(pdfjs)
  const task = pdfjs.getDocument({
    // pdf.js takes the buffer over; the caller keeps its bytes.
    data: input.bytes.slice(),
    worker: worker.pdfWorker,
    isEvalSupported: false,
    cMapUrl: cMapUrl(),
    cMapPacked: true,
    useWorkerFetch: false,
    useWasm: false,
    disableFontFace: true,
    stopAtErrors: false,
    verbosity: 0,
  })
  let rejectAborted: (reason: unknown) => void = () => undefined
  const aborted = new Promise<never>((_, reject) => (rejectAborted = reject))
  aborted.catch(() => undefined)
  const stop = () => {
    void task.destroy().catch(() => undefined)
    releaseWorker(worker, true)
    rejectAborted(abortError(signal))
  }
  signal.addEventListener('abort', stop, { once: true })
  // A terminated worker never answers, so every wait on it also ends with the cancellation.
  const guard = <T>(p: Promise<T>): Promise<T> => Promise.race([p, aborted])

  try {
    let doc
    try {
      doc = await guard(task.promise)
    } catch (err) {
      signal.throwIfAborted()
      if ((err as { name?: string } | null)?.name === 'PasswordException') throw new DocumentReadError(PDF_PASSWORD_ERROR)
      throw corrupt(err)
    }
    const pageText = async (n: number): Promise<PageResult> => {
      try {
        const page = await doc.getPage(n)
        const content = await page.getTextContent()
        page.cleanup()
        return { ok: true, text: pageLines(content.items as PdfTextItem[]).join('\n') }
      } catch {
        return { ok: false }
      }
    }
    const pages = new PdfPageCollector(doc.numPages)
    const ahead: Promise<PageResult>[] = []
    let asked = 0
    for (let n = 1; n <= doc.numPages && !pages.full; n++) {
      while (asked < Math.min(doc.numPages, n + READ_AHEAD - 1)) ahead.push(pageText(++asked))
      const result = await guard(ahead.shift()!)
      if (result.ok) pages.add(n, result.text)
      else pages.fail(n)
    }
    return pages.result()
  } finally {
    signal.removeEventListener('abort', stop)
    if (!signal.aborted) {
      await task.destroy().catch(() => undefined)
      releaseWorker(worker, false)
    }
  }
}
