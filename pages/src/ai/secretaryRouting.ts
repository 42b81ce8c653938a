// Where one line typed into the secretary box goes: the todo list, the salary answer or the
// model. Rules run in order and the first that matches wins; the chat page reuses them.

export type SecretaryMode = 'auto' | 'todo' | 'chat'
export const SECRETARY_MODES: readonly SecretaryMode[] = ['auto', 'todo', 'chat']

export type InputRoute = 'empty' | 'todo' | 'salary' | 'chat'

export interface ClassifiedInput {
  route: InputRoute
  /** The text to file or send: the prefix that chose the route taken off, never left empty. */
  text: string
}

/** Any stored value other than the three modes reads as "auto". */
export function readSecretaryMode(value: unknown): SecretaryMode {
  return value === 'todo' || value === 'chat' ? value : 'auto'
}

export function nextSecretaryMode(mode: SecretaryMode): SecretaryMode {
  return mode === 'auto' ? 'todo' : mode === 'todo' ? 'chat' : 'auto'
}

const SEP = '[\\s:：,，、;；.。]'
const TODO_PREFIX = new RegExp(
  `^(?:#|＃|/todo(?:\\s+|$)|todo[:：\\s]+|(?:待办|记录|备忘|提醒我|提醒)${SEP}+|(?:记待办|记录一下|记一下)${SEP}*)`,
  'i',
)
const CHAT_PREFIX = new RegExp(`^(?:/chat(?:\\s+|$)|(?:闲聊|聊一聊|聊聊|问一下|问一)${SEP}+)`, 'i')

const PAYROLL_VERBS = ['核对', '核算', '审核', '审批', '提交', '发放', '发给', '发', '做', '导出', '整理', '打印', '确认', '修改', '统计', '报送', '同步']
const PAYROLL_NOUNS = /工资|薪资|绩效|奖金|社保|个税/
const SALARY_PAIR = /(?:今天|今日|本月|现在|目前|累计|一共|已经|算一下|查一下|看看).*(?:赚|挣|多少钱|工资|薪资|收入|入账|窝囊费)/
const SALARY_WORDS = /赚了多少|挣了多少|多少钱了|秒薪|时薪|今日收入|今天工资|今日工资|窝囊费多少/

const GREETING = /(?:^|\s)(?:你好|您好|嗨|哈喽|hello|hi|在吗|在不在|早安|早上好|晚安|中午好|下午好|谢谢|多谢|辛苦了|哈{2,}|嘿{2,}|呜{2,}|拜拜|再见)[!！~～。\s]*$/i
const CHAT_WORDS = new RegExp([
  '有点累', '好累', '累死了', '好困', '困死了', '好烦', '烦死了', '好饿', '不想上班', '不想工作', '不想干活', '不想做饭',
  '不想动', '若沃真爽', '真开心', '太开心', '太难了', '吃什么', '喝什么', '天气怎么样', '讲个笑话', '陪我聊', '安慰我',
  '怎么回复', '怎么写', '帮我分析', '帮我看看', '为什么', '为何', '是不是', '能不能', '可以吗', '行不行', '怎么样',
  '好不好', '什么意思', '怎么回事',
].join('|'), 'i')
const QUESTION_END = /[?？]$/
const PARTICLE_END = /[吗呢][!！~～。\s]*$/

