// What the software canvas charges for the rune ring's ways of drawing, measured in the
// awakening page of the real program: a ring image stamped straight, turned, turned without
// smoothing and at half scale, against the same ring stroked from paths. Milliseconds per draw
// on a 1080 × 700 canvas, flushed after each draw.
// Run from the checkout root: npx vite-node bench/awakening/canvas.ts
import { App } from '../../e2e/harness'

const script = String.raw`
(() => {
  const W = 1080, H = 700, R = 340, side = Math.ceil(R * 2 + 24), h = side / 2
  const ring = new OffscreenCanvas(side, side), d = ring.getContext('2d')
  d.strokeStyle = 'rgba(56,189,248,0.55)'; d.lineWidth = 1.2
  d.beginPath(); d.arc(h, h, R, 0, 7); d.stroke()
  for (let i = 0; i < 96; i++) { const a = i / 96 * 6.283; d.beginPath(); d.moveTo(h + Math.cos(a) * (R - 7), h + Math.sin(a) * (R - 7)); d.lineTo(h + Math.cos(a) * R, h + Math.sin(a) * R); d.stroke() }
  const c = document.createElement('canvas'); c.width = W; c.height = H
  const x = c.getContext('2d')
  const time = (name, f, n = 20) => { x.getImageData(0, 0, 1, 1); const t0 = performance.now(); for (let i = 0; i < n; i++) { f(i); x.getImageData(0, 0, 1, 1) } return name + ' ' + ((performance.now() - t0) / n).toFixed(2) + 'ms' }
  const rot = (a) => { x.save(); x.translate(W / 2, H / 2); x.rotate(a); x.drawImage(ring, -h, -h); x.restore() }
  const out = []
  out.push(time('clear', () => x.clearRect(0, 0, W, H)))
  out.push(time('blit unrotated', () => x.drawImage(ring, W / 2 - h, H / 2 - h)))
  out.push(time('rotated', (i) => rot(i * 0.01)))
  x.imageSmoothingEnabled = false
  out.push(time('rotated nearest', (i) => rot(i * 0.01)))
  x.imageSmoothingEnabled = true
  x.imageSmoothingQuality = 'low'
  out.push(time('rotated low', (i) => rot(i * 0.01)))
  out.push(time('stroke dial paths', (i) => { x.beginPath(); x.arc(W/2, H/2, R, 0, 7); x.stroke(); for (let k = 0; k < 96; k++) { const a = k / 96 * 6.283 + i * 0.01; x.beginPath(); x.moveTo(W/2 + Math.cos(a) * (R - 7), H/2 + Math.sin(a) * (R - 7)); x.lineTo(W/2 + Math.cos(a) * R, H/2 + Math.sin(a) * R); x.stroke() } }))
  out.push(time('stroke dial one path', (i) => { x.beginPath(); x.arc(W/2, H/2, R, 0, 7); for (let k = 0; k < 96; k++) { const a = k / 96 * 6.283 + i * 0.01; x.moveTo(W/2 + Math.cos(a) * (R - 7), H/2 + Math.sin(a) * (R - 7)); x.lineTo(W/2 + Math.cos(a) * R, H/2 + Math.sin(a) * R) } x.stroke() }))
  out.push(time('wedge lighter', (i) => { x.save(); x.globalCompositeOperation = 'lighter'; x.beginPath(); x.moveTo(W/2, H/2); x.arc(W/2, H/2, R, i*0.1, i*0.1 + 0.42); x.closePath(); x.fillStyle = 'rgba(56,189,248,0.12)'; x.fill(); x.restore() }))
  out.push(time('shock ring stroke', (i) => { x.lineWidth = 3; x.beginPath(); x.arc(W/2, H/2, 200 + i, 0, 7); x.stroke() }))
  const half = document.createElement('canvas'); half.width = W / 2; half.height = H / 2; const y = half.getContext('2d')
  out.push(time('rotated at half scale', (i) => { y.clearRect(0,0,W/2,H/2); y.save(); y.translate(W / 4, H / 4); y.scale(0.5,0.5); y.rotate(i*0.01); y.drawImage(ring, -h, -h); y.restore(); y.getImageData(0,0,1,1) }))
  return out.join('\n')
})()
`

const app = await App.start()
try {
  await app.evaluate('settings', 'window.__ruvoTest.host.window.hide()')
  // Let the run end and rest, so that only this measurement draws.
  await app.evaluate('awakening', 'window.__ruvoTest.awakening.seek(30)')
  await new Promise((r) => setTimeout(r, 3000))
  console.log(await app.evaluate('awakening', script))
} finally {
  await app.stop()
}
