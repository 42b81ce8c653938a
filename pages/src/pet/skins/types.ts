import type { WorkPhase } from '../../engine/workPhase'

/** The manifest's state keys, in the order the skin picker lists them. */
export const POSE_NAMES = ['idle', 'working', 'lunch', 'off', 'overtime', 'restday', 'poke', 'talk'] as const
export type PoseName = (typeof POSE_NAMES)[number]

/** Motion family label of a pose; informational, the renderer picks its motion from the pose. */
export type PoseEffect = 'breathe' | 'sleep' | 'bounce' | 'sway' | 'shake'

export interface SpriteSheet {
  /** Path relative to the skin folder, e.g. "anim/idle_sheet.webp". */
  sheet: string
  cols: number
  rows: number
  frames: number
  /** Frames per second, fractional allowed. */
  fps: number
}

export interface PoseEntry {
  file: string
  effect: PoseEffect
  anim?: SpriteSheet
}

/** skin.json of a built-in skin. Custom manifests are read through `unknown`, never trusted to match. */
export interface SkinManifest {
  id: string
  name: string
  author: string
  version: string
  type: 'image-pose'
  size: { width: number; height: number }
  walkAnim?: SpriteSheet
  states: Record<PoseName, PoseEntry>
}

export interface SkinPoseInfo {
  id: PoseName
  /** This skin's own title of the pose. */
  name: string
  file: string
  trigger: string
  anim?: SpriteSheet
}

export type ParticleKey = PoseName | 'combo'

export interface SkinParticleSet {
  /** Fill colour of the glyphs, the skin's accent. */
  accent: string
  glyphs: Record<ParticleKey, readonly string[]>
}

export type SkinLines = Record<WorkPhase, readonly string[]>

export interface SkinCatalogEntry {
  id: string
  name: string
  tagHot: string
  tagSub: string
  previewFile: string
  version: string
  accent: string
  desc: string
  pills: readonly [string, string, string]
  poseTableTitle: string
  poses: readonly SkinPoseInfo[]
  walkAnim: SpriteSheet
  lines: SkinLines
  particles: SkinParticleSet
}

/** A package from the host's skin store, as it arrives over the bridge (nothing in it is trusted). */
export interface CustomSkinPackage {
  id: string
  manifest: unknown
  /** Manifest `file` text → loadable picture address. */
  assets: unknown
}
