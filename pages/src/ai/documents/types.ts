import type { SlideChart } from '../charts/slideChart'

/** What a picked or dropped file reads as. */
export interface ImportedDocument {
  fileName: string
  extension: string
  text: string
  charCount: number
  summaryHint: string
  detectedChart?: SlideChart
  warning?: string
}

/** A failure the user should read as it stands. */
export class DocumentReadError extends Error {
  constructor(message: string) {
    super(message)
    this.name = 'DocumentReadError'
  }
}

/** What every format reader gets: the file's bytes, never its path. */
export interface ReaderInput {
  bytes: Uint8Array
  fileName: string
  /** Lower-case text after the last ".", "txt" when none. */
  extension: string
  /** Aborted when a newer pick replaces this one or the read times out. */
  signal: AbortSignal
}

/**
 * A reader's result before the shared tail: `text` is normalised by the reader,
 * but not yet cut to the output limit (readDocument does that once).
 */
export interface ReaderOutput {
  text: string
  warning?: string
  chart?: SlideChart
}
