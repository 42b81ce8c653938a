// The sidebar's items and groups, the stored group order, drag moves and the tab rules. Pure:
// no store, no DOM; the shell feeds it and saves what comes out.

export type NavId =
  | 'salary'
  | 'todos'
  | 'career'
  | 'resume'
  | 'knowledge'
  | 'jobs'
  | 'games'
  | 'benchmark'
  | 'schedule'
  | 'skins'
  | 'secretary'
  | 'settings'
  | 'support'
  | 'reminders'
  | 'law'

export interface NavItem {
  id: NavId
  icon: string
  label: string
  desc: string
}

export type NavGroupId = 'tasks' | 'host' | 'side' | 'rank_law' | 'support'

export interface NavGroup {
  id: NavGroupId
  icon: string
  label: string
  itemIds: NavId[]
  directTab?: NavId
  /** Skin whose avatar is the group's badge. */
  badgeSkin: string
}

/** One stored entry of the group order. */
export interface StoredGroupOrder {
  id: string
  itemIds: string[]
}

export const NAV_ITEMS: readonly NavItem[] = [
  { id: 'salary', icon: '💰', label: '薪资与税务', desc: '设定税前/税后工资、五险一金精细勾选、标准福利自选与国家最新个税专项扣除' },
  { id: 'todos', icon: '📝', label: '待办与周/日报', desc: '工作待办清单、完成二次确认，以及一键结合工时数据生成专业日报与周报' },
  { id: 'career', icon: '🗂️', label: '履历', desc: '记录工作过的公司、入离职时间与担任岗位，自动沉淀永久月度能力账本' },
  { id: 'resume', icon: '📄', label: '个人简历', desc: '基于系统真实工作沉淀提炼能力与亮点，多套模板实时 A4 渲染与导出' },
  { id: 'knowledge', icon: '💡', label: '知识库', desc: '工作复盘、项目STAR案例、技术笔记与面试题库，支持附件文本抽取与离线AI问答' },
  { id: 'jobs', icon: '🎯', label: '岗位投递', desc: '离线拆解目标岗位JD、简历匹配度测算与阶段投递看板' },
  {
    id: 'games',
    icon: '🎮',
    label: '若沃小游戏',
    desc: '零依赖超轻量若沃合集：扫雷、斗地主、消消乐、俯视赛车、海湾钓鱼、商业帝国、人生修仙、90坦克大战（按 Esc 瞬间伪装）',
  },
  { id: 'benchmark', icon: '🏆', label: '全国收入榜', desc: '对标国家统计局权威数据，查看全国分位点与各省份薪资排名' },
  { id: 'schedule', icon: '⏰', label: '工时与加班', desc: '上下班作息、加班智能检测与确认，拒绝被动免费加班' },
  { id: 'skins', icon: '🐕', label: '皮肤与外观', desc: '元气柴犬与3D立体动漫手办，等价物品趣味换算与卡片主题' },
  { id: 'secretary', icon: '🤖', label: 'AI狗头军师', desc: '专属长期记忆库、智能上下文压缩与打工人职场防坑军师' },
  { id: 'settings', icon: '⚙️', label: '系统设置', desc: '微信生态与桌面联动、大模型API安全托管、全局热键与开机守护' },
  { id: 'support', icon: '💬', label: '系统客服', desc: '遇到问题或有新想法？在线留言，客服小伙伴会尽快回复你' },
  { id: 'reminders', icon: '🍵', label: '健康与提醒', desc: '久坐起身、定时喝水、下班提醒与发薪日关怀' },
  { id: 'law', icon: '⚖️', label: '劳动法速查', desc: '工时上限、加班倍率、带薪年休假与离职经济补偿金权威速查' },
]

export const NAV_GROUPS: readonly NavGroup[] = [
  { id: 'tasks', icon: '⚡', label: '系统任务中心', itemIds: ['todos', 'schedule', 'secretary', 'knowledge'], badgeSkin: 'shiba' },
  { id: 'host', icon: '🧬', label: '宿主信息面板', itemIds: ['salary', 'career', 'resume', 'jobs'], badgeSkin: 'cat' },
  { id: 'side', icon: '🎮', label: '系统支线任务', itemIds: ['skins', 'games'], badgeSkin: 'catgirl' },
  { id: 'rank_law', icon: '⚖️', label: '排行榜与法规', itemIds: ['law', 'benchmark', 'reminders'], badgeSkin: 'maid' },
  { id: 'support', icon: '💬', label: '系统客服', itemIds: [], directTab: 'support', badgeSkin: 'shiba' },
]

