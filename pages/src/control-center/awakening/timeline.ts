// The awakening run as a pure function of its time t (seconds since the run started): which
// title characters are out, which caption, cards and blessing show, which bursts and shock
// rings are due. Nothing here reads a clock or touches the DOM.

export type Tone = 'gold' | 'cyan' | 'violet' | 'amber' | 'emerald' | 'supreme'

export const PRODUCT_NAME = '砚川工伴'
export const TITLE_LABEL = '叮！检测到宿主，激活砚川工伴'

export interface TitleChar {
  at: number
  char: string
  accent: 'gold' | 'cyan' | 'supreme'
}

const SUPREME_TIMES = [1.78, 1.94, 2.12, 2.3, 2.46, 2.64, 2.82]

export const TITLE: readonly TitleChar[] = [
  { at: 0.08, char: '叮', accent: 'gold' },
  { at: 0.2, char: '！', accent: 'gold' },
  ...(['检', '测', '到', '宿', '主', '，', '激', '活'] as const).map((char, i) => ({
    at: [0.44, 0.58, 0.72, 0.88, 1.04, 1.18, 1.42, 1.58][i],
    char,
    accent: 'cyan' as const,
  })),
  // The name takes as many of the seven beats as it has characters.
  ...[...PRODUCT_NAME].map((char, i) => ({ at: SUPREME_TIMES[i], char, accent: 'supreme' as const })),
]

export interface Caption {
  until: number
  tag: string
  text: string
  tone: Tone
}

export const CAPTIONS: readonly Caption[] = [
  { until: 3.1, tag: '砚川契约缔结', text: '「 叮！检测到宿主，激活砚川工伴！ 」', tone: 'gold' },
  { until: 5.04, tag: '因果律接管中', text: '「 正在为您接管职场因果律 —— 五大护航法则全面开启 」', tone: 'cyan' },
  { until: 6.7, tag: '法则 01 · 秒薪算力', text: '「 毫秒级秒薪实时入账 —— 每一秒窝囊费清晰可见！ 」', tone: 'gold' },
  { until: 8.11, tag: '法则 02 · 工时留证', text: '「 考勤加班自动留证 —— 拒绝任何免费被动加班！ 」', tone: 'cyan' },
  { until: 9.75, tag: '法则 03 · 智能提效', text: '「 AI 周报简历一键生成 —— 汇报 PPT 与高分简历秒出！ 」', tone: 'violet' },
  { until: 11.76, tag: '法则 04 · 高薪跃迁', text: '「 全网高薪岗位精准匹配 —— 实时锁定全国名企好机会！ 」', tone: 'amber' },
  { until: 13.68, tag: '法则 05 · 维权护盾', text: '「 劳动法护盾全天候待命 —— 法定赔偿与若沃隐身双重守护！ 」', tone: 'emerald' },
  { until: 16.9, tag: '全方位护航开启', text: '「 本系统将全方位为您的打工生涯保驾护航！ 」', tone: 'gold' },
  { until: Infinity, tag: '砚川觉醒完成', text: '「 祝宿主：日进斗金，准点下班！ 」', tone: 'supreme' },
]

export interface PromiseCard {
  id: 'salary' | 'attendance' | 'ai' | 'jobs' | 'law'
  icon: string
  title: string
  desc: string
  badge: string
  start: number
  end: number
  colour: string
  tone: Tone
  burstX: number
}

export const CARDS: readonly PromiseCard[] = [
  { id: 'salary', icon: '💰', title: '毫秒级秒薪实时入账', desc: '每秒窝囊费动态跳动，若沃赚钱肉眼可见', badge: '实时算力法则', start: 5.04, end: 6.62, colour: '#facc15', tone: 'gold', burstX: 0.18 },
  { id: 'attendance', icon: '🛡️', title: '考勤加班自动留证', desc: '智能侦测上下班与加班工时，法定倍率分秒不差', badge: '工时证据固化', start: 6.7, end: 8.03, colour: '#38bdf8', tone: 'cyan', burstX: 0.34 },
  { id: 'ai', icon: '✨', title: 'AI 周报简历一键生成', desc: '自动沉淀月度能力账本，周报 PPT 与简历极速出稿', badge: 'AI狗头军师', start: 8.11, end: 9.66, colour: '#c084fc', tone: 'violet', burstX: 0.5 },
  { id: 'jobs', icon: '🎯', title: '全网高薪岗位精准匹配', desc: '实时聚合全国名企热招，JD 深度拆解与投递看板', badge: '职场跃迁雷达', start: 9.75, end: 11.68, colour: '#fb923c', tone: 'amber', burstX: 0.66 },
  { id: 'law', icon: '⚖️', title: '劳动法护盾全天候待命', desc: '2N 赔偿金秒级测算，老板键一键丝滑隐身防窥', badge: '因果律防御阵', start: 11.76, end: 13.56, colour: '#4ade80', tone: 'emerald', burstX: 0.82 },
]

export const CARD_UNLOCKED = '✦ 已激活'
export const CARD_LOCKED = '待命中'

