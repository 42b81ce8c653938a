import { describe, expect, it } from 'vitest'
import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { readDocument } from '../../../src/ai/documents/readDocument'
import type { SlideChart } from '../../../src/ai/charts/slideChart'

// Files written by python-docx, openpyxl and LibreOffice (see make-office-fixtures.py),
// read as a picked file is.
const dir = resolve(__dirname, 'fixtures')

interface Expected {
  text?: string
  warning?: string | null
  error?: string
  chart?: SlideChart
}

const expected = JSON.parse(readFileSync(resolve(dir, 'expected.json'), 'utf8')) as Record<string, Expected>

const read = (file: string) => readDocument(new File([readFileSync(resolve(dir, file))], file.split('/').pop()!))

describe('office fixtures', () => {
  it.each(Object.entries(expected))('%s', async (file, want) => {
    if (want.error) {
      await expect(read(file)).rejects.toThrow(want.error)
      return
    }
    const got = await read(file)
    expect(got.text).toBe(want.text)
    expect(got.warning ?? null).toBe(want.warning)
    if (want.chart) expect(got.detectedChart).toEqual(want.chart)
  })
})
