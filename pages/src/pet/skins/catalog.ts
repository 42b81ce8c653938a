import { POSE_NAMES } from './types'
import type {
  ParticleKey,
  PoseEffect,
  PoseName,
  SkinCatalogEntry,
  SkinLines,
  SkinManifest,
  SkinParticleSet,
  SkinPoseInfo,
  SpriteSheet,
} from './types'

/** Nominal picture size; the stills are drawn at twice this to stay sharp at pixel ratio 2. */
export const NOMINAL_SIZE = 168
export const BUILTIN_AUTHOR = '砚川工伴'

/** Frame rates of every built-in sheet, the same for all skins. */
export const SHEET_FPS: Readonly<Record<PoseName | 'walk', number>> = {
  idle: 3.6,
  working: 4.8,
  lunch: 3.2,
  off: 5.2,
  overtime: 5.8,
  restday: 1.9,
  poke: 4.6,
  talk: 4.4,
  walk: 5.4,
}

export const POSE_EFFECTS: Readonly<Record<PoseName, PoseEffect>> = {
  idle: 'breathe',
  working: 'breathe',
  lunch: 'sleep',
  off: 'bounce',
  overtime: 'sway',
  restday: 'sleep',
  poke: 'shake',
  talk: 'bounce',
}

export const POSE_TRIGGERS: Readonly<Record<PoseName, string>> = {
  idle: '工时外空闲',
  working: '正常工时工作中',
  lunch: '午休时刻',
  off: '准点下班',
  overtime: '加班计费中',
  restday: '周末及节假日',
  poke: '鼠标点击互动',
  talk: '出声提醒或交谈',
}

const ALL_ANIMATED: readonly PoseName[] = POSE_NAMES
const FIVE_ANIMATED: readonly PoseName[] = ['idle', 'working', 'lunch', 'off', 'poke']

function sheetOf(key: PoseName | 'walk'): SpriteSheet {
  return { sheet: `anim/${key}_sheet.webp`, cols: 2, rows: 2, frames: 4, fps: SHEET_FPS[key] }
}

function particles(accent: string, rows: Record<ParticleKey, string>): SkinParticleSet {
  const glyphs = {} as Record<ParticleKey, readonly string[]>
  for (const [key, text] of Object.entries(rows) as [ParticleKey, string][]) glyphs[key] = Object.freeze(text.split(' '))
  return Object.freeze({ accent, glyphs: Object.freeze(glyphs) })
}

interface EntrySource extends Omit<SkinCatalogEntry, 'poses' | 'walkAnim' | 'particles'> {
  animated: readonly PoseName[]
  poseNames: Record<PoseName, string>
  particleRows: Record<ParticleKey, string>
}

function entry(src: EntrySource): SkinCatalogEntry {
  const { animated, poseNames, particleRows, ...rest } = src
  const poses: SkinPoseInfo[] = POSE_NAMES.map((id) => {
    const pose: SkinPoseInfo = { id, name: poseNames[id], file: `${id}.webp`, trigger: POSE_TRIGGERS[id] }
    if (animated.includes(id)) pose.anim = sheetOf(id)
    return pose
  })
  return Object.freeze({
    ...rest,
    poses: Object.freeze(poses),
    walkAnim: sheetOf('walk'),
    particles: particles(src.accent, particleRows),
  })
}

function lines(rows: SkinLines): SkinLines {
  return Object.freeze(rows)
}

