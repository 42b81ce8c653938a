// The guided tours: one general tour of the window and one short tour for each of four pages.
// Targets are `data-tour` names; a page that has not drawn its target yet gets a centred card.
export type TourScope = 'global' | 'secretary' | 'todos_report' | 'career' | 'resume'
export type Placement = 'right' | 'left' | 'bottom' | 'top'

export interface TourStep {
  id: string
  stepNumber: number
  badge: string
  title: string
  description: string
  tip: string
  targetSelector: string
  fallbackSelector?: string
  preferredPlacement: Placement
  navGroupId?: string
  tabId?: string
  todosSubPage?: 'todo' | 'report'
  reportViewMode?: 'editor' | 'slides'
  openSalaryDrawer?: boolean
  openMemoryDrawer?: boolean
  openReportArchiveDrawer?: boolean
  advanceOnTargetClickSelector?: string
}

export const TOUR_TITLES: Record<TourScope, string> = {
  global: '全局功能总览 · 8 步引导',
  secretary: 'AI狗头军师 · 专项使用教程',
  todos_report: '待办与周/日报 PPT · 实战指南',
  career: '职业履历与能力账本 · 使用教程',
  resume: '个人简历 A4 工作室 · 实战教程',
}

export const TOUR_SCOPES = Object.keys(TOUR_TITLES) as TourScope[]

const t = (name: string) => `[data-tour="${name}"]`
const any = (...names: string[]) => names.map(t).join(', ')

type StepDraft = Omit<TourStep, 'stepNumber' | 'badge'> & { badge?: string }

function numbered(drafts: StepDraft[], badgeOf: (n: number, draft: StepDraft) => string): TourStep[] {
  return drafts.map((d, i) => ({ ...d, stepNumber: i + 1, badge: d.badge ?? badgeOf(i + 1, d) }))
}
const pad = (n: number) => String(n).padStart(2, '0')

const GLOBAL_BADGES = ['核心档案入口', '薪资抽屉', '大模型托管', '待办·周报', '军师·知识库', '履历·简历·投递', '皮肤·小游戏', '维权·防窥·客服']

const globalSteps = numbered(
  [
    {
      id: 'host-group',
      title: '先认识你的「宿主信息面板」',
      description: '薪资、履历、简历、岗位投递都收在这一组里。先把工资填准，桌宠头顶的每一秒入账才算数。',
      tip: '分组可以按住拖动排序，顺手的放最上面。',
      targetSelector: t('nav-group-host'),
      preferredPlacement: 'right',
      navGroupId: 'host',
      advanceOnTargetClickSelector: t('nav-group-host'),
    },
    {
      id: 'salary-drawer',
      title: '薪资设置藏在右侧抽屉里',
      description: '税前月薪、五险一金比例、专项附加扣除都在这个抽屉里改，左边的卡片实时算出到手工资和时薪。',
      tip: '鼠标移开抽屉会自动收起，点一下拉手就能固定常驻。',
      targetSelector: '#cc-drawer-slot .ui-drawer.is-open',
      fallbackSelector: t('salary-hero'),
      preferredPlacement: 'left',
      navGroupId: 'host',
      tabId: 'salary',
      openSalaryDrawer: true,
    },
    {
      id: 'settings-llm',
      title: '给狗头军师接上大模型',
      description: '填上兼容 OpenAI 的接口地址、模型和密钥，周报、PPT、简历润色和军师聊天就都能用了。密钥只存在系统钥匙串里。',
      tip: '没有密钥也能用：各个功能都有本地兜底，只是没那么聪明。',
      targetSelector: t('settings-llm'),
      preferredPlacement: 'left',
      tabId: 'settings',
    },
    {
      id: 'tasks-todos-report',
      title: '待办和周/日报是一对搭档',
      description: '随手记下的待办会按日期排进月历，写日报周报时一键带上本周完成的事和真实工时。',
      tip: '按 Ctrl+Alt+J 随时呼出输入框，说「明天下午3点交方案」就记好了。',
      targetSelector: t('nav-todos'),
      fallbackSelector: t('nav-group-tasks'),
      preferredPlacement: 'right',
      navGroupId: 'tasks',
    },
    {
      id: 'tasks-secretary-knowledge',
      title: '狗头军师和你的知识库',
      description: '军师记得你交代过的长期信息，帮你回消息、拆需求、防职场坑；知识库存复盘、STAR 案例和面试题。',
      tip: '聊得太长时军师会自动压缩上下文，不用担心越聊越慢。',
      targetSelector: any('nav-secretary', 'nav-knowledge'),
      fallbackSelector: t('nav-group-tasks'),
      preferredPlacement: 'right',
      navGroupId: 'tasks',
    },
    {
      id: 'host-career-resume-jobs',
      title: '履历、简历、投递，一条线管到底',
      description: '每段工作经历都会沉淀成月度能力账本，简历从账本里提炼亮点，投递看板帮你盯住每个岗位的进度。',
      tip: '换工作前先翻翻能力账本，写简历会轻松很多。',
      targetSelector: any('nav-career', 'nav-resume', 'nav-jobs'),
      fallbackSelector: t('nav-group-host'),
      preferredPlacement: 'right',
      navGroupId: 'host',
    },
    {
      id: 'side-skins-games',
      title: '换个皮肤，摸一把小鱼',
      description: '桌宠有多套形象可换，入账卡片也能换主题；小游戏合集随开随玩，按 Esc 瞬间伪装。',
      tip: '老板键 Ctrl+Alt+H 一下藏起所有窗口，全屏程序上也好使。',
      targetSelector: any('nav-skins', 'nav-games'),
      fallbackSelector: t('nav-group-side'),
      preferredPlacement: 'right',
      navGroupId: 'side',
    },
    {
      id: 'rank-law-footer',
      title: '维权有依据，离开有锁屏',
      description: '劳动法速查帮你算清加班费和补偿金；离开工位点底部「锁屏」，控制中心立刻上锁并最小化；有问题找系统客服。',
      tip: '第一次点锁屏会先带你设置密码，之后还能设成闲置自动锁定。',
      targetSelector: any('nav-law', 'lock', 'nav-group-support'),
      fallbackSelector: t('nav-group-rank_law'),
      preferredPlacement: 'right',
      navGroupId: 'rank_law',
      tabId: 'law',
    },
  ],
  (n) => `STEP ${pad(n)} / ${GLOBAL_BADGES[n - 1]}`,
)

