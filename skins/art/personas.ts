// The six characters, drawn from their catalogue names, tags and accent colours.

export type HairStyle = 'dog' | 'whale' | 'longBow' | 'buns' | 'neat' | 'twintails'
export type HeldItem =
  | 'bowl'
  | 'chopsticks'
  | 'meat'
  | 'teacup'
  | 'saucer'
  | 'boba'
  | 'bun'
  | 'coffee'
  | 'sandwich'
  | 'juice'
  | 'onigiri'
  | 'book'
  | 'star'
  | 'pillow'

export interface Palette {
  accent: string
  skin: string
  skinShade: string
  hair: string
  hairLight: string
  hairDark: string
  eye: string
  outfit: string
  outfitDark: string
  shirt: string
  trim: string
  legs: string
  shoe: string
  line: string
  blush: string
  /** Colours thrown as confetti and used for small sparkles. */
  confetti: string[]
}

export interface Persona {
  id: string
  species: 'dog' | 'human'
  hair: HairStyle
  palette: Palette
  /** Long sleeves colour the forearm like the outfit; gloves colour the hands. */
  longSleeves: boolean
  gloves?: string
  glasses?: boolean
  headset?: boolean
  lunch: { mouthHand: HeldItem; otherHand: HeldItem }
  restHug: HeldItem
  offProp?: HeldItem
}

export const PERSONAS: Persona[] = [
  {
    id: 'shiba',
    species: 'dog',
    hair: 'dog',
    palette: {
      accent: '#f97316',
      skin: '#f7a24b',
      skinShade: '#e07b28',
      hair: '#f7a24b',
      hairLight: '#ffd09a',
      hairDark: '#c8601a',
      eye: '#3b2416',
      outfit: '#f7a24b',
      outfitDark: '#d9701f',
      shirt: '#fff4e2',
      trim: '#e23d3d',
      legs: '#f7a24b',
      shoe: '#fff4e2',
      line: '#7a3a12',
      blush: '#ff8a8a',
      confetti: ['#f97316', '#facc15', '#22c55e', '#3b82f6', '#ec4899'],
    },
    longSleeves: true,
    lunch: { mouthHand: 'meat', otherHand: 'bowl' },
    restHug: 'pillow',
  },
  {
    id: 'cat',
    species: 'human',
    hair: 'whale',
    palette: {
      accent: '#3b82f6',
      skin: '#ffe6d6',
      skinShade: '#f6c9b3',
      hair: '#27418f',
      hairLight: '#4f7bd8',
      hairDark: '#172a63',
      eye: '#2563eb',
      outfit: '#3b82f6',
      outfitDark: '#1d4ed8',
      shirt: '#eef6ff',
      trim: '#ffffff',
      legs: '#1e3a8a',
      shoe: '#f8fbff',
      line: '#1c2754',
      blush: '#ff9aa8',
      confetti: ['#3b82f6', '#60a5fa', '#bae6fd', '#facc15', '#ffffff'],
    },
    longSleeves: true,
    lunch: { mouthHand: 'chopsticks', otherHand: 'bowl' },
    restHug: 'pillow',
  },
  {
    id: 'maid',
    species: 'human',
    hair: 'longBow',
    palette: {
      accent: '#ea580c',
      skin: '#ffe8da',
      skinShade: '#f5c7ae',
      hair: '#d9541a',
      hairLight: '#fb8a4c',
      hairDark: '#9a3210',
      eye: '#b45309',
      outfit: '#8a2d12',
      outfitDark: '#5e1d0b',
      shirt: '#fffaf5',
      trim: '#b91c1c',
      legs: '#3b2a2a',
      shoe: '#5b2a16',
      line: '#5a230c',
      blush: '#ff9a8a',
      confetti: ['#ea580c', '#fdba74', '#facc15', '#fb7185', '#ffffff'],
    },
    longSleeves: false,
    glasses: true,
    lunch: { mouthHand: 'teacup', otherHand: 'saucer' },
    restHug: 'book',
  },
  {
    id: 'catgirl',
    species: 'human',
    hair: 'buns',
    palette: {
      accent: '#38bdf8',
      skin: '#ffe9dc',
      skinShade: '#f8c9b2',
      hair: '#6b4430',
      hairLight: '#a06d4f',
      hairDark: '#43281b',
      eye: '#0284c7',
      outfit: '#38bdf8',
      outfitDark: '#0284c7',
      shirt: '#ffffff',
      trim: '#facc15',
      legs: '#ffffff',
      shoe: '#f472b6',
      line: '#3b2418',
      blush: '#ff8fa3',
      confetti: ['#38bdf8', '#f472b6', '#facc15', '#a7f3d0', '#ffffff'],
    },
    longSleeves: false,
    lunch: { mouthHand: 'boba', otherHand: 'bun' },
    restHug: 'pillow',
  },
  {
    id: 'butler',
    species: 'human',
    hair: 'neat',
    palette: {
      accent: '#10b981',
      skin: '#fde3d3',
      skinShade: '#efc3ab',
      hair: '#0f6b52',
      hairLight: '#2fcf9c',
      hairDark: '#073d2f',
      eye: '#059669',
      outfit: '#1f2a37',
      outfitDark: '#111827',
      shirt: '#f4fbf8',
      trim: '#10b981',
      legs: '#1f2a37',
      shoe: '#111827',
      line: '#0b2a22',
      blush: '#f7a1a1',
      confetti: ['#10b981', '#6ee7b7', '#a7f3d0', '#facc15', '#ffffff'],
    },
    longSleeves: true,
    gloves: '#ffffff',
    headset: true,
    lunch: { mouthHand: 'coffee', otherHand: 'sandwich' },
    restHug: 'pillow',
  },
  {
    id: 'anime_girl',
    species: 'human',
    hair: 'twintails',
    palette: {
      accent: '#8b5cf6',
      skin: '#ffe8de',
      skinShade: '#f6c6b5',
      hair: '#9468ee',
      hairLight: '#d2c1ff',
      hairDark: '#5a35b8',
      eye: '#7c3aed',
      outfit: '#8b5cf6',
      outfitDark: '#6d28d9',
      shirt: '#ffffff',
      trim: '#facc15',
      legs: '#ffffff',
      shoe: '#6d28d9',
      line: '#35205f',
      blush: '#ff9ab8',
      confetti: ['#8b5cf6', '#facc15', '#f0abfc', '#c4b5fd', '#ffffff'],
    },
    longSleeves: false,
    lunch: { mouthHand: 'juice', otherHand: 'onigiri' },
    restHug: 'pillow',
    offProp: 'star',
  },
]

export function personaById(id: string): Persona {
  const p = PERSONAS.find((x) => x.id === id)
  if (!p) throw new Error(`no persona ${id}`)
  return p
}
