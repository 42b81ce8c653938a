// Draws the built-in skins from the command line: `npx vite-node skins/art/cli.ts [--force]`.
// With `--png <folder>` it also writes every still as a large PNG to look at.
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { SkinCatalog } from '../../pages/src/pet/skins/catalog'
import { buildSkins, stillSvg, svgToPng } from './build'
import { personaById } from './personas'

const args = process.argv.slice(2)
const force = args.includes('--force')
const pngAt = args.indexOf('--png')
const result = await buildSkins({ force, log: (l) => console.log(l) })
const total = result.files.reduce((s, f) => s + f.bytes, 0)
console.log(`${result.cached ? 'unchanged' : 'drawn'} in ${result.seconds.toFixed(2)} s; ${result.files.length} files, ${total} bytes; contact sheet ${result.contactSheet}`)
if (pngAt >= 0) {
  const dir = args[pngAt + 1]
  mkdirSync(dir, { recursive: true })
  for (const e of SkinCatalog) {
    for (const pose of e.poses) writeFileSync(join(dir, `${e.id}-${pose.id}.png`), await svgToPng(stillSvg(personaById(e.id), pose.id, 0, 504)))
  }
}
