// Reading and writing one field of the settings record by its dotted path ("social.pension.rate").
import type { AppSettings } from '../../settings/settings'

export function readPath(settings: AppSettings, path: string): unknown {
  let node: unknown = settings
  for (const part of path.split('.')) {
    if (typeof node !== 'object' || node === null) return undefined
    node = (node as Record<string, unknown>)[part]
  }
  return node
}

export function writePath(settings: AppSettings, path: string, value: unknown): void {
  const parts = path.split('.')
  let node = settings as unknown as Record<string, unknown>
  for (const part of parts.slice(0, -1)) {
    const next = node[part]
    if (typeof next !== 'object' || next === null) node[part] = {}
    node = node[part] as Record<string, unknown>
  }
  node[parts[parts.length - 1]] = value
}