const pageBadge = (label: string) => (n: number) => `${label} · 第 ${n} 步`

const secretarySteps = numbered(
  [
    {
      id: 'sec-api-prerequisite',
      title: '先确认大模型已接好',
      description: '军师靠你在「系统设置」里配置的大模型说话。没配好时这里会提示你，本地规则仍能帮你记待办。',
      tip: '接口测不通时，先看看地址末尾是不是多了斜杠。',
      targetSelector: t('sec-api-status'),
      fallbackSelector: t('page-header'),
      preferredPlacement: 'bottom',
    },
    {
      id: 'sec-memory-drawer',
      title: '长期记忆库：让军师记住你',
      description: '你的岗位、领导风格、手头项目写进记忆库，之后每次聊天军师都会带上，不用反复交代。',
      tip: '记忆只存在本机，想删随时删。',
      targetSelector: t('sec-memory-drawer'),
      preferredPlacement: 'left',
      openMemoryDrawer: true,
    },
    {
      id: 'sec-quick-prompts',
      title: '快捷话术，一键开聊',
      description: '「帮我回领导」「拆解这个需求」「这算不算违法加班」……点一下就带着模板开问，省得从头组织语言。',
      tip: '回答里出现待办，会自动加进你的待办清单。',
      targetSelector: t('sec-quick-prompts'),
      preferredPlacement: 'top',
    },
    {
      id: 'sec-session-compact',
      title: '多会话与上下文压缩',
      description: '不同事情开不同会话互不干扰；聊得很长时，军师会把早前内容压缩成摘要，回答依然快。',
      tip: '旧会话可以随时切回来接着聊。',
      targetSelector: t('sec-sessions'),
      preferredPlacement: 'right',
    },
  ],
  pageBadge('军师'),
)

const todosSteps = numbered(
  [
    {
      id: 'tr-todo-calendar',
      title: '待办清单和月历看板',
      description: '左边是待办清单，完成要确认一次防误触；右侧月历按截止日期排好，哪天扎堆一目了然。',
      tip: '月历抽屉也能固定常驻，点拉手就行。',
      targetSelector: t('tr-todo-calendar'),
      fallbackSelector: t('page-header'),
      preferredPlacement: 'bottom',
      tabId: 'todos',
      todosSubPage: 'todo',
    },
    {
      id: 'tr-report-top-design',
      title: '切到周/日报，先定调子',
      description: '选日报还是周报、汇报给谁、想突出什么，顶部这几项决定了整份报告的口吻。',
      tip: '汇报对象选「老板」时，措辞会更简洁、更重结果。',
      targetSelector: t('tr-report-top'),
      fallbackSelector: t('page-header'),
      preferredPlacement: 'bottom',
      tabId: 'todos',
      todosSubPage: 'report',
      reportViewMode: 'slides',
    },
    {
      id: 'tr-report-pipeline',
      title: '素材自动汇总',
      description: '本周完成的待办、真实工时和加班记录会自动汇成素材，你只需要补两句心得。',
      tip: '没接大模型也能生成，只是用本地模板排版。',
      targetSelector: t('tr-report-pipeline'),
      preferredPlacement: 'right',
      tabId: 'todos',
      todosSubPage: 'report',
      reportViewMode: 'slides',
    },
    {
      id: 'tr-slide-copilot',
      title: '一键变成 16:9 汇报 PPT',
      description: '报告写好后直接生成幻灯片，图表、要点自动排好，不满意的页让副驾驶单独重写。',
      tip: '每页都能手动改字改图，改完再导出。',
      targetSelector: t('tr-slide-copilot'),
      preferredPlacement: 'left',
      tabId: 'todos',
      todosSubPage: 'report',
      reportViewMode: 'slides',
    },
    {
      id: 'tr-export-archive',
      title: '导出与归档',
      description: '导出 Word 或 PPTX 存到下载文件夹；每份报告都进右侧归档抽屉，下周写周报时翻出来对照。',
      tip: '归档只在本机，换电脑前记得做一次数据备份。',
      targetSelector: t('tr-export-archive'),
      preferredPlacement: 'left',
      tabId: 'todos',
      todosSubPage: 'report',
      reportViewMode: 'slides',
      openReportArchiveDrawer: true,
    },
  ],
  pageBadge('待办周报'),
)