/** The built-in skins, in picker order. The first is the fallback for every unknown id. */
export const SkinCatalog: readonly SkinCatalogEntry[] = Object.freeze([
  entry({
    id: 'shiba',
    name: '元气柴犬',
    tagHot: '2D经典萌宠',
    tagSub: '36帧真肢体实动',
    previewFile: 'working.webp',
    version: '3.1.0',
    accent: '#f97316',
    desc: '圆滚滚的元气柴犬，卷尾巴一刻不停。上班时双爪噼里啪啦敲键盘，午休捧碗干饭，下班举爪欢呼，周末抱着枕头睡到自然醒；每个姿势都是 4 帧真肢体动作，原地小碎步走起来也欢快。',
    pills: ['🐕 36帧真肢体实动', '🚶 原地欢快小碎步', '💻 双爪敲键实动'],
    poseTableTitle: '元气柴犬全姿势动作表（全套 4 帧真肢体序列 + 原地模拟走动，悬停/点击实时预览）',
    animated: ALL_ANIMATED,
    poseNames: {
      idle: '摇尾巴发呆待机',
      working: '认真双爪敲键盘',
      lunch: '捧碗埋头干饭',
      off: '举爪欢呼下班',
      overtime: '咬牙硬撑加班',
      restday: '抱枕呼呼大睡',
      poke: '被戳吓一跳',
      talk: '举爪汪汪说话',
    },
    lines: lines({
      before: ['再睡五分钟…', '今天也要元气满满地赚钱！', '咖啡备好，准备开工～'],
      working: ['每一秒都在涨钱！', '摸一下鱼，不扣钱。', '喝口水，转转脖子～', '老板键是 Ctrl+Alt+H，记住啦。'],
      lunch: ['干饭人干饭魂！', 'zzZ… 午休充电中', '吃饱了才有力气若沃。'],
      after: ['下班啦！今天辛苦了～', '快跑快跑，别被需求追上！', '劳动法保护每一位准点下班的人！'],
      overtime: ['加班有加班费，一秒都不能少。', '记得保存加班证据哦。', '别太累，身体是自己的。'],
      restday: ['休息日就该躺平。', '今天不用打卡，真好。', '享受生活，周一再战！'],
      holiday: ['节假日快乐！加班可是三倍工资哦。', '法定休假日，薪资三倍起步！'],
    }),
    particleRows: {
      working: '+¥ 🪙 ✦',
      lunch: '~ 🍖 ✨',
      off: '🎉 ⭐ ✨',
      overtime: '🔥 +¥ ⚡',
      restday: 'Z z 🫧',
      poke: '💗 ❗ ✨',
      combo: '💢 💥 ❗',
      talk: '♪ 🐾 ✨',
      idle: '✨ ✦',
    },
  }),
  entry({
    id: 'cat',
    name: '深蓝鲸鱼娘',
    tagHot: 'AI拟人 · 深度思考',
    tagSub: '36帧真肢体实动',
    previewFile: 'working.webp',
    version: '3.1.0',
    accent: '#3b82f6',
    desc: '戴着鲸鱼发夹、拖着小尾鳍的深蓝少女，习惯先深度思考再开口。敲键盘时认真得冒泡，午休抱着米饭碗，下班喷出一朵水花；八个姿势全套 4 帧真肢体动作，连走路都像在水里轻轻游。',
    pills: ['🐳 36帧真肢体实动', '🫧 深海泡泡小尾鳍', '🧠 深度思考敲键'],
    poseTableTitle: '深蓝鲸鱼娘全姿势动作表（全套 4 帧真肢体序列 + 原地模拟走动，悬停/点击实时预览）',
    animated: ALL_ANIMATED,
    poseNames: {
      idle: '浮游发呆待机',
      working: '深度思考敲键盘',
      lunch: '抱碗吃米饭',
      off: '喷水花欢呼',
      overtime: '深海硬撑加班',
      restday: '泡泡里睡懒觉',
      poke: '被戳冒水花',
      talk: '举手科普说话',
    },
    lines: lines({
      before: ['【深度思考中】离上班还有一会儿，先吐个泡泡～', '早安！今天的待办已经在脑内排好序了。'],
      working: ['【深度思考中】按当前秒薪折算，若沃三分钟白赚一碗大米饭！', '专注模式开启，水花都不许打扰我。', '喝口水吧，鲸鱼也要补水哦～'],
      lunch: ['开饭！米饭是深海之外最好的东西。', '午休小憩，给大脑降降温～'],
      after: ['下班啦，游回家喽！', '今天的思考额度用完了，明天见～'],
      overtime: ['【深度思考中】延时加班按 1.5 倍计费，一秒都别落下。', '夜深了，记得保存加班证据哦。'],
      restday: ['休息日，在泡泡里漂一整天～', '今天不思考，只发呆。'],
      holiday: ['【深度思考中】法定节假日加班是三倍工资，算得清清楚楚！'],
    }),
    particleRows: {
      working: '⚙️ 💧 ✦',
      lunch: '~ 🍚 ✨',
      off: '⭐ ✨ 🐳',
      overtime: '🔥 ⚙️ ⚡',
      restday: 'Z z 🫧',
      poke: '💗 ❗ 💧',
      combo: '💢 💥 ⚡',
      talk: '♪ ♫ 💧',
      idle: '🫧 ✦',
    },
  }),
  entry({
    id: 'maid',
    name: '赤橙逻辑大小姐',
    tagHot: 'AI拟人 · 逻辑控',
    tagSub: '傲娇知性',
    previewFile: 'working.webp',
    version: '3.0.0',
    accent: '#ea580c',
    desc: '赤橙长发、系着大蝴蝶结的逻辑派大小姐，嘴上傲娇，心里把你的每一秒工时都算得明明白白。推着眼镜写代码，午休必配一壶红茶，下班挥手绝不拖泥带水；五个常用姿势带 4 帧动作。',
    pills: ['🧡 傲娇知性', '</> 推镜写代码', '🫖 优雅下午茶'],
    poseTableTitle: '赤橙逻辑大小姐全姿势动作表（五组 4 帧动作序列 + 原地模拟走动，悬停/点击实时预览）',
    animated: FIVE_ANIMATED,
    poseNames: {
      idle: '抱臂端庄待机',
      working: '推眼镜写代码',
      lunch: '优雅下午茶',
      off: '傲娇挥手下班',
      overtime: '皱眉死磕加班',
      restday: '捧书打盹',
      poke: '炸毛抗议',
      talk: '竖指讲道理',
    },
    lines: lines({
      before: ['哼，才不是特意早到等你的。', '今天的日程，逻辑上必须完美。'],
      working: ['代码没有 bug，只有没写清楚的需求。', '偶尔摸一下鱼……也、也不是不行。', '按秒计薪，这是严谨的数学。'],
      lunch: ['红茶配点心，这才是午休的格调。', '吃饭时间不谈工作，这是规矩。'],
      after: ['准点下班是本小姐的原则！', '快走吧，需求明天再跟它讲道理。'],
      overtime: ['加班？先把加班费算清楚再说。', '哼，别硬撑，效率比时长重要。'],
      restday: ['休息日读本书，才不是因为无聊。', '今天不许提工作。'],
      holiday: ['节假日加班三倍工资，逻辑上无可挑剔。'],
    }),
    particleRows: {
      working: '</> ✦ {}',
      lunch: '~ 🫖 ✨',
      off: '✨ 🧡 ⭐',
      overtime: '🔥 ☕ ✦',
      restday: 'Z z 📖',
      poke: '💢 💗 ❗',
      combo: '💢 ✦ 🔥',
      talk: '✦ 🪶 ♪',
      idle: '✦ 🧡',
    },
  }),
  entry({
    id: 'catgirl',
    name: '元气豆包妹',
    tagHot: 'AI拟人 · 情绪价值',
    tagSub: '国民邻家妹',
    previewFile: 'idle.webp',
    version: '3.0.0',
    accent: '#38bdf8',
    desc: '头顶两颗圆豆包的邻家妹妹，情绪价值随时拉满。打字噼里啪啦，午休一定要吸一杯奶茶，下班蹦得比谁都高；累了就抬头看看她，她会一直给你打气。五个常用姿势带 4 帧动作。',
    pills: ['🧋 情绪价值拉满', '💬 国民邻家妹', '⭐ 元气蹦跳'],
    poseTableTitle: '元气豆包妹全姿势动作表（五组 4 帧动作序列 + 原地模拟走动，悬停/点击实时预览）',
    animated: FIVE_ANIMATED,
    poseNames: {
      idle: '晃豆包发呆',
      working: '噼里啪啦打字',
      lunch: '吸奶茶午休',
      off: '蹦跳欢呼下班',
      overtime: '含泪硬撑加班',
      restday: '抱云朵睡觉',
      poke: '被戳惊呆',
      talk: '挥手碎碎念',
    },
    lines: lines({
      before: ['早呀～今天也要开开心心的！', '豆包已就位，随时给你打气！'],
      working: ['你超棒的！每一秒都在发光～', '累了就看看我，给你加油！', '钱包在悄悄变鼓哦，嘿嘿～'],
      lunch: ['奶茶续命时间到！', '吃饱饱，下午才有元气～'],
      after: ['下班快乐！今天也辛苦啦～', '冲呀，奔向自由！'],
      overtime: ['呜呜，加班也要记得喝水…', '加班费一分都不能少哦！'],
      restday: ['周末就要睡到自然醒～', '今天是属于你自己的一天！'],
      holiday: ['节假日快乐！真要加班可是三倍工资哦～'],
    }),
    particleRows: {
      working: '✦ ⚡ 💬',
      lunch: '🧋 ✨ 💗',
      off: '🎉 ⭐ ✨',
      overtime: '🔥 🍭 💧',
      restday: 'Z z ☁️',
      poke: '❗ 💗 ⭐',
      combo: '💢 ⭐ 💥',
      talk: '♪ ⭐ ✨',
      idle: '✨ 💗',
    },
  }),
  entry({
    id: 'butler',
    name: '翠影全能前辈',
    tagHot: 'AI拟人 · 全能前辈',
    tagSub: '未来科技感',
    previewFile: 'working.webp',
    version: '3.0.0',
    accent: '#10b981',
    desc: '翠绿短发、戴着全息耳麦的全能前辈，什么难题都能接住。双手在键盘上稳定输出，午间只需一杯咖啡补给，下班比个耶准时撤离；话不多，但每句都靠谱。五个常用姿势带 4 帧动作。',
    pills: ['💚 全能前辈', '◈ 未来科技感', '☕ 沉稳靠谱'],
    poseTableTitle: '翠影全能前辈全姿势动作表（五组 4 帧动作序列 + 原地模拟走动，悬停/点击实时预览）',
    animated: FIVE_ANIMATED,
    poseNames: {
      idle: '沉稳待命',
      working: '双手稳定输出',
      lunch: '咖啡补给',
      off: '比耶准时撤离',
      overtime: '超频加班中',
      restday: '休眠充电',
      poke: '警觉回头',
      talk: '抬手指点迷津',
    },
    lines: lines({
      before: ['系统自检完成，今日任务已排程。', '早，咖啡已经替你备好了。'],
      working: ['效率曲线平稳，保持节奏。', '适当休息，是为了走更远的路。', '每一秒的收益都已精确入账。'],
      lunch: ['午间补给时间，请暂停工作。', '咖啡因适量，下午更清醒。'],
      after: ['下班时间已到，请安全撤离工位。', '今日任务已归档，明天见。'],
      overtime: ['检测到超频运行，注意身体负荷。', '加班时长已记录，证据请妥善保存。'],
      restday: ['休眠模式，今日不接受工作指令。', '充电中，周一满格出发。'],
      holiday: ['法定节假日加班，三倍薪资已写入规则。'],
    }),
    particleRows: {
      working: '◈ ⬡ ✦',
      lunch: '~ ☕ ✦',
      off: '✦ 💚 ✨',
      overtime: '⚡ ⬡ ◈',
      restday: 'Z z ◇',
      poke: '❗ ✦ 💚',
      combo: '⚡ 💢 ⬡',
      talk: '◈ ✨ ✦',
      idle: '◈ ✦',
    },
  }),
  entry({
    id: 'anime_girl',
    name: '星芒双子少女',
    tagHot: 'AI拟人 · 多模态',
    tagSub: '星光双马尾',
    previewFile: 'idle.webp',
    version: '3.0.0',
    accent: '#8b5cf6',
    desc: '紫色星光双马尾、别着星星发饰的少女，看得见、听得懂，也算得清你的每一秒。打字时双马尾跟着节奏轻晃，午休啜一杯果汁，下班把星星举过头顶；五个常用姿势带 4 帧动作。',
    pills: ['✦ 星光双马尾', '🎨 多模态少女', '✧ 星芒闪烁'],
    poseTableTitle: '星芒双子少女全姿势动作表（五组 4 帧动作序列 + 原地模拟走动，悬停/点击实时预览）',
    animated: FIVE_ANIMATED,
    poseNames: {
      idle: '双马尾轻摇',
      working: '星光双手打字',
      lunch: '啜饮果汁',
      off: '举星欢呼',
      overtime: '星芒硬撑加班',
      restday: '星空下小憩',
      poke: '星星眼吓一跳',
      talk: '举手轻声唱谈',
    },
    lines: lines({
      before: ['星星还没睡醒，我先醒啦～', '今天也一起闪闪发光吧！'],
      working: ['双马尾转起来，效率拉满！', '看得见也算得清，你的每一秒都在发光～', '休息一下，看看窗外的光吧。'],
      lunch: ['果汁加满，能量回满！', '午休时间，星星也要充电～'],
      after: ['下班啦！今晚的星空属于你～', '收工！明天继续闪耀！'],
      overtime: ['夜空很美，但加班费更要算清楚。', '别太勉强，星星也会累的。'],
      restday: ['今天就在星空下发呆吧～', '休息日，什么都不用做！'],
      holiday: ['节假日快乐！加班三倍工资，闪闪发光！'],
    }),
    particleRows: {
      working: '✦ ✧ ⚡',
      lunch: '✨ 🥤 ✦',
      off: '✦ ⭐ ✧',
      overtime: '✦ 🔥 ⚡',
      restday: 'Z z ⭐',
      poke: '⭐ 💗 ✦',
      combo: '✦ 💥 ⚡',
      talk: '✦ ♪ ✧',
      idle: '✦ ✧',
    },
  }),
])

