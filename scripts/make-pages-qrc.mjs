// Lists every file of the built pages in a Qt resource file under the prefix /pages.
import { readdirSync, statSync, writeFileSync } from 'node:fs'
import { join, relative, resolve } from 'node:path'

const [distDir, qrcPath] = process.argv.slice(2)
const root = resolve(distDir)
const files = []
const walk = (dir) => {
  for (const name of readdirSync(dir).sort()) {
    const full = join(dir, name)
    if (statSync(full).isDirectory()) walk(full)
    else files.push(full)
  }
}
walk(root)
const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;')
const lines = files.map((f) => `    <file alias="${esc(relative(root, f))}">${esc(f)}</file>`)
const next = `<RCC>\n  <qresource prefix="/pages">\n${lines.join('\n')}\n  </qresource>\n</RCC>\n`
writeFileSync(qrcPath, next)