export const BLESSING = {
  line: '🛡️ 本系统将全方位为您的打工生涯保驾护航',
  star: '✦',
  wish: '祝宿主：💰 日进斗金 · 🎉 准点下班！',
  level1At: 13.68,
  level2At: 16.9,
} as const

export interface Burst {
  name: string
  at: number
  x: number
  y: number
  colour: string
  count: number
}

export const BURSTS: readonly Burst[] = [
  { name: 'ding', at: 0.08, x: 0.5, y: 0.28, colour: '#facc15', count: 42 },
  { name: 'title', at: 1.75, x: 0.5, y: 0.34, colour: '#38bdf8', count: 38 },
  ...CARDS.map((c) => ({ name: c.id, at: c.start, x: c.burstX, y: 0.62, colour: c.colour, count: 28 })),
  { name: 'bless1', at: 13.7, x: 0.5, y: 0.8, colour: '#facc15', count: 40 },
  { name: 'bless2', at: 16.91, x: 0.3, y: 0.8, colour: '#4ade80', count: 34 },
  { name: 'bless3', at: 17.05, x: 0.7, y: 0.8, colour: '#facc15', count: 34 },
]

export interface ShockRing {
  at: number
  duration: number
  colour: string
  width: number
  ratio: number
}

export const SHOCK_RINGS: readonly ShockRing[] = [
  { at: 0.06, duration: 1.15, colour: '#facc15', width: 3.2, ratio: 0.49 },
  { at: 1.42, duration: 1.25, colour: '#38bdf8', width: 2.6, ratio: 0.48 },
  { at: 3.14, duration: 1.2, colour: '#c084fc', width: 2.4, ratio: 0.47 },
  { at: 13.7, duration: 1.35, colour: '#facc15', width: 3, ratio: 0.51 },
  { at: 16.9, duration: 1.45, colour: '#4ade80', width: 3.4, ratio: 0.53 },
]

/** The last moment anything in the run changes: after it only the ambient effects move. */
export const RUN_END = Math.max(...BURSTS.map((b) => b.at), ...SHOCK_RINGS.map((r) => r.at + r.duration))

export interface TimelineState {
  t: number
  /** Title characters shown. */
  titleCount: number
  titleComplete: boolean
  /** A blinking caret follows the last character while more are due. */
  caret: boolean
  captionIndex: number
  /** Cards unlocked, counted from the first. */
  unlocked: number
  /** Index of the presented card, or -1. */
  presented: number
  blessing: 0 | 1 | 2
}

export function stateAt(t: number): TimelineState {
  let titleCount = 0
  for (const c of TITLE) if (c.at <= t) titleCount++
  const captionIndex = CAPTIONS.findIndex((c) => c.until > t)
  let unlocked = 0
  let presented = -1
  CARDS.forEach((c, i) => {
    if (c.start <= t) unlocked = i + 1
    if (c.start <= t && t <= c.end) presented = i
  })
  const titleComplete = titleCount === TITLE.length
  return {
    t,
    titleCount,
    titleComplete,
    caret: !titleComplete,
    captionIndex,
    unlocked,
    presented,
    blessing: t >= BLESSING.level2At ? 2 : t >= BLESSING.level1At ? 1 : 0,
  }
}

/** Bursts whose time has come and that have not fired in this run; marks them fired. */
export function dueBursts(t: number, fired: Set<string>): Burst[] {
  const due: Burst[] = []
  for (const b of BURSTS) {
    if (b.at <= t && !fired.has(b.name)) {
      fired.add(b.name)
      due.push(b)
    }
  }
  return due
}

export interface RingLook {
  radius: number
  opacity: number
  width: number
}

/** A shock ring at progress r (0..1) on a layer of the given size. */
export function ringLook(ring: ShockRing, r: number, width: number, height: number): RingLook {
  const ease = 1 - (1 - r) ** 3
  return {
    radius: Math.min(width, height) * (0.1 + ease * ring.ratio),
    opacity: (1 - r) * 0.82,
    width: ring.width * (1 - 0.45 * r),
  }
}

/** The shock rings showing at t, with their progress. */
export function activeRings(t: number): { ring: ShockRing; r: number }[] {
  const out: { ring: ShockRing; r: number }[] = []
  for (const ring of SHOCK_RINGS) {
    const r = (t - ring.at) / ring.duration
    if (r >= 0 && r <= 1) out.push({ ring, r })
  }
  return out
}

export const MIN_STEP = 0.001
export const MAX_STEP = 0.05

/**
 * The run's clock. It advances only on the frames it is given, by the time since the previous
 * one clamped to 0.001..0.05 s, so a stall or a slow machine slows the run instead of skipping
 * it; time while hidden is never counted.
 */
export class RunClock {
  t = 0
  private last: number | null = null

  /** Advances to the frame at `nowMs` (performance.now()); answers the step taken, in seconds. */
  frame(nowMs: number): number {
    const dt = this.last === null ? MIN_STEP : Math.min(MAX_STEP, Math.max(MIN_STEP, (nowMs - this.last) / 1000))
    this.last = nowMs
    this.t += dt
    return dt
  }

  /** The page went hidden: the time until the next frame does not count. */
  pause(): void {
    this.last = null
  }

  reset(): void {
    this.t = 0
    this.last = null
  }
}