const itemById = new Map(NAV_ITEMS.map((item) => [item.id, item]))
const groupById = new Map(NAV_GROUPS.map((group) => [group.id, group]))

export function navItem(id: string): NavItem | undefined {
  return itemById.get(id as NavId)
}

export function isNavId(id: unknown): id is NavId {
  return typeof id === 'string' && itemById.has(id as NavId)
}

/** The default order: every group with its items, as defined. */
export function defaultGroupOrder(): StoredGroupOrder[] {
  return NAV_GROUPS.map((group) => ({ id: group.id, itemIds: [...group.itemIds] }))
}

/**
 * The stored group order made whole: known groups in stored order (unknown and repeated ones
 * skipped), each with its stored items that belong to it, then its other items in default
 * order; groups missing from the list follow in default order. Anything unreadable or empty
 * gives the default order.
 */
export function restoreGroupOrder(stored: unknown): StoredGroupOrder[] {
  if (!Array.isArray(stored) || stored.length === 0) return defaultGroupOrder()
  const out: StoredGroupOrder[] = []
  const seen = new Set<string>()
  for (const entry of stored) {
    if (typeof entry !== 'object' || entry === null) continue
    const id = (entry as { id?: unknown }).id
    if (typeof id !== 'string' || seen.has(id)) continue
    const group = groupById.get(id as NavGroupId)
    if (!group) continue
    seen.add(id)
    const storedItems = (entry as { itemIds?: unknown }).itemIds
    const items: string[] = []
    if (Array.isArray(storedItems)) {
      for (const item of storedItems) {
        if (typeof item === 'string' && (group.itemIds as string[]).includes(item) && !items.includes(item)) items.push(item)
      }
    }
    for (const item of group.itemIds) if (!items.includes(item)) items.push(item)
    out.push({ id, itemIds: items })
  }
  for (const group of NAV_GROUPS) {
    if (!seen.has(group.id)) out.push({ id: group.id, itemIds: [...group.itemIds] })
  }
  return out
}

/** Parses the stored text; a value that is not JSON counts as unreadable. */
export function restoreGroupOrderText(text: string | null): StoredGroupOrder[] {
  if (text === null) return defaultGroupOrder()
  try {
    return restoreGroupOrder(JSON.parse(text))
  } catch {
    return defaultGroupOrder()
  }
}

function moved<T>(list: readonly T[], from: number, to: number): T[] {
  const out = [...list]
  if (from < 0 || from >= out.length || to < 0 || to >= out.length || from === to) return out
  const [entry] = out.splice(from, 1)
  out.splice(to, 0, entry)
  return out
}

/** The order with group `id` moved to position `to` (clamped); unchanged for an unknown id. */
export function moveGroup(order: readonly StoredGroupOrder[], id: string, to: number): StoredGroupOrder[] {
  const from = order.findIndex((g) => g.id === id)
  const clamped = Math.max(0, Math.min(order.length - 1, to))
  return moved(order, from, clamped).map((g) => ({ id: g.id, itemIds: [...g.itemIds] }))
}

/** The order with `item` moved to position `to` inside its own group; items never change group. */
export function moveItem(order: readonly StoredGroupOrder[], item: string, to: number): StoredGroupOrder[] {
  return order.map((g) => {
    const from = g.itemIds.indexOf(item)
    if (from < 0) return { id: g.id, itemIds: [...g.itemIds] }
    return { id: g.id, itemIds: moved(g.itemIds, from, Math.max(0, Math.min(g.itemIds.length - 1, to))) }
  })
}

export function sameOrder(a: readonly StoredGroupOrder[], b: readonly StoredGroupOrder[]): boolean {
  return JSON.stringify(a) === JSON.stringify(b)
}

/**
 * Where a dragged element lands. `rects` are the top and height of the candidates in the list,
 * `from` is the dragged one's index, `y` the pointer. The element under the pointer is the
 * target (the first or last when the pointer is above or below them all); the dragged element
 * moves there once the pointer is past `threshold` of the target's height from its near edge.
 */
