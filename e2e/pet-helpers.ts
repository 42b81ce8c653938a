// Screenshots of the pet under the test's X server: crops compared pixel by pixel.
import { execFileSync } from 'node:child_process'
import type { App } from './harness'

export interface Box {
  x: number
  y: number
  width: number
  height: number
}

export interface Crop extends Box {
  /** RGB bytes, row by row. */
  rgb: Buffer
}

/** The screen (root window) as a PNG file, cropped to the box as raw RGB. */
export function grab(app: App, box: Box, file: string): Crop {
  app.screenshot(file)
  const rgb = execFileSync('convert', [file, '-crop', `${box.width}x${box.height}+${box.x}+${box.y}`, '+repage', '-depth', '8', 'rgb:-'], {
    maxBuffer: 64 * 1024 * 1024,
  })
  return { ...box, rgb }
}

/** Share of pixels inside `area` (relative to the crop) that differ by more than `over` in a channel. */
export function differing(a: Crop, b: Crop, area: Box, over = 40): number {
  let changed = 0
  let total = 0
  for (let y = area.y; y < area.y + area.height; y++) {
    for (let x = area.x; x < area.x + area.width; x++) {
      const i = (y * a.width + x) * 3
      total++
      if (Math.abs(a.rgb[i] - b.rgb[i]) > over || Math.abs(a.rgb[i + 1] - b.rgb[i + 1]) > over || Math.abs(a.rgb[i + 2] - b.rgb[i + 2]) > over) changed++
    }
  }
  return total === 0 ? 0 : changed / total
}

/** The mean colour of an area of a crop. */
export function meanColour(c: Crop, area: Box): [number, number, number] {
  const sum = [0, 0, 0]
  let n = 0
  for (let y = area.y; y < area.y + area.height; y++) {
    for (let x = area.x; x < area.x + area.width; x++) {
      const i = (y * c.width + x) * 3
      sum[0] += c.rgb[i]
      sum[1] += c.rgb[i + 1]
      sum[2] += c.rgb[i + 2]
      n++
    }
  }
  return sum.map((s) => Math.round(s / Math.max(1, n))) as [number, number, number]
}

/** The body box of a 140 × 140 pet crop: middle 60 % wide, 15–92 % high. */
export function bodyBox(side: number): Box {
  return { x: Math.round(side * 0.2), y: Math.round(side * 0.15), width: Math.round(side * 0.6), height: Math.round(side * 0.77) }
}