const byId: ReadonlyMap<string, SkinCatalogEntry> = new Map(SkinCatalog.map((e) => [e.id, e]))

/** The built-in ids in picker order. */
export function builtinSkinIds(): string[] {
  return SkinCatalog.map((e) => e.id)
}

export function isBuiltinSkinId(id: unknown): id is string {
  return typeof id === 'string' && byId.has(id)
}

/** The catalogue entry of a built-in id; any other id gives the first entry ("shiba"). */
export function skinById(id: unknown): SkinCatalogEntry {
  return (typeof id === 'string' && byId.get(id)) || SkinCatalog[0]
}

/** The pose entry of a built-in skin. */
export function catalogPose(entry: SkinCatalogEntry, pose: PoseName): SkinPoseInfo {
  return entry.poses.find((p) => p.id === pose) ?? entry.poses[0]
}

/** skin.json of a built-in skin: written from the catalogue by the build, so the two cannot disagree. */
export function builtinManifest(entry: SkinCatalogEntry): SkinManifest {
  const states = {} as Record<PoseName, SkinManifest['states'][PoseName]>
  for (const pose of entry.poses) {
    states[pose.id] = { file: pose.file, effect: POSE_EFFECTS[pose.id], ...(pose.anim ? { anim: { ...pose.anim } } : {}) }
  }
  return {
    id: entry.id,
    name: entry.name,
    author: BUILTIN_AUTHOR,
    version: entry.version,
    type: 'image-pose',
    size: { width: NOMINAL_SIZE, height: NOMINAL_SIZE },
    walkAnim: { ...entry.walkAnim },
    states,
  }
}
