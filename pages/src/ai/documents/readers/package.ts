import { ZipArchive, resolvePartName } from '../zip'
import { attr, parseXmlPart, relsPartOf, type Relationship } from '../xml'

// The pieces of an Office (OPC) package that every reader needs: relationships and
// content types.

export async function readRelationships(
  zip: ZipArchive,
  sourcePart: string,
  signal?: AbortSignal,
): Promise<Relationship[]> {
  const relsPart = sourcePart === '' ? '_rels/.rels' : relsPartOf(sourcePart)
  if (!zip.has(relsPart)) return []
  const rels: Relationship[] = []
  await parseXmlPart(zip, relsPart, {
    open(name, attrs) {
      if (name !== 'Relationship') return
      const id = attr(attrs, 'Id') ?? ''
      const type = attr(attrs, 'Type') ?? ''
      const target = attr(attrs, 'Target') ?? ''
      const external = (attr(attrs, 'TargetMode') ?? '').toLowerCase() === 'external'
      rels.push({ id, type, target: external ? target : resolvePartName(sourcePart, target), external })
    },
  }, signal)
  return rels
}

/** Relationship types end the same way in the transitional and the strict schema. */
export function relTypeIs(rel: Relationship, kind: string): boolean {
  return rel.type.endsWith(`/${kind}`)
}

export async function readContentTypes(
  zip: ZipArchive,
  signal?: AbortSignal,
): Promise<(part: string) => string> {
  const overrides = new Map<string, string>()
  const defaults = new Map<string, string>()
  if (zip.has('[Content_Types].xml')) {
    await parseXmlPart(zip, '[Content_Types].xml', {
      open(name, attrs) {
        const type = attr(attrs, 'ContentType') ?? ''
        if (name === 'Override') {
          overrides.set((attr(attrs, 'PartName') ?? '').replace(/^\//, '').toLowerCase(), type)
        } else if (name === 'Default') {
          defaults.set((attr(attrs, 'Extension') ?? '').toLowerCase(), type)
        }
      },
    }, signal)
  }
  return (part) => {
    const key = part.toLowerCase()
    return overrides.get(key) ?? defaults.get(key.slice(key.lastIndexOf('.') + 1)) ?? ''
  }
}
