import { describe, expect, it } from 'vitest'
import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { readZipDocument } from '../../../src/ai/documents/readers/office'
import { readCompoundFile } from '../../../src/ai/documents/readers/legacy'
import type { ReaderInput, ReaderOutput } from '../../../src/ai/documents/types'
import type { SlideChart } from '../../../src/ai/charts/slideChart'

// Files written by Word-compatible tools (see make-office-fixtures.py); each is read the
// way the picker reads it, by its leading bytes.
const dir = resolve(__dirname, 'fixtures')

interface Expected {
  text?: string
  warning?: string | null
  error?: string
  chart?: SlideChart
}

const expected = JSON.parse(readFileSync(resolve(dir, 'expected.json'), 'utf8')) as Record<string, Expected>

function read(file: string): Promise<ReaderOutput> {
  const bytes = new Uint8Array(readFileSync(resolve(dir, file)))
  const input: ReaderInput = {
    bytes,
    fileName: file,
    extension: file.slice(file.lastIndexOf('.') + 1),
    signal: new AbortController().signal,
  }
  return bytes[0] === 0x50 ? readZipDocument(input) : readCompoundFile(input)
}

describe('office fixtures', () => {
  it.each(Object.entries(expected))('%s', async (file, want) => {
    if (want.error) {
      await expect(read(file)).rejects.toThrow(want.error)
      return
    }
    const got = await read(file)
    expect(got.text).toBe(want.text)
    expect(got.warning ?? null).toBe(want.warning)
    if (want.chart) expect(got.chart).toEqual(want.chart)
  })
})
