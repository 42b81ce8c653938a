// Draws the six built-in skins and writes them as WebP, with each skin's skin.json written
// from the catalogue. Run by the pages build; does nothing when its inputs have not changed.
import { createHash } from 'node:crypto'
import { spawn } from 'node:child_process'
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { availableParallelism } from 'node:os'
import { dirname, join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { SkinCatalog, builtinManifest } from '../../pages/src/pet/skins/catalog'
import type { SkinCatalogEntry } from '../../pages/src/pet/skins/types'
import { PERSONAS, personaById } from './personas'
import type { Persona } from './personas'
import { figureFor } from './poses'
import type { ArtPose } from './poses'
import { BOX, CX, drawFigure, baseFigure } from './rig'
import { Defs, circle, g, rect, svgDocument, lighten, translate } from './svg'

const HERE = dirname(fileURLToPath(import.meta.url))
export const REPO_ROOT = resolve(HERE, '..', '..')

export const STILL_PX = 336
export const SHEET_PX = 672
export const AVATAR_PX = 256
/** Per-file and total limits of what the program embeds. */
export const MAX_FILE_BYTES = 96 * 1024
export const MAX_TOTAL_BYTES = 3 * 1024 * 1024

const STILL_QUALITY = 86
const SHEET_QUALITY = 80
const AVATAR_QUALITY = 88
// Fewer alpha levels in the sheets: edges look the same, and a skin's sheets decode about a
// third faster, which is most of the time a skin takes to load.
const SHEET_ALPHA_QUALITY = 50

export interface BuiltFile {
  /** Path below the served root: "skins/shiba/idle.webp", "avatars/avatar_shiba.webp". */
  served: string
  /** Path below the skins folder of the checkout. */
  local: string
  width: number
  height: number
  bytes: number
  sha256: string
}

export interface BuildResult {
  files: BuiltFile[]
  cached: boolean
  seconds: number
  contactSheet: string
}

interface Job {
  served: string
  local: string
  width: number
  height: number
  kind: 'webp' | 'json'
  quality?: number
  alphaQuality?: number
  svg?: () => string
  json?: () => string
}

// --- drawings -------------------------------------------------------------------------------

export function stillSvg(p: Persona, pose: ArtPose, frame = 0, px = STILL_PX): string {
  const d = new Defs()
  return svgDocument(px, px, `0 0 ${BOX} ${BOX}`, d, drawFigure(p, figureFor(p, pose, frame), d))
}

export function sheetSvg(p: Persona, pose: ArtPose): string {
  const d = new Defs()
  const cells: string[] = []
  for (let i = 0; i < 4; i++) {
    const x = (i % 2) * BOX
    const y = Math.floor(i / 2) * BOX
    cells.push(g({ transform: translate(x, y) }, drawFigure(p, figureFor(p, pose, i), d)))
  }
  return svgDocument(SHEET_PX, SHEET_PX, `0 0 ${BOX * 2} ${BOX * 2}`, d, cells.join(''))
}

export function avatarSvg(p: Persona): string {
  const d = new Defs()
  const f = baseFigure()
  f.eyes = 'open'
  f.mouth = p.id === 'maid' ? 'pout' : 'smile'
  f.blush = 0.9
  f.left = { x: 63, y: 124 }
  f.right = { x: 105, y: 124 }
  const x0 = 22
  const y0 = 6
  const size = 124
  const clip = d.clip(`avatar-${p.id}`, circle(x0 + size / 2, y0 + size / 2, size / 2 - 1, {}))
  const bg = d.radial([
    [0, lighten(p.palette.accent, 0.85)],
    [1, lighten(p.palette.accent, 0.45)],
  ])
  return svgDocument(
    AVATAR_PX,
    AVATAR_PX,
    `${x0} ${y0} ${size} ${size}`,
    d,
    g({ 'clip-path': clip }, rect(x0, y0, size, size, 0, { fill: bg }), g({ transform: translate(0, 8) }, drawFigure(p, f, d))),
  )
}

/** Every skin in rows: the eight stills, then the four frames of each sheet. */
export function contactSheetSvg(entries: readonly SkinCatalogEntry[]): string {
  const d = new Defs()
  const cell = BOX
  const rows: string[] = []
  let y = 0
  for (const e of entries) {
    const p = personaById(e.id)
    const band = (items: [ArtPose, number][], scale: number) => {
      const out: string[] = []
      items.forEach(([pose, frame], i) => {
        const x = i * cell * scale
        out.push(g({ transform: `${translate(x, y)} scale(${scale})` }, rect(2, 2, cell - 4, cell - 4, 10, { fill: lighten(p.palette.accent, i % 2 ? 0.9 : 0.84) }), drawFigure(p, figureFor(p, pose, frame), d)))
      })
      y += cell * scale
      return out.join('')
    }
    rows.push(band(e.poses.map((pose) => [pose.id, 0] as [ArtPose, number]), 1))
    const frames: [ArtPose, number][] = []
    for (const pose of [...e.poses.filter((x) => x.anim).map((x) => x.id as ArtPose), 'walk' as ArtPose]) for (let i = 0; i < 4; i++) frames.push([pose, i])
    const perRow = 16
    for (let i = 0; i < frames.length; i += perRow) rows.push(band(frames.slice(i, i + perRow), 0.5))
  }
  const width = cell * 8
  return svgDocument(width, y, `0 0 ${width} ${y}`, d, rect(0, 0, width, y, 0, { fill: '#ffffff' }) + rows.join(''))
}

/** One skin's eight stills, large, to look at while drawing. */
export function boardSvg(id: string, frame = 0, poses?: ArtPose[]): string {
  const d = new Defs()
  const p = personaById(id)
  const list = poses ?? (['idle', 'working', 'lunch', 'off', 'overtime', 'restday', 'poke', 'talk'] as ArtPose[])
  const cells = list.map((pose, i) =>
    g({ transform: translate((i % 4) * BOX, Math.floor(i / 4) * BOX) }, rect(1, 1, BOX - 2, BOX - 2, 8, { fill: '#f4efe8' }), drawFigure(p, figureFor(p, pose, frame), d)),
  )
  const rows = Math.ceil(list.length / 4)
  return svgDocument(BOX * 4 * 2, BOX * rows * 2, `0 0 ${BOX * 4} ${BOX * rows}`, d, cells.join(''))
}

// --- the job list ---------------------------------------------------------------------------

function jobs(): Job[] {
  const list: Job[] = []
  for (const e of SkinCatalog) {
    const p = personaById(e.id)
    list.push({ served: `skins/${e.id}/skin.json`, local: `${e.id}/skin.json`, width: 0, height: 0, kind: 'json', json: () => JSON.stringify(builtinManifest(e), null, 2) + '\n' })
    for (const pose of e.poses) {
      list.push({ served: `skins/${e.id}/${pose.file}`, local: `${e.id}/${pose.file}`, width: STILL_PX, height: STILL_PX, kind: 'webp', quality: STILL_QUALITY, svg: () => stillSvg(p, pose.id) })
      if (pose.anim) {
        list.push({ served: `skins/${e.id}/${pose.anim.sheet}`, local: `${e.id}/${pose.anim.sheet}`, width: SHEET_PX, height: SHEET_PX, kind: 'webp', quality: SHEET_QUALITY, alphaQuality: SHEET_ALPHA_QUALITY, svg: () => sheetSvg(p, pose.id) })
      }
    }
    list.push({ served: `skins/${e.id}/${e.walkAnim.sheet}`, local: `${e.id}/${e.walkAnim.sheet}`, width: SHEET_PX, height: SHEET_PX, kind: 'webp', quality: SHEET_QUALITY, alphaQuality: SHEET_ALPHA_QUALITY, svg: () => sheetSvg(p, 'walk') })
    list.push({ served: `avatars/avatar_${e.id}.webp`, local: `avatars/avatar_${e.id}.webp`, width: AVATAR_PX, height: AVATAR_PX, kind: 'webp', quality: AVATAR_QUALITY, svg: () => avatarSvg(p) })
  }
  return list
}

// --- running the tools ----------------------------------------------------------------------

function run(cmd: string, args: string[], input: Buffer): Promise<Buffer> {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(cmd, args, { stdio: ['pipe', 'pipe', 'pipe'] })
    const out: Buffer[] = []
    const err: Buffer[] = []
    child.stdout.on('data', (b: Buffer) => out.push(b))
    child.stderr.on('data', (b: Buffer) => err.push(b))
    child.on('error', (e) => reject(new Error(`${cmd}: ${e.message} (scripts/install-deps.sh installs it)`)))
    child.on('close', (code) => {
      if (code === 0) resolvePromise(Buffer.concat(out))
      else reject(new Error(`${cmd} failed (${code}): ${Buffer.concat(err).toString().trim()}`))
    })
    child.stdin.on('error', () => undefined)
    child.stdin.end(input)
  })
}

