// The chat's small Markdown: text in, a tree of nodes out. Nothing here ever becomes HTML; the
// view renders the tree as text nodes, so model text cannot add links, pictures or markup.

export type Inline =
  | { type: 'text'; text: string }
  | { type: 'code'; text: string }
  | { type: 'strong' | 'em' | 'mark'; children: Inline[] }

export type Block =
  | { type: 'paragraph'; children: Inline[] }
  | { type: 'heading'; children: Inline[] }
  | { type: 'bullet'; children: Inline[] }
  | { type: 'numbered'; number: string; children: Inline[] }
  | { type: 'quote'; lines: Inline[][] }
  | { type: 'divider' }
  | { type: 'gap' }
  | { type: 'code'; text: string }

/** Stands for a "*" that is text, while the emphasis rules run. */
const STAR = '\uE000'

function literalStars(text: string): string {
  return (
    text
      .replace(/\\\*/g, STAR)
      // "10000*3", "月工资*12", "a * b": an asterisk beside a digit or between blanks is text.
      .replace(/(?<=\d)\*|\*(?=\d)|(?<=\s)\*(?=\s)/g, STAR)
  )
}

const restore = (text: string) => text.replaceAll(STAR, '*')

function emphasis(text: string): Inline[] {
  const out: Inline[] = []
  const re = /\*\*\*(.+?)\*\*\*|\*\*(.+?)\*\*|\*([^*]+?)\*|\*/g
  let last = 0
  for (let m = re.exec(text); m; m = re.exec(text)) {
    if (m.index > last) out.push({ type: 'text', text: restore(text.slice(last, m.index)) })
    last = m.index + m[0].length
    if (m[1] !== undefined) out.push({ type: 'mark', children: emphasis(m[1]) })
    else if (m[2] !== undefined) out.push({ type: 'strong', children: emphasis(m[2]) })
    else if (m[3] !== undefined) out.push({ type: 'em', children: [{ type: 'text', text: restore(m[3]) }] })
    // A lone "*" left over is dropped.
  }
  if (last < text.length) out.push({ type: 'text', text: restore(text.slice(last)) })
  return out
}

/** One line's inline nodes: `code` verbatim, the rest with emphasis. */
export function parseInline(line: string): Inline[] {
  const out: Inline[] = []
  const parts = line.split(/(`[^`]+`)/)
  for (const part of parts) {
    if (part === '') continue
    if (part.length > 1 && part.startsWith('`') && part.endsWith('`')) out.push({ type: 'code', text: part.slice(1, -1) })
    else out.push(...emphasis(literalStars(part)))
  }
  return out
}

export function parseMarkdown(text: string): Block[] {
  const lines = text.replace(/\r\n?/g, '\n').split('\n')
  const blocks: Block[] = []
  for (let i = 0; i < lines.length; i++) {
    const raw = lines[i]
    const line = raw.trim()
    if (line.startsWith('```')) {
      // Verbatim to the closing fence, or to the end when there is none.
      const body: string[] = []
      for (i++; i < lines.length && !lines[i].trim().startsWith('```'); i++) body.push(lines[i])
      blocks.push({ type: 'code', text: body.join('\n') })
      continue
    }
    if (line.startsWith('>')) {
      const quote: Inline[][] = []
      for (; i < lines.length && lines[i].trim().startsWith('>'); i++) quote.push(parseInline(lines[i].trim().replace(/^>\s*/, '')))
      i--
      blocks.push({ type: 'quote', lines: quote })
      continue
    }
    if (line === '') blocks.push({ type: 'gap' })
    else if (/^([-*_])\1{2,}$/.test(line)) blocks.push({ type: 'divider' })
    else if (/^#{1,4}\s/.test(line)) blocks.push({ type: 'heading', children: parseInline(line.replace(/^#{1,4}\s+/, '').replaceAll('*', '')) })
    else if (/^[-*•]\s/.test(line)) blocks.push({ type: 'bullet', children: parseInline(line.slice(2).trim()) })
    else {
      const numbered = /^(\d+)[.、]\s*(.*)$/.exec(line)
      if (numbered) blocks.push({ type: 'numbered', number: numbered[1], children: parseInline(numbered[2]) })
      else blocks.push({ type: 'paragraph', children: parseInline(line) })
    }
  }
  return blocks
}
