// Small SVG writing helpers. Every number goes through `n` so the same drawing always gives
// the same text, and so the same picture bytes.

export function n(v: number): string {
  const r = Math.round(v * 100) / 100
  return Object.is(r, -0) ? '0' : String(r)
}

export type Attrs = Record<string, string | number | undefined>

function attrText(attrs: Attrs): string {
  let out = ''
  for (const [k, v] of Object.entries(attrs)) {
    if (v === undefined) continue
    out += ` ${k}="${typeof v === 'number' ? n(v) : v}"`
  }
  return out
}

export function el(name: string, attrs: Attrs, children?: string): string {
  return children === undefined ? `<${name}${attrText(attrs)}/>` : `<${name}${attrText(attrs)}>${children}</${name}>`
}

export function g(attrs: Attrs, ...children: (string | false | null | undefined)[]): string {
  return el('g', attrs, children.filter(Boolean).join(''))
}

export function path(d: string, attrs: Attrs): string {
  return el('path', { d, ...attrs })
}

export function circle(cx: number, cy: number, r: number, attrs: Attrs): string {
  return el('circle', { cx, cy, r, ...attrs })
}

export function ellipse(cx: number, cy: number, rx: number, ry: number, attrs: Attrs): string {
  return el('ellipse', { cx, cy, rx, ry, ...attrs })
}

export function rect(x: number, y: number, w: number, h: number, rx: number, attrs: Attrs): string {
  return el('rect', { x, y, width: w, height: h, rx, ...attrs })
}

export function translate(x: number, y: number): string {
  return `translate(${n(x)} ${n(y)})`
}

export function rotate(deg: number, cx: number, cy: number): string {
  return `rotate(${n(deg)} ${n(cx)} ${n(cy)})`
}

/** A path builder whose numbers are written by `n`. */
export class P {
  private parts: string[] = []
  M(x: number, y: number): this { this.parts.push(`M${n(x)} ${n(y)}`); return this }
  L(x: number, y: number): this { this.parts.push(`L${n(x)} ${n(y)}`); return this }
  Q(cx: number, cy: number, x: number, y: number): this { this.parts.push(`Q${n(cx)} ${n(cy)} ${n(x)} ${n(y)}`); return this }
  C(c1x: number, c1y: number, c2x: number, c2y: number, x: number, y: number): this {
    this.parts.push(`C${n(c1x)} ${n(c1y)} ${n(c2x)} ${n(c2y)} ${n(x)} ${n(y)}`)
    return this
  }
  A(rx: number, ry: number, rot: number, large: 0 | 1, sweep: 0 | 1, x: number, y: number): this {
    this.parts.push(`A${n(rx)} ${n(ry)} ${n(rot)} ${large} ${sweep} ${n(x)} ${n(y)}`)
    return this
  }
  Z(): this { this.parts.push('Z'); return this }
  toString(): string { return this.parts.join('') }
}

/** Gradients and clip paths of one document, shared by content so ids never collide. */
export class Defs {
  private byKey = new Map<string, string>()
  private items: string[] = []

  private add(key: string, make: (id: string) => string): string {
    const found = this.byKey.get(key)
    if (found) return `url(#${found})`
    const id = `d${this.items.length}`
    this.byKey.set(key, id)
    this.items.push(make(id))
    return `url(#${id})`
  }

  /** A top-to-bottom gradient over the shape's own box. */
  linear(stops: [number, string][], x1 = 0, y1 = 0, x2 = 0, y2 = 1): string {
    const key = `L${x1},${y1},${x2},${y2}:${stops.join(';')}`
    return this.add(key, (id) =>
      el('linearGradient', { id, x1, y1, x2, y2 }, stops.map(([o, c]) => el('stop', { offset: o, 'stop-color': c })).join('')),
    )
  }

  radial(stops: [number, string, number?][], cx = 0.5, cy = 0.5, r = 0.5): string {
    const key = `R${cx},${cy},${r}:${stops.join(';')}`
    return this.add(key, (id) =>
      el(
        'radialGradient',
        { id, cx, cy, r },
        stops.map(([o, c, a]) => el('stop', { offset: o, 'stop-color': c, 'stop-opacity': a })).join(''),
      ),
    )
  }

  clip(key: string, shape: string): string {
    return this.add(`C${key}`, (id) => el('clipPath', { id }, shape))
  }

  toString(): string {
    return this.items.length ? `<defs>${this.items.join('')}</defs>` : ''
  }
}

export function svgDocument(width: number, height: number, viewBox: string, defs: Defs, body: string): string {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="${viewBox}">` +
    defs.toString() +
    body +
    '</svg>\n'
  )
}

/** Mixes two #rrggbb colours; t = 0 gives a, 1 gives b. */
export function mix(a: string, b: string, t: number): string {
  const pa = parseInt(a.slice(1), 16)
  const pb = parseInt(b.slice(1), 16)
  const ch = (shift: number) => {
    const x = (pa >> shift) & 255
    const y = (pb >> shift) & 255
    return Math.round(x + (y - x) * t)
  }
  return '#' + [16, 8, 0].map((s) => ch(s).toString(16).padStart(2, '0')).join('')
}

export const darken = (c: string, t: number) => mix(c, '#1a1020', t)
export const lighten = (c: string, t: number) => mix(c, '#ffffff', t)