export function svgToPng(svg: string): Promise<Buffer> {
  return run('rsvg-convert', ['--format', 'png'], Buffer.from(svg))
}

export async function svgToWebp(svg: string, quality: number, alphaQuality = 100): Promise<Buffer> {
  const png = await svgToPng(svg)
  // No -mt: one thread keeps the encoder's choices, and so the bytes, the same every run.
  return run('cwebp', ['-quiet', '-q', String(quality), '-alpha_q', String(alphaQuality), '-alpha_filter', 'best', '-m', '4', '-sharp_yuv', '-metadata', 'none', '-o', '-', '--', '-'], png)
}

async function pool<T>(items: T[], width: number, work: (item: T) => Promise<void>): Promise<void> {
  let next = 0
  const lanes = Array.from({ length: Math.max(1, width) }, async () => {
    while (next < items.length) {
      const i = next++
      await work(items[i])
    }
  })
  await Promise.all(lanes)
}

// A tool is identified by its program file's size and time: asking it for its version costs
// a process start on every build, which would be most of an unchanged build's time.
function toolStamp(cmd: string): string {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    if (!dir) continue
    try {
      const st = statSync(join(dir, cmd))
      if (st.isFile()) return `${cmd} ${join(dir, cmd)} ${st.size} ${st.mtimeMs}`
    } catch {
      // not in this folder
    }
  }
  return `${cmd} missing`
}

