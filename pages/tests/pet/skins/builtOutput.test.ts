// The built-in skins as the build writes them: manifests, picture sizes, limits, and the same
// bytes on every run.
import { execFileSync } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { AVATAR_PX, MAX_FILE_BYTES, MAX_TOTAL_BYTES, REPO_ROOT, SHEET_PX, STILL_PX, buildSkins } from '../../../../skins/art/build'
import type { BuildResult } from '../../../../skins/art/build'
import { POSE_NAMES, SkinCatalog, builtinManifest, pictureSize } from '../../../src/pet/skins'

const SKINS = join(REPO_ROOT, 'skins')
let built: BuildResult

beforeAll(async () => {
  // Up to date after any build; draws everything on a fresh checkout.
  built = await buildSkins()
}, 600_000)

describe('built-in skin files', () => {
  it('writes every manifest from the catalogue, field by field', () => {
    for (const entry of SkinCatalog) {
      const manifest = JSON.parse(readFileSync(join(SKINS, entry.id, 'skin.json'), 'utf8'))
      expect(manifest).toEqual(builtinManifest(entry))
      expect(Object.keys(manifest)).toEqual(['id', 'name', 'author', 'version', 'type', 'size', 'walkAnim', 'states'])
      expect(manifest.author).toBe('砚川工伴')
      expect(manifest.size).toEqual({ width: 168, height: 168 })
      expect(Object.keys(manifest.states)).toEqual([...POSE_NAMES])
      for (const pose of POSE_NAMES) {
        const state = manifest.states[pose]
        expect(state.file).toBe(`${pose}.webp`)
        if (state.anim) expect(state.anim).toMatchObject({ sheet: `anim/${pose}_sheet.webp`, cols: 2, rows: 2, frames: 4 })
      }
    }
    expect(JSON.parse(readFileSync(join(SKINS, 'maid', 'skin.json'), 'utf8')).states.talk.anim).toBeUndefined()
    expect(JSON.parse(readFileSync(join(SKINS, 'cat', 'skin.json'), 'utf8')).states.talk.anim.fps).toBe(4.4)
  })

  it('lists every still, sheet, walk sheet and avatar the manifests name', () => {
    const want: string[] = []
    for (const e of SkinCatalog) {
      want.push(`skins/${e.id}/skin.json`)
      for (const p of e.poses) {
        want.push(`skins/${e.id}/${p.file}`)
        if (p.anim) want.push(`skins/${e.id}/${p.anim.sheet}`)
      }
      want.push(`skins/${e.id}/anim/walk_sheet.webp`, `avatars/avatar_${e.id}.webp`)
    }
    expect(built.files.map((f) => f.served).sort()).toEqual(want.sort())
    expect(want).toHaveLength(6 * 11 + 2 * 8 + 4 * 5)
  })

  it('makes each picture a WebP of its own size', () => {
    for (const f of built.files.filter((x) => x.served.endsWith('.webp'))) {
      const data = readFileSync(join(SKINS, f.local))
      expect(data.subarray(0, 4).toString('latin1') + data.subarray(8, 12).toString('latin1'), f.local).toBe('RIFFWEBP')
      const side = f.served.startsWith('avatars/') ? AVATAR_PX : f.served.includes('/anim/') ? SHEET_PX : STILL_PX
      expect(pictureSize(new Uint8Array(data)), f.local).toEqual({ width: side, height: side })
      // Transparent: the extended header carries the alpha flag.
      expect(data.subarray(12, 16).toString('latin1'), f.local).toBe('VP8X')
      expect(data[20] & 0x10, f.local).toBe(0x10)
    }
  })

  it('stays within 96 KiB a file and 3 MiB in all', () => {
    let total = 0
    for (const f of built.files) {
      const size = readFileSync(join(SKINS, f.local)).length
      expect(size, f.local).toBe(f.bytes)
      expect(size, f.local).toBeLessThanOrEqual(MAX_FILE_BYTES)
      total += size
    }
    expect(total).toBeLessThanOrEqual(MAX_TOTAL_BYTES)
  })

  it('keeps no drawn file in the repository, only the generator', () => {
    const tracked = execFileSync('git', ['ls-files', '--', 'skins'], { cwd: REPO_ROOT, encoding: 'utf8' }).split('\n').filter(Boolean)
    expect(tracked.length).toBeGreaterThan(0)
    for (const f of tracked) expect(f).toMatch(/^skins\/art\/[^/]+\.ts$/)
  })
})

describe('drawing again', () => {
  let dir = ''
  afterAll(() => {
    if (dir) rmSync(dir, { recursive: true, force: true })
  })

  it('gives the same bytes for the same skins', async () => {
    dir = mkdtempSync(join(tmpdir(), 'skins-again-'))
    const again = await buildSkins({ outDir: dir, only: ['shiba', 'maid'], force: true })
    expect(again.files.length).toBe(19 + 16)
    for (const f of again.files) {
      expect(readFileSync(join(dir, f.local)).equals(readFileSync(join(SKINS, f.local))), f.local).toBe(true)
    }
  }, 300_000)

  it('does next to nothing when nothing changed', async () => {
    const second = await buildSkins()
    expect(second.cached).toBe(true)
    expect(second.files).toEqual(built.files)
  }, 60_000)
})
