import { SaxesParser } from 'saxes'
import { decodeEntities } from './entities'
import type { ZipArchive } from './zip'

export type XmlAttributes = Record<string, string>

export interface XmlHandlers {
  /** `name` is the local name, without its prefix. */
  open?(name: string, attrs: XmlAttributes): void
  close?(name: string): void
  text?(text: string): void
}

/** An attribute by its local name ("r:id" and "id" both answer to "id"). */
export function attr(attrs: XmlAttributes, local: string): string | undefined {
  const direct = attrs[local]
  if (direct !== undefined) return direct
  for (const key in attrs) {
    const colon = key.indexOf(':')
    if (colon >= 0 && key.slice(colon + 1) === local) return attrs[key]
  }
  return undefined
}

function localName(name: string): string {
  const colon = name.indexOf(':')
  return colon < 0 ? name : name.slice(colon + 1)
}

/**
 * A streaming XML reader over local names. Writers pick their own prefixes, and the
 * element names we look for do not collide inside one part, so prefixes are dropped.
 *
 * Malformed markup is tolerated: the parser reports the fault and carries on, so a
 * stray character costs that character, not the whole file. Entity references go
 * through our own decoder in one pass: the HTML names and broken numeric references
 * (which some writers produce) read as text instead of failing the part.
 */
export function createXmlParser(handlers: XmlHandlers): SaxesParser {
  const parser = new SaxesParser({ position: false })
  ;(parser as unknown as { parseEntity(entity: string): string }).parseEntity = (entity) =>
    decodeEntities(`&${entity};`)
  parser.on('error', () => {})
  if (handlers.open) {
    const open = handlers.open
    parser.on('opentag', (tag) => open(localName(tag.name), tag.attributes as XmlAttributes))
  }
  if (handlers.close) {
    const close = handlers.close
    parser.on('closetag', (tag) => close(localName(tag.name)))
  }
  if (handlers.text) {
    const text = handlers.text
    parser.on('text', text)
    parser.on('cdata', text)
  }
  return parser
}

export function parseXmlString(xml: string, handlers: XmlHandlers): void {
  const parser = createXmlParser(handlers)
  parser.write(xml)
  parser.close()
}

/**
 * Streams one part of an archive through the handlers. `done` is asked after every
 * piece; once it says yes, the rest of the part is neither inflated nor parsed.
 */
export async function parseXmlPart(
  zip: ZipArchive,
  part: string,
  handlers: XmlHandlers,
  signal?: AbortSignal,
  done?: () => boolean,
): Promise<void> {
  const parser = createXmlParser(handlers)
  let stopped = false
  await zip.streamText(part, (chunk) => {
    parser.write(chunk)
    if (done?.()) {
      stopped = true
      return false
    }
    return true
  }, signal)
  if (!stopped) parser.close()
}

/** The relationships of a part: id → {type, target part name}. */
export interface Relationship {
  id: string
  type: string
  target: string
  external: boolean
}

export function relsPartOf(part: string): string {
  const slash = part.lastIndexOf('/')
  return `${part.slice(0, slash + 1)}_rels/${part.slice(slash + 1)}.rels`
}