function sha256(data: string | Buffer): string {
  return createHash('sha256').update(data).digest('hex')
}

/** Everything the pictures depend on: the generator's sources, the catalogue, the tools. */
export function inputHash(root = REPO_ROOT): string {
  const h = createHash('sha256')
  const sources = [
    ...readdirSync(join(root, 'skins', 'art')).filter((f) => f.endsWith('.ts')).sort().map((f) => join(root, 'skins', 'art', f)),
    join(root, 'pages', 'src', 'pet', 'skins', 'catalog.ts'),
    join(root, 'pages', 'src', 'pet', 'skins', 'types.ts'),
  ]
  for (const file of sources) h.update(relative(root, file)).update('\0').update(readFileSync(file)).update('\0')
  h.update(toolStamp('rsvg-convert')).update(toolStamp('cwebp'))
  return h.digest('hex')
}

interface Stamp {
  input: string
  files: BuiltFile[]
}

function readStamp(path: string): Stamp | null {
  try {
    const s = JSON.parse(readFileSync(path, 'utf8')) as Stamp
    return s && typeof s.input === 'string' && Array.isArray(s.files) ? s : null
  } catch {
    return null
  }
}

function outputsIntact(dir: string, files: BuiltFile[]): boolean {
  return files.every((f) => {
    const p = join(dir, f.local)
    return existsSync(p) && sha256(readFileSync(p)) === f.sha256
  })
}

export interface BuildOptions {
  /** Folder that receives skins (<id>/..., avatars/...); the checkout's skins/ by default. */
  outDir?: string
  /** Redraw even when the stamp says nothing changed. */
  force?: boolean
  /** Draw only these skins (for checks that redraw a part); no stamp, no contact sheet. */
  only?: string[]
  parallel?: number
  log?: (line: string) => void
}

/** Writes a file only when its bytes differ, so an unchanged picture keeps its time stamp. */
function writeIfChanged(path: string, data: Buffer | string): void {
  const bytes = typeof data === 'string' ? Buffer.from(data) : data
  if (existsSync(path) && readFileSync(path).equals(bytes)) return
  mkdirSync(dirname(path), { recursive: true })
  const tmp = `${path}.tmp-${process.pid}`
  writeFileSync(tmp, bytes)
  renameSync(tmp, path)
}

export async function buildSkins(options: BuildOptions = {}): Promise<BuildResult> {
  const started = performance.now()
  const outDir = options.outDir ?? join(REPO_ROOT, 'skins')
  const stampPath = join(outDir, '.build-stamp.json')
  const contactSheet = join(outDir, 'preview', 'contact-sheet.png')
  const input = inputHash()
  const partial = options.only !== undefined
  if (!options.force && !partial) {
    const stamp = readStamp(stampPath)
    if (stamp && stamp.input === input && outputsIntact(outDir, stamp.files) && existsSync(contactSheet)) {
      return { files: stamp.files, cached: true, seconds: (performance.now() - started) / 1000, contactSheet }
    }
  }
  const all = jobs().filter((j) => !partial || options.only!.some((id) => j.local.startsWith(`${id}/`) || j.local === `avatars/avatar_${id}.webp`))
  const files = new Map<string, BuiltFile>()
  const width = options.parallel ?? Math.max(1, Math.min(4, availableParallelism()))
  // The contact sheet is the longest single drawing: it goes first, beside the others.
  const sheet: Job = { served: '', local: '', width: 0, height: 0, kind: 'webp' }
  await pool(partial ? all : [sheet, ...all], width, async (job) => {
    if (job === sheet) {
      writeIfChanged(contactSheet, await svgToPng(contactSheetSvg(SkinCatalog)))
      return
    }
    const data = job.kind === 'json' ? Buffer.from(job.json!()) : await svgToWebp(job.svg!(), job.quality!, job.alphaQuality)
    writeIfChanged(join(outDir, job.local), data)
    files.set(job.local, { served: job.served, local: job.local, width: job.width, height: job.height, bytes: data.length, sha256: sha256(data) })
  })
  const ordered = all.map((j) => files.get(j.local)!)
  if (!partial) {
    // Only files of this build stay: a renamed pose leaves nothing stale to embed.
    const keep = new Set(ordered.map((f) => f.local))
    for (const id of [...SkinCatalog.map((e) => e.id), 'avatars']) {
      const dir = join(outDir, id)
      if (!existsSync(dir)) continue
      const walk = (d: string) => {
        for (const name of readdirSync(d, { withFileTypes: true })) {
          const full = join(d, name.name)
          if (name.isDirectory()) walk(full)
          else if (!keep.has(relative(outDir, full))) rmSync(full)
        }
      }
      walk(dir)
    }
    writeIfChanged(stampPath, JSON.stringify({ input, files: ordered }, null, 1) + '\n')
  }
  const seconds = (performance.now() - started) / 1000
  options.log?.(`skins: drew ${ordered.length} files in ${seconds.toFixed(1)} s`)
  return { files: ordered, cached: false, seconds, contactSheet }
}

export { PERSONAS, CX }
