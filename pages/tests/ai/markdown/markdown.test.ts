// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { parseInline, parseMarkdown, type Inline } from '../../../src/ai/markdown/parse'
import MarkdownView from '../../../src/ai/markdown/MarkdownView'

/** Inline nodes as a short text: **x** for strong, _x_ for em, !x! for mark, `x` for code. */
function flat(nodes: Inline[]): string {
  return nodes
    .map((n) =>
      n.type === 'text' ? n.text : n.type === 'code' ? `\`${n.text}\`` : n.type === 'strong' ? `**${flat(n.children)}**` : n.type === 'em' ? `_${flat(n.children)}_` : `!${flat(n.children)}!`,
    )
    .join('')
}

describe('inline rules', () => {
  it.each([
    ['**结论：**请保留', '**结论：**请保留'],
    ['***重点***', '!重点!'],
    ['这是*强调*', '这是_强调_'],
    ['10000*3 + 10000', '10000*3 + 10000'],
    ['月工资*12', '月工资*12'],
    ['a * b', 'a * b'],
    ['\\*号', '*号'],
    ['孤零零的*星号', '孤零零的星号'],
    ['`a**b**  *c*`', '`a**b**  *c*`'],
    ['N+1 = 月工资*(N+1)', 'N+1 = 月工资(N+1)'],
  ])('%s', (input, out) => {
    expect(flat(parseInline(input))).toBe(out)
  })
})

describe('blocks', () => {
  it('reads quotes, dividers, headings, bullets, numbers and gaps', () => {
    const blocks = parseMarkdown('> 收到，我确认一下\n>  好的\n---\n## **标题**\n- 项\n• 点\n1、第一\n2. 第二\n\n正文')
    expect(blocks.map((b) => b.type)).toEqual(['quote', 'divider', 'heading', 'bullet', 'bullet', 'numbered', 'numbered', 'gap', 'paragraph'])
    expect(blocks[0]).toEqual({ type: 'quote', lines: [[{ type: 'text', text: '收到，我确认一下' }], [{ type: 'text', text: '好的' }]] })
    expect(blocks[5]).toMatchObject({ number: '1', children: [{ type: 'text', text: '第一' }] })
  })

  it('keeps fenced code verbatim, to the end when unclosed', () => {
    expect(parseMarkdown('```js\n  const a = b * c\n    **x**\n```\n后')).toEqual([{ type: 'code', text: '  const a = b * c\n    **x**' }, { type: 'paragraph', children: [{ type: 'text', text: '后' }] }])
    expect(parseMarkdown('```\n- 不是列表\n# 不是标题')).toEqual([{ type: 'code', text: '- 不是列表\n# 不是标题' }])
  })
})

describe('MarkdownView', () => {
  it('shows hostile HTML as text', () => {
    const w = mount(MarkdownView, { props: { text: '<img src=x onerror="alert(1)"> **<b>粗</b>**\n> <a href="javascript:x">链接</a>' } })
    expect(w.find('img').exists()).toBe(false)
    expect(w.find('a').exists()).toBe(false)
    expect(w.find('b').exists()).toBe(false)
    expect(w.text()).toContain('<img src=x onerror="alert(1)">')
    expect(w.find('.md-quote__title').text()).toBe('💬 职场实用话术与应对模板：')
    expect(w.find('.md-strong').text()).toBe('<b>粗</b>')
  })
})
