// Renders the chat's Markdown tree with text nodes only: no HTML string ever reaches the page.
import { defineComponent, h, type PropType, type VNode } from 'vue'
import { parseMarkdown, type Block, type Inline } from './parse'

function inline(nodes: Inline[]): (VNode | string)[] {
  return nodes.map((n) => {
    switch (n.type) {
      case 'text':
        return n.text
      case 'code':
        return h('code', { class: 'md-code' }, n.text)
      case 'strong':
        return h('strong', { class: 'md-strong' }, inline(n.children))
      case 'em':
        return h('em', { class: 'md-em' }, inline(n.children))
      case 'mark':
        return h('strong', { class: 'md-mark' }, inline(n.children))
    }
  })
}

function block(b: Block, i: number): VNode {
  switch (b.type) {
    case 'paragraph':
      return h('p', { key: i, class: 'md-p' }, inline(b.children))
    case 'heading':
      return h('div', { key: i, class: 'md-heading' }, [h('span', { class: 'md-heading__icon' }, '📌'), ...inline(b.children)])
    case 'bullet':
      return h('div', { key: i, class: 'md-bullet' }, [h('span', { class: 'md-bullet__mark' }, '▪'), h('span', inline(b.children))])
    case 'numbered':
      return h('div', { key: i, class: 'md-numbered' }, [h('span', { class: 'md-numbered__chip' }, b.number), h('span', inline(b.children))])
    case 'quote':
      return h('div', { key: i, class: 'md-quote' }, [
        h('div', { class: 'md-quote__title' }, '💬 职场实用话术与应对模板：'),
        h('div', { class: 'md-quote__body' }, b.lines.flatMap((l, n) => (n === 0 ? inline(l) : [h('br'), ...inline(l)]))),
      ])
    case 'divider':
      return h('hr', { key: i, class: 'md-divider' })
    case 'gap':
      return h('div', { key: i, class: 'md-gap' })
    case 'code':
      return h('pre', { key: i, class: 'md-pre' }, [h('code', b.text)])
  }
}

export default defineComponent({
  name: 'MarkdownView',
  props: { text: { type: String as PropType<string>, required: true } },
  setup(props) {
    return () => h('div', { class: 'md' }, parseMarkdown(props.text).map(block))
  },
})