export function dragTarget(rects: readonly { top: number; height: number }[], from: number, y: number, threshold: number): number {
  if (rects.length === 0) return from
  let target = rects.findIndex((r) => y >= r.top && y < r.top + r.height)
  if (target < 0) target = y < rects[0].top ? 0 : rects.length - 1
  if (target === from) return from
  const r = rects[target]
  if (target > from) {
    // Moving down: the near edge is the target's top.
    return y - r.top > r.height * threshold ? target : from
  }
  return r.top + r.height - y > r.height * threshold ? target : from
}

export const GROUP_DRAG_START_PX = 4
export const ITEM_DRAG_START_PX = 3
export const GROUP_MOVE_THRESHOLD = 0.28
export const ITEM_MOVE_THRESHOLD = 0.25
export const CLICK_GUARD_MS = 120

// Tab rules --------------------------------------------------------------------------------

export type TodosSubPage = 'todo' | 'report'

export interface TabState {
  /** An item id, or '' for the start view. */
  tab: NavId | ''
  subPage: TodosSubPage
  expanded: Partial<Record<NavGroupId, boolean>>
}

export function groupOfItem(order: readonly StoredGroupOrder[], id: string): NavGroupId | null {
  const group = order.find((g) => g.itemIds.includes(id))
  return group ? (group.id as NavGroupId) : null
}

function withTab(state: TabState, order: readonly StoredGroupOrder[], tab: NavId | '', subPage = state.subPage): TabState {
  const expanded = { ...state.expanded }
  const group = tab ? groupOfItem(order, tab) : null
  if (group) expanded[group] = true
  return { tab, subPage, expanded }
}

/**
 * An item chosen in the page (sidebar, a link): "reports" stands for the todos page on its
 * report sub-page; an unknown id shows the start view.
 */
export function selectTab(state: TabState, order: readonly StoredGroupOrder[], id: string): TabState {
  if (id === 'reports') return withTab(state, order, 'todos', 'report')
  return withTab(state, order, isNavId(id) ? id : '')
}

/** "ruvo:open-tab": the tab as given (no alias), and the todos sub-page when one is named. */
export function openTabEvent(state: TabState, order: readonly StoredGroupOrder[], payload: unknown): TabState {
  const p = (typeof payload === 'object' && payload !== null ? payload : {}) as { tab?: unknown; subPage?: unknown }
  const subPage = p.subPage === 'todo' || p.subPage === 'report' ? p.subPage : state.subPage
  return withTab(state, order, isNavId(p.tab) ? p.tab : '', subPage)
}

/**
 * A click on a group header: a direct group opens its tab; otherwise it toggles, and folding
 * the group that holds the current tab goes back to the start view.
 */
export function toggleGroup(state: TabState, order: readonly StoredGroupOrder[], groupId: string): TabState {
  const group = groupById.get(groupId as NavGroupId)
  if (!group) return state
  if (group.directTab) return withTab(state, order, group.directTab)
  const open = !state.expanded[group.id]
  const expanded = { ...state.expanded, [group.id]: open }
  const holdsTab = state.tab !== '' && groupOfItem(order, state.tab) === group.id
  return { tab: !open && holdsTab ? '' : state.tab, subPage: state.subPage, expanded }
}

export function initialTabState(subPage: unknown): TabState {
  return { tab: '', subPage: subPage === 'report' ? 'report' : 'todo', expanded: {} }
}

/** The shell's storage keys, for the backup package and anything that copies them. */
export const ShellStorageKeys = {
  navGroupsOrder: 'ruvo.nav_groups_order_v1',
  todosSubpage: 'ruvo.todos_subpage',
  salaryDrawerPinned: 'ruvo.salary_drawer_pinned',
  scheduleDrawerPinned: 'ruvo.schedule_drawer_pinned',
  todoCalendarDrawerPinned: 'ruvo.todo_calendar_drawer_pinned',
  reportArchiveDrawerPinned: 'ruvo.report_archive_drawer_pinned',
  treatPresets: 'ruvo.treat_presets',
  autostartUserSet: 'ruvo.autostart_user_set_v2',
} as const

export const SHELL_STORAGE_KEYS: readonly string[] = Object.values(ShellStorageKeys)
