// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { DocumentReadError, type ImportedDocument } from '../../../src/ai/documents/types'

interface Call {
  file: File
  signal: AbortSignal
  resolve: (doc: ImportedDocument) => void
  reject: (err: unknown) => void
}
const calls: Call[] = []
vi.mock('../../../src/ai/documents/readDocument', () => ({
  readDocument: (file: File, opts: { signal: AbortSignal }) =>
    new Promise((resolve, reject) => calls.push({ file, signal: opts.signal, resolve, reject })),
}))

const DocumentPicker = (await import('../../../src/ai/documents/DocumentPicker.vue')).default

const docOf = (text: string, extra: Partial<ImportedDocument> = {}): ImportedDocument => ({
  fileName: 'a.txt', extension: 'txt', text, charCount: text.length, summaryHint: `已读取 ${text.length} 字`, ...extra,
})

async function pick(wrapper: ReturnType<typeof mount>, file: File) {
  const input = wrapper.find('input[type="file"]')
  Object.defineProperty(input.element, 'files', { value: [file], configurable: true })
  await input.trigger('change')
  await vi.waitFor(() => expect(calls.at(-1)?.file).toBe(file))
}

beforeEach(() => {
  calls.length = 0
})

describe('DocumentPicker', () => {
  it('says it is reading, then shows the summary, the warning and the text as text', async () => {
    const wrapper = mount(DocumentPicker)
    expect(wrapper.find('[data-testid="doc-preview"]').text()).toBe('读取后在这里预览文字内容')
    await pick(wrapper, new File(['x'], '<img src=x onerror=alert(1)>.txt'))
    expect(wrapper.find('[data-testid="doc-status"]').text()).toContain('⏳ 正在读取…')

    const text = '<img src=x onerror=alert(1)>\n第二行'
    calls[0].resolve(docOf(text, { warning: '旧版提示' }))
    await flushPromises()
    expect(wrapper.find('[data-testid="doc-status"]').text()).toContain(`已读取 ${text.length} 字`)
    expect(wrapper.find('[data-testid="doc-status"]').text()).toContain('<img src=x onerror=alert(1)>.txt')
    expect(wrapper.find('[data-testid="doc-warning"]').text()).toBe('旧版提示')
    expect(wrapper.find('[data-testid="doc-text"]').element.textContent).toBe(text)
    expect(wrapper.find('img').exists()).toBe(false)
    expect(wrapper.emitted('read')?.[0]).toEqual([docOf(text, { warning: '旧版提示' })])
  })

  it('shows a read error inline and clears the old preview', async () => {
    const wrapper = mount(DocumentPicker)
    await pick(wrapper, new File(['x'], 'ok.txt'))
    calls[0].resolve(docOf('旧内容'))
    await flushPromises()
    await pick(wrapper, new File(['x'], 'old.xls'))
    calls[1].reject(new DocumentReadError('暂不支持旧版 .xls / .ppt 格式，请另存为 .xlsx / .pptx 后再导入'))
    await flushPromises()
    expect(wrapper.find('[data-testid="doc-error"]').text()).toBe('⚠️ 暂不支持旧版 .xls / .ppt 格式，请另存为 .xlsx / .pptx 后再导入')
    expect(wrapper.find('[data-testid="doc-error"]').attributes('role')).toBe('alert')
    expect(wrapper.find('[data-testid="doc-text"]').exists()).toBe(false)
    expect(wrapper.find('[data-testid="doc-status"]').exists()).toBe(false)
  })

  it('a newer pick cancels the older, whose late answer never shows', async () => {
    const wrapper = mount(DocumentPicker)
    await pick(wrapper, new File(['x'], 'first.pdf'))
    await pick(wrapper, new File(['y'], 'second.txt'))
    expect(calls[0].signal.aborted).toBe(true)
    expect(calls[1].signal.aborted).toBe(false)

    calls[0].resolve(docOf('第一个'))
    await flushPromises()
    expect(wrapper.find('[data-testid="doc-status"]').text()).toContain('⏳ 正在读取…')
    calls[1].resolve(docOf('第二个'))
    calls[0].reject(new DOMException('cancelled', 'AbortError'))
    await flushPromises()
    expect(wrapper.find('[data-testid="doc-text"]').text()).toBe('第二个')
    expect(wrapper.find('[data-testid="doc-error"]').exists()).toBe(false)
    expect(wrapper.emitted('read')).toHaveLength(1)
  })

  it('reads the first file dropped on it', async () => {
    const wrapper = mount(DocumentPicker)
    const file = new File(['x'], 'dropped.md')
    await wrapper.find('[data-testid="doc-drop"]').trigger('drop', { dataTransfer: { files: [file, new File(['z'], 'b.md')], types: ['Files'] } })
    await vi.waitFor(() => expect(calls).toHaveLength(1))
    expect(calls[0].file).toBe(file)
  })
})