const careerSteps = numbered(
  [
    {
      id: 'car-hero-metrics',
      title: '你的职业仪表盘',
      description: '总工龄、待过几家公司、当前岗位干了多久，顶部一眼看清。',
      tip: '数字都来自你填的经历，填得越全越准。',
      targetSelector: t('car-hero'),
      fallbackSelector: t('page-header'),
      preferredPlacement: 'bottom',
    },
    {
      id: 'car-create-import',
      title: '新建或导入经历',
      description: '手动填公司、入离职时间和岗位，也可以从简历里一次导入，再逐条核对。',
      tip: '还在职的经历不填离职时间即可。',
      targetSelector: t('car-create'),
      preferredPlacement: 'bottom',
    },
    {
      id: 'car-ledger-privacy',
      title: '永久月度能力账本',
      description: '每个月做了什么、练了哪些本事，都会沉淀进账本，跳槽、述职、涨薪谈判时都是底气。',
      tip: '账本只存在本机，不会上传。',
      targetSelector: t('car-ledger'),
      preferredPlacement: 'top',
    },
    {
      id: 'car-goto-resume',
      title: '一键带去写简历',
      description: '经历和账本整理好了，直接跳到个人简历，亮点会从这里提炼过去。',
      tip: '简历页也有自己的引导，跟着走一遍就会。',
      targetSelector: t('car-goto-resume'),
      preferredPlacement: 'left',
    },
  ],
  pageBadge('履历'),
)

const resumeSteps = numbered(
  [
    {
      id: 'res-templates-compact',
      title: '挑模板，控篇幅',
      description: '多套模板实时 A4 排版，内容多了可以切紧凑模式，一页纸装下重点。',
      tip: '投大厂建议简洁模板，投创意岗可以活泼一点。',
      targetSelector: t('res-templates'),
      fallbackSelector: t('page-header'),
      preferredPlacement: 'bottom',
    },
    {
      id: 'res-quick-import',
      title: '快速导入旧简历',
      description: '把旧简历的文档拖进来，自动拆出基本信息、经历和技能，省掉重新敲一遍。',
      tip: '导入后记得逐项核对，特别是时间。',
      targetSelector: t('res-import'),
      preferredPlacement: 'bottom',
    },
    {
      id: 'res-three-modes',
      title: '编辑、预览、对照三种模式',
      description: '左边改内容右边看效果，或者全屏预览，再或者和目标岗位 JD 对照着改。',
      tip: '对照模式下匹配不上的关键词会标出来。',
      targetSelector: t('res-modes'),
      preferredPlacement: 'bottom',
    },
    {
      id: 'res-ai-polish',
      title: '让军师帮你润色',
      description: '选中一段经历让大模型改写成 STAR 结构，量化成果、动词开头，读起来更有分量。',
      tip: '润色结果不满意可以一键撤回。',
      targetSelector: t('res-polish'),
      preferredPlacement: 'left',
    },
    {
      id: 'res-hygiene-export',
      title: '体检后再导出',
      description: '导出前自动检查错别字、时间断档和联系方式；确认无误再导出 PDF 或 Word。',
      tip: '文件名带上姓名和岗位，HR 更好找。',
      targetSelector: t('res-export'),
      preferredPlacement: 'top',
    },
  ],
  pageBadge('简历'),
)

export const TOURS: Record<TourScope, TourStep[]> = {
  global: globalSteps,
  secretary: secretarySteps,
  todos_report: todosSteps,
  career: careerSteps,
  resume: resumeSteps,
}

/** The page whose tour a scope is, for the auto-start and the header button. */
export const PAGE_SCOPES: Partial<Record<string, TourScope>> = {
  secretary: 'secretary',
  todos: 'todos_report',
  reports: 'todos_report',
  career: 'career',
  resume: 'resume',
}
