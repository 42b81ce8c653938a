import { describe, expect, it } from 'vitest'
import { POSE_NAMES, resolvePose, skinDisplayName } from '../../../src/pet/skins'
import type { CustomSkinPackage, PoseName } from '../../../src/pet/skins'

const addr = (file: string) => `ruvo://app/custom-skins/x/${encodeURIComponent(file)}`

/** A package the way the store lists it: assets keyed by the manifest's own `file` texts. */
function pkg(id: string, states: unknown, files: string[], extra: Record<string, unknown> = {}): CustomSkinPackage {
  return { id, manifest: { id, states, ...extra }, assets: Object.fromEntries(files.map((f) => [f, addr(f)])) }
}

const realPackage = pkg(
  'office_fox',
  { idle: { file: 'art/Idle A.png' }, working: { file: 'Pics/Working.WEBP' }, lunch: { file: 'art/Idle A.png' } },
  ['art/Idle A.png', 'Pics/Working.WEBP'],
  { name: '办公室狐狸' },
)

describe('resolvePose', () => {
  it.each<[string, unknown, PoseName, CustomSkinPackage[], Partial<{ picture: string; sheet: string | null; walk: string | null; skinId: string; custom: boolean }>]>([
    ['built-in pose with a sheet', 'shiba', 'working', [], { picture: '/skins/shiba/working.webp', sheet: '/skins/shiba/anim/working_sheet.webp', walk: '/skins/shiba/anim/walk_sheet.webp', skinId: 'shiba', custom: false }],
    ['built-in pose without a sheet', 'butler', 'overtime', [], { picture: '/skins/butler/overtime.webp', sheet: null, walk: '/skins/butler/anim/walk_sheet.webp', skinId: 'butler' }],
    ['unknown id, no package', 'nobody', 'idle', [], { picture: '/skins/shiba/idle.webp', sheet: '/skins/shiba/anim/idle_sheet.webp', walk: '/skins/shiba/anim/walk_sheet.webp', skinId: 'shiba' }],
    ['not a text id', null, 'talk', [], { picture: '/skins/shiba/talk.webp', sheet: '/skins/shiba/anim/talk_sheet.webp', skinId: 'shiba' }],
    ['manifest name with a blank', 'office_fox', 'idle', [realPackage], { picture: addr('art/Idle A.png'), sheet: null, walk: null, skinId: 'office_fox', custom: true }],
    ['manifest name in capitals', 'office_fox', 'working', [realPackage], { picture: addr('Pics/Working.WEBP') }],
    ['pose without a file falls to the idle file', 'office_fox', 'restday', [realPackage], { picture: addr('art/Idle A.png') }],
    ['fixed name beats the idle file', 'p', 'off', [pkg('p', { idle: { file: 'a.png' } }, ['a.png', 'off.png'])], { picture: addr('off.png') }],
    ['.webp before .png', 'p', 'off', [pkg('p', {}, ['off.png', 'off.webp'])], { picture: addr('off.webp') }],
    ['only idle.png shows in every pose', 'p', 'poke', [pkg('p', {}, ['idle.png'])], { picture: addr('idle.png'), sheet: null }],
    ['custom "maid" over the built-in', 'maid', 'working', [pkg('maid', { working: { file: 'w.png' } }, ['w.png'])], { picture: addr('w.png'), sheet: null, walk: null, skinId: 'maid', custom: true }],
    ['states an array', 'p', 'working', [pkg('p', [{ file: 'x.png' }], ['x.png', 'working.png'])], { picture: addr('working.png') }],
    ['file not text', 'p', 'working', [pkg('p', { working: { file: 7 } }, ['idle.webp'])], { picture: addr('idle.webp') }],
    ['nothing resolvable', 'p', 'lunch', [pkg('p', { lunch: { file: 'gone.png' } }, [])], { picture: '/skins/shiba/lunch.webp', sheet: null, walk: null, skinId: 'p', custom: true }],
    ['id "constructor"', 'constructor', 'idle', [pkg('constructor', { idle: { file: 'c.png' } }, ['c.png'])], { picture: addr('c.png'), skinId: 'constructor' }],
    ['id "__proto__"', '__proto__', 'idle', [pkg('__proto__', { idle: { file: 'p.png' } }, ['p.png'])], { picture: addr('p.png'), skinId: '__proto__' }],
    ['"constructor" without a package', 'constructor', 'idle', [], { picture: '/skins/shiba/idle.webp', skinId: 'shiba' }],
  ])('%s', (_, id, pose, list, want) => {
    const r = resolvePose(id, pose, list)
    const got = { picture: r.picture, sheet: r.sheet?.url ?? null, walk: r.walkSheet?.url ?? null, skinId: r.skinId, custom: r.custom }
    expect(got).toMatchObject(want)
  })

  it('keeps the whole chain for pictures that fail, ending at the shiba still', () => {
    const p = pkg('p', { idle: { file: 'art/idle.PNG' }, working: { file: 'w.gif' } }, ['art/idle.PNG', 'w.gif', 'working.webp', 'idle.png', 'idle.webp'])
    expect(resolvePose('p', 'working', [p]).pictures.map((c) => c.file)).toEqual([
      'w.gif', 'working.webp', 'art/idle.PNG', 'idle.webp', 'idle.png', '/skins/shiba/working.webp',
    ])
    expect(resolvePose('shiba', 'idle', []).pictures.map((c) => c.url)).toEqual(['/skins/shiba/idle.webp'])
  })

  it('takes an asset map with a "__proto__" file as an ordinary key', () => {
    const assets = JSON.parse('{"__proto__": "ruvo://app/p", "idle.png": "ruvo://app/i"}')
    const p: CustomSkinPackage = { id: 'q', manifest: JSON.parse('{"states": {"idle": {"file": "__proto__"}}}'), assets }
    expect(resolvePose('q', 'idle', [p]).picture).toBe('ruvo://app/p')
  })

  it('changes its key exactly with skin, pose, picture or sheets', () => {
    const keys = new Set<string>()
    for (const id of ['shiba', 'cat', 'butler']) for (const pose of POSE_NAMES) keys.add(resolvePose(id, pose).key)
    expect(keys.size).toBe(24)
    expect(resolvePose('butler', 'talk').key).toBe(resolvePose('butler', 'talk', []).key)
    const a = resolvePose('p', 'idle', [pkg('p', {}, ['idle.png'])])
    const b = resolvePose('p', 'idle', [pkg('p', {}, ['idle.webp'])])
    expect(a.key).not.toBe(b.key)
  })

  it('skips packages that are not records', () => {
    const list = [null, 'x', { id: 'p' }] as unknown as CustomSkinPackage[]
    expect(resolvePose('p', 'idle', list)).toMatchObject({ picture: '/skins/shiba/idle.webp', custom: false })
  })
})

describe('skinDisplayName', () => {
  it.each<[unknown, CustomSkinPackage[], string]>([
    ['maid', [], '赤橙逻辑大小姐'],
    ['nobody', [], '元气柴犬'],
    ['office_fox', [realPackage], '办公室狐狸'],
    ['maid', [pkg('maid', {}, [], { name: '<b>女仆</b>' })], '<b>女仆</b>'],
    ['p', [pkg('p', {}, [], { name: 12 })], 'p'],
    ['p', [pkg('p', {}, [], { name: '   ' })], 'p'],
    ['__proto__', [pkg('__proto__', {}, [])], '__proto__'],
  ])('%s', (id, list, want) => {
    expect(skinDisplayName(id, list)).toBe(want)
  })
})
