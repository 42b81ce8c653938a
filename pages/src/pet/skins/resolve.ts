import { isBuiltinSkinId, skinById, catalogPose, SkinCatalog } from './catalog'
import { normalizeSheet } from './sheet'
import type { PlayableSheet } from './sheet'
import type { CustomSkinPackage, PoseName, SkinParticleSet } from './types'

/** Where built-in skins are served from, inside the app's own origin. */
export const SKINS_BASE = '/skins/'
export const AVATARS_BASE = '/avatars/'
export const FALLBACK_SKIN_ID = SkinCatalog[0].id

export interface PictureChoice {
  /** The manifest's own `file` text for a custom picture, the served path for a built-in one. */
  file: string
  url: string
  builtin: boolean
}

export interface ResolvedSheet extends PlayableSheet {
  url: string
}

export interface ResolvedPose {
  /** The skin the picture belongs to: the custom id when a custom package answered. */
  skinId: string
  pose: PoseName
  custom: boolean
  /** The picture to draw: the first of `pictures`. */
  picture: string
  /** The fallback chain, tried in order when a picture fails to load or is refused. */
  pictures: PictureChoice[]
  sheet: ResolvedSheet | null
  walkSheet: ResolvedSheet | null
  /** Changes exactly when the skin, pose, picture or one of the sheets changes. */
  key: string
}

export function builtinStillUrl(skinId: string, pose: PoseName): string {
  return `${SKINS_BASE}${skinById(skinId).id}/${catalogPose(skinById(skinId), pose).file}`
}

export function avatarUrl(skinId: string): string {
  return `${AVATARS_BASE}avatar_${skinById(skinId).id}.webp`
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v)
}

function own(o: Record<string, unknown>, key: string): unknown {
  return Object.prototype.hasOwnProperty.call(o, key) ? o[key] : undefined
}

// Packages come fresh from each listing and are read every 250 ms: the asset map is built once
// per package object. A Map, so that file names such as "__proto__" are ordinary keys.
const assetMaps = new WeakMap<object, ReadonlyMap<string, string> | null>()

/** The package's pictures by manifest `file` text, or null when it has no asset map. */
export function customAssets(pkg: CustomSkinPackage): ReadonlyMap<string, string> | null {
  const cached = assetMaps.get(pkg)
  if (cached !== undefined) return cached
  let map: Map<string, string> | null = null
  if (isRecord(pkg.assets)) {
    map = new Map()
    for (const [file, url] of Object.entries(pkg.assets)) if (typeof url === 'string' && url !== '') map.set(file, url)
  }
  assetMaps.set(pkg, map)
  return map
}

/** The manifest's `states` when it is an object; anything else (absent, an array, text) is none. */
export function customStates(pkg: CustomSkinPackage): Record<string, unknown> | null {
  if (!isRecord(pkg.manifest)) return null
  const states = own(pkg.manifest, 'states')
  return isRecord(states) ? states : null
}

/** The `file` text a custom manifest gives a pose, when it is text. */
export function customStateFile(pkg: CustomSkinPackage, pose: string): string | null {
  const states = customStates(pkg)
  const state = states ? own(states, pose) : undefined
  const file = isRecord(state) ? own(state, 'file') : undefined
  return typeof file === 'string' ? file : null
}

export function findCustomSkin(customSkins: readonly CustomSkinPackage[] | null | undefined, id: string): CustomSkinPackage | null {
  if (!Array.isArray(customSkins)) return null
  return customSkins.find((p) => isRecord(p) && p.id === id) ?? null
}

/**
 * The pictures a custom skin offers for a pose, best first: the pose's own `file`, the usual
 * names of the pose, then the same for idle. Only files the store actually holds count.
 */
export function customPictureChain(pkg: CustomSkinPackage, pose: PoseName): PictureChoice[] {
  const assets = customAssets(pkg)
  if (!assets) return []
  const names = [
    customStateFile(pkg, pose),
    `${pose}.webp`,
    `${pose}.png`,
    customStateFile(pkg, 'idle'),
    'idle.webp',
    'idle.png',
  ]
  const chain: PictureChoice[] = []
  const seen = new Set<string>()
  for (const file of names) {
    if (file === null || seen.has(file)) continue
    seen.add(file)
    const url = assets.get(file)
    if (url !== undefined) chain.push({ file, url, builtin: false })
  }
  return chain
}

function builtinSheet(base: string, raw: unknown): ResolvedSheet | null {
  const sheet = normalizeSheet(raw)
  return sheet ? { ...sheet, url: `${SKINS_BASE}${base}/${sheet.sheet}` } : null
}

function builtinChoice(skinId: string, pose: PoseName): PictureChoice {
  const url = builtinStillUrl(skinId, pose)
  return { file: url, url, builtin: true }
}

function finish(r: Omit<ResolvedPose, 'picture' | 'key'>): ResolvedPose {
  const picture = r.pictures[0].url
  const key = [r.skinId, r.pose, picture, r.sheet?.url ?? '', r.walkSheet?.url ?? ''].join('\n')
  return { ...r, picture, key }
}

/**
 * The files for one pose of skin `skinId`. A custom package with that id wins over a built-in
 * skin of the same id; custom skins are drawn from stills only, and when a package holds
 * nothing usable the "shiba" still of the pose is shown, without sheets.
 */
export function resolvePose(skinId: unknown, pose: PoseName, customSkins?: readonly CustomSkinPackage[] | null): ResolvedPose {
  const id = typeof skinId === 'string' ? skinId : ''
  const base = isBuiltinSkinId(id) ? id : FALLBACK_SKIN_ID
  const pkg = findCustomSkin(customSkins, id)
  if (pkg && customAssets(pkg)) {
    const pictures = [...customPictureChain(pkg, pose), builtinChoice(FALLBACK_SKIN_ID, pose)]
    return finish({ skinId: id, pose, custom: true, pictures, sheet: null, walkSheet: null })
  }
  const entry = skinById(base)
  return finish({
    skinId: base,
    pose,
    custom: false,
    pictures: [builtinChoice(base, pose)],
    sheet: builtinSheet(base, catalogPose(entry, pose).anim),
    walkSheet: builtinSheet(base, entry.walkAnim),
  })
}

/** The name to show for a skin: a custom manifest's `name` when it is text, else its id. */
export function skinDisplayName(skinId: unknown, customSkins?: readonly CustomSkinPackage[] | null): string {
  const id = typeof skinId === 'string' ? skinId : ''
  const pkg = findCustomSkin(customSkins, id)
  if (pkg) {
    const name = isRecord(pkg.manifest) ? own(pkg.manifest, 'name') : undefined
    return typeof name === 'string' && name.trim() !== '' ? name : id
  }
  return skinById(id).name
}

/** The particle glyphs of a skin id; any id without its own set uses the first skin's. */
export function particleSet(skinId: unknown): SkinParticleSet {
  return skinById(skinId).particles
}
