// Figures of the built-in skins: bytes per skin and in all, the generator's time cold and
// unchanged, and fetching and decoding one skin's pictures inside the program.
// Run from the checkout root after a build: npx vite-node bench/skins-assets/run.ts [runs]
// (SETTLE_MS: how long to wait after start before measuring, 20 s by default)
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { MAX_FILE_BYTES, MAX_TOTAL_BYTES, buildSkins } from '../../skins/art/build'
import { SkinCatalog } from '../../pages/src/pet/skins/catalog'
import { App } from '../../e2e/harness'

const runs = Number(process.argv[2] ?? 15)
const kib = (n: number) => `${(n / 1024).toFixed(1)} KiB`

const current = await buildSkins()
let total = 0
for (const e of SkinCatalog) {
  const files = current.files.filter((f) => f.local.startsWith(`${e.id}/`) || f.local === `avatars/avatar_${e.id}.webp`)
  const bytes = files.reduce((s, f) => s + f.bytes, 0)
  const largest = files.reduce((a, f) => (f.bytes > a.bytes ? f : a))
  total += bytes
  console.log(`${e.id.padEnd(11)} ${String(files.length).padStart(2)} files ${kib(bytes).padStart(10)}; largest ${largest.local} ${kib(largest.bytes)}`)
}
const largest = Math.max(...current.files.map((f) => f.bytes))
console.log(`total ${kib(total)} (limit ${kib(MAX_TOTAL_BYTES)}); largest file ${kib(largest)} (limit ${kib(MAX_FILE_BYTES)})`)

const dir = mkdtempSync(join(tmpdir(), 'skins-bench-'))
try {
  const cold = await buildSkins({ outDir: dir, force: true })
  console.log(`generator cold: ${cold.seconds.toFixed(1)} s for ${cold.files.length} files (goal ≤ 30 s on 2 cores)`)
} finally {
  rmSync(dir, { recursive: true, force: true })
}
const unchanged: number[] = []
for (let i = 0; i < 5; i++) unchanged.push((await buildSkins()).seconds * 1000)
unchanged.sort((a, b) => a - b)
console.log(`generator unchanged: median ${unchanged[2].toFixed(0)} ms (goal ≈ 0)`)

const app = await App.start()
try {
  // Let the start-up sequence finish: its animations share the page process with the measuring page.
  await new Promise((r) => setTimeout(r, Number(process.env.SETTLE_MS ?? 20_000)))
  const measure = async (urls: string[]) => {
    const times = await app.evaluate<number[]>(
      'pet',
      `(async (urls) => { const out = [];
         for (let r = 0; r < ${runs}; r++) { const t = performance.now();
           // XHR, as the pages load pictures: the engine's fetch() does not reach the app's scheme.
           await Promise.all(urls.map(async (u) => {
             const bytes = await new Promise((res, rej) => { const x = new XMLHttpRequest(); x.open('GET', u + '?r=' + r);
               x.responseType = 'arraybuffer'; x.onload = () => res(x.response); x.onerror = rej; x.send() });
             const bmp = await createImageBitmap(new Blob([bytes])); bmp.close() }));
           out.push(performance.now() - t) }
         return out })(${JSON.stringify(urls)})`,
    )
    times.sort((a, b) => a - b)
    return `median ${times[times.length >> 1].toFixed(1)} ms, max ${times[times.length - 1].toFixed(1)} ms`
  }
  for (const e of SkinCatalog) {
    const stills = e.poses.map((p) => `/skins/${e.id}/${p.file}`)
    const sheets = [...e.poses.filter((p) => p.anim).map((p) => `/skins/${e.id}/${p.anim!.sheet}`), `/skins/${e.id}/${e.walkAnim.sheet}`]
    const avatar = `/avatars/avatar_${e.id}.webp`
    const working = [`/skins/${e.id}/working.webp`, ...sheets.filter((s) => s.includes('/working_sheet') || s.includes('/walk_sheet'))]
    console.log(`${e.id}: all ${stills.length + sheets.length + 1} pictures ${await measure([...stills, ...sheets, avatar])} (goal median < 150 ms); ` +
      `8 stills + avatar ${await measure([...stills, avatar])}; one pose (still, its sheet, walk sheet) ${await measure(working)}; over ${runs} runs`)
  }
} finally {
  await app.stop()
}
