// Ships pdf.js's predefined character maps beside the pages, under pdfjs/cmaps/: Chinese
// PDFs whose fonts carry no ToUnicode map are only readable through them. The standard
// font files stay out; reading text needs none.
import { createRequire } from 'node:module'
import { readdirSync, readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import type { Plugin } from 'vite'

const PREFIX = 'pdfjs/cmaps/'

function cmapDir(): string {
  return join(dirname(createRequire(import.meta.url).resolve('pdfjs-dist/package.json')), 'cmaps')
}

function cmapFiles(dir: string): string[] {
  return readdirSync(dir).filter((name) => name.endsWith('.bcmap') || name === 'LICENSE')
}

export function pdfCmapsPlugin(): Plugin {
  return {
    name: 'ruvo-pdf-cmaps',
    generateBundle() {
      const dir = cmapDir()
      for (const name of cmapFiles(dir)) {
        this.emitFile({ type: 'asset', fileName: PREFIX + name, source: readFileSync(join(dir, name)) })
      }
    },
    configureServer(server) {
      const dir = cmapDir()
      const known = new Set(cmapFiles(dir))
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? '').split('?')[0] ?? ''
        const name = path.startsWith('/' + PREFIX) ? path.slice(PREFIX.length + 1) : ''
        if (!known.has(name)) return next()
        res.setHeader('Content-Type', 'application/octet-stream')
        res.end(readFileSync(join(dir, name)))
      })
    },
  }
}