const CODE = /^(?:[\u4e00-\u9fff]{1,8}[-_#\s]?\d{1,6}|[A-Za-z]{2,8}[-_#]\d{1,6})$/

const WORK_WORDS = new RegExp([
  '待办', '开会', '会议', '例会', '复盘', '评审', '对齐', '沟通', '约谈', '面试', '回访', '跟进', '对接', '联系', '催一下', '催款',
  '催单', '下单', '订单', '合同', '协议', '报价', '询价', '发票', '开票', '报销', '对账', '结算', '付款', '收款', '打款', '发货',
  '收货', '物流', '采购', '入库', '出库', '盘点', '验收', '交付', '提交', '递交', '汇报', '周报', '日报', '月报', 'PPT', '方案',
  '原型', '需求', '排期', '设计', '核对', '审核', '审批', '确认', '检查', '排查', '修复', '修改', '优化', '测试', '上线', '发布',
  '部署', '打包', '备份', '打印', '签字', '盖章', '寄件', '快递', '取件', '续费', '请假', '出差', '订票', '买', '处理', '整理',
  '汇总', '归档', '发送', '发邮件', '回邮件', '回消息', '回电话', '打电话', '写完', '完成', '准备', '安排', '巡检', '值班', '打卡',
  '体检', '修bug', '改bug',
].join('|'), 'i')
const CONTACT = /[回打接发给].{0,6}?(?:电话|邮件|消息|微信|文件|文档|表格|报告)/i
// The three clock forms count only standing on their own: "下午3点" is caught by its period word.
const CLOCK = /(?<![\u4e00-\u9fff])(?:\d{1,2}[:：]\d{2}|\d{1,2}点(?:半|\d{1,2}分?)?|(?:[一二三四五六七八九十两]{1,2})点半?)/
const TIME_WORDS = /今天|今晚|今早|明天|明早|明晚|大后天|后天|本周|这周|下周|月底|年底|周[一二三四五六日天]|星期[一二三四五六日天]|上午|下午|中午|晚上|傍晚|半小时后|\d+\s*(?:分钟后|小时后|天后)|\d{1,2}月\d{1,2}[日号]/

const CHAT_MODEL_SHORT_LIMIT = 30

function strip(text: string, prefix: RegExp): string | null {
  const match = prefix.exec(text)
  if (!match) return null
  const rest = text.slice(match[0].length).trim()
  return rest === '' ? text : rest
}

function isPayrollTask(text: string): boolean {
  return PAYROLL_VERBS.some((verb) => text.startsWith(verb)) && PAYROLL_NOUNS.test(text)
}

export function isSalaryQuery(text: string): boolean {
  if (isPayrollTask(text)) return false
  return SALARY_PAIR.test(text) || SALARY_WORDS.test(text)
}

function strongChat(text: string): boolean {
  return QUESTION_END.test(text) || GREETING.test(text) || CHAT_WORDS.test(text) || PARTICLE_END.test(text)
}

function looksLikeWork(text: string): boolean {
  return WORK_WORDS.test(text) || CONTACT.test(text) || CLOCK.test(text) || TIME_WORDS.test(text)
}

/**
 * Routes one line. `chatModel` says whether a model can be asked (a key, or a local server):
 * without one, short lines go to the todo list rather than to a reply that only says "set a key".
 */
export function classifyInput(input: string, mode: SecretaryMode, chatModel: boolean): ClassifiedInput {
  const text = input.trim()
  if (text === '') return { route: 'empty', text: '' }
  if (mode === 'todo') return { route: 'todo', text: strip(text, TODO_PREFIX) ?? text }
  const todo = strip(text, TODO_PREFIX)
  if (todo !== null) return { route: 'todo', text: todo }
  const chat = strip(text, CHAT_PREFIX)
  if (chat !== null) return { route: 'chat', text: chat }
  if (isSalaryQuery(text)) return { route: 'salary', text }
  if (mode === 'chat' || strongChat(text)) return { route: 'chat', text }
  if (CODE.test(text) || looksLikeWork(text)) return { route: 'todo', text }
  if (!chatModel && [...text].length <= CHAT_MODEL_SHORT_LIMIT) return { route: 'todo', text }
  return { route: 'chat', text }
}

const TODO_TAG = /\[\s*todo\s*[:：]([^\]]*)\]/i
const LEADING_TODO_TAG = /^\s*\[\s*todo\s*[:：][^\]]*\]/i

export interface TodoTag {
  /** The tag's text, trimmed; null without a tag or with an empty one. */
  todo: string | null
  /** The reply without the tag, trimmed. */
  rest: string
}

/** Takes the first "[TODO: …]" out of a model reply. */
export function parseTodoTag(reply: string): TodoTag {
  const match = TODO_TAG.exec(reply)
  if (!match) return { todo: null, rest: reply.trim() }
  const rest = (reply.slice(0, match.index) + reply.slice(match.index + match[0].length)).trim()
  const todo = match[1].trim()
  return { todo: todo === '' ? null : todo, rest }
}

/** What a streaming reply shows so far: a leading tag is the model's bookkeeping, not speech. */
export function withoutLeadingTodoTag(text: string): string {
  return text.replace(LEADING_TODO_TAG, '').trim()
}
