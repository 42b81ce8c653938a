// Puts the built-in skins into the pages build under /skins/ and /avatars/, so they are
// embedded with the pages and served from the app's own origin. The dev server serves them
// from the checkout, drawing them first if needed.
import { createReadStream, existsSync, readFileSync } from 'node:fs'
import { join, normalize } from 'node:path'
import type { Plugin } from 'vite'
import { REPO_ROOT, buildSkins } from './build'
import type { BuildResult } from './build'

const SKINS_DIR = join(REPO_ROOT, 'skins')

export function skinsPlugin(): Plugin[] {
  let built: BuildResult | null = null
  let pending: Promise<BuildResult> | null = null
  const ensure = () => (pending ??= buildSkins({ log: (line) => console.log(line) }))

  return [
    {
      name: 'ruvo-skins-build',
      apply: 'build',
      async buildStart() {
        built = await ensure()
      },
      generateBundle() {
        for (const file of built!.files) {
          this.emitFile({ type: 'asset', fileName: file.served, source: readFileSync(join(SKINS_DIR, file.local)) })
        }
      },
    },
    {
      name: 'ruvo-skins-serve',
      apply: 'serve',
      configureServer(server) {
        server.middlewares.use((req, res, next) => {
          const url = (req.url ?? '').split('?')[0]
          const match = /^\/(skins|avatars)\/(.+)$/.exec(url)
          if (!match) return next()
          ensure().then(
            (result) => {
              const served = `${match[1]}/${decodeURIComponent(match[2])}`
              const file = result.files.find((f) => f.served === normalize(served))
              const local = file ? join(SKINS_DIR, file.local) : ''
              if (!file || !existsSync(local)) return next()
              res.setHeader('Content-Type', local.endsWith('.json') ? 'application/json' : 'image/webp')
              createReadStream(local).pipe(res)
            },
            (error: Error) => next(error),
          )
        })
      },
    },
  ]
}
