import { describe, expect, it } from 'vitest'
import {
  classifyInput, nextSecretaryMode, parseTodoTag, readSecretaryMode, withoutLeadingTodoTag, type InputRoute, type SecretaryMode,
} from '../../src/ai/secretaryRouting'

type Row = [input: string, mode: SecretaryMode, chatModel: boolean, route: InputRoute, text?: string]

describe('classifyInput', () => {
  const rows: Row[] = [
    // empty
    ['', 'auto', true, 'empty', ''],
    ['   ', 'todo', false, 'empty', ''],
    // todo prefixes, in any mode; the prefix comes off unless nothing would remain
    ['#买牛奶', 'auto', true, 'todo', '买牛奶'],
    ['#买牛奶', 'chat', true, 'todo', '买牛奶'],
    ['＃ 买牛奶', 'chat', true, 'todo', '买牛奶'],
    ['#', 'chat', true, 'todo', '#'],
    ['/todo   写周报吧', 'auto', true, 'todo', '写周报吧'],
    ['TODO：整理发票', 'auto', true, 'todo', '整理发票'],
    ['todo 整理发票', 'chat', true, 'todo', '整理发票'],
    ['待办: 约王总', 'auto', true, 'todo', '约王总'],
    ['提醒我 喝水', 'auto', true, 'todo', '喝水'],
    ['提醒，喝水', 'auto', true, 'todo', '喝水'],
    ['记一下交房租', 'auto', true, 'todo', '交房租'],
    ['记录一下：交房租', 'chat', true, 'todo', '交房租'],
    ['记待办', 'auto', true, 'todo', '记待办'],
    // todo mode takes everything, cleaned of a todo prefix only
    ['你好', 'todo', true, 'todo', '你好'],
    ['今天赚了多少', 'todo', true, 'todo', '今天赚了多少'],
    ['备忘 订单002', 'todo', true, 'todo', '订单002'],
    // chat prefixes
    ['/chat 写个开场白', 'auto', true, 'chat', '写个开场白'],
    ['聊聊：最近好忙', 'auto', false, 'chat', '最近好忙'],
    ['问一下 周报怎么写', 'auto', true, 'chat', '周报怎么写'],
    // salary, unless it is a payroll task
    ['今天赚了多少', 'auto', true, 'salary'],
    ['现在一共挣了多少钱', 'chat', true, 'salary'],
    ['我的时薪', 'auto', false, 'salary'],
    ['窝囊费多少', 'auto', true, 'salary'],
    ['核对本月工资表', 'auto', true, 'todo'],
    ['发给财务本月工资条', 'chat', true, 'chat'],
    // chat mode, once no prefix or salary matched
    ['订单002', 'chat', true, 'chat'],
    ['明天下午3点 交付原型', 'chat', true, 'chat'],
    // strong chat signals
    ['你好', 'auto', true, 'chat'],
    ['你好', 'auto', false, 'chat'],
    ['Hello!', 'auto', false, 'chat'],
    ['老板 hi～', 'auto', false, 'chat'],
    ['哈哈哈哈', 'auto', false, 'chat'],
    ['这个需求要做吗', 'auto', false, 'chat'],
    ['会议几点开？', 'auto', false, 'chat'],
    ['好累啊今天开会开到现在', 'auto', false, 'chat'],
    ['为什么周报总被退', 'auto', false, 'chat'],
    ['hiking plan', 'auto', false, 'todo'],
    // codes and tickets
    ['订单002', 'auto', true, 'todo'],
    ['工单 123456', 'auto', true, 'todo'],
    ['JIRA-1234', 'auto', true, 'todo'],
    ['A-12', 'auto', true, 'chat'],
    // work words and time forms
    ['跟进一下供应商那边的进度和交付日期安排，还有合同的细节', 'auto', true, 'todo'],
    ['给老李回个电话', 'auto', true, 'todo'],
    ['明天下午3点 交付原型', 'auto', true, 'todo'],
    ['3月5号 去医院', 'auto', true, 'todo'],
    ['10:30 到公司楼下等快递员过来一起把那些东西搬上楼去', 'auto', true, 'todo'],
    ['三点半 去楼下拿东西然后带去会议室给大家一起分享一下吧', 'auto', true, 'todo'],
    ['20分钟后 去把锅里的汤关火然后再继续炖上一会儿吧', 'auto', true, 'todo'],
    // "三点" inside a word is no clock time
    ['我觉得下三点水的字都挺好看的尤其是书法作品里面写出来的那种感觉', 'auto', true, 'chat'],
    // the 30-character rule without a model
    ['猫咪掉毛很严重', 'auto', false, 'todo'],
    ['猫咪掉毛很严重', 'auto', true, 'chat'],
    ['一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十', 'auto', false, 'todo'],
    ['一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一', 'auto', false, 'chat'],
  ]
  it.each(rows)('%s (%s, model %s) → %s', (input, mode, chatModel, route, text) => {
    const out = classifyInput(input, mode, chatModel)
    expect(out.route).toBe(route)
    expect(out.text).toBe(text ?? input.trim())
  })
})

describe('secretary modes', () => {
  it('reads anything unknown as auto and cycles auto → todo → chat → auto', () => {
    expect([null, '', 'AUTO', '"todo"', 3].map(readSecretaryMode)).toEqual(['auto', 'auto', 'auto', 'auto', 'auto'])
    expect(readSecretaryMode('chat')).toBe('chat')
    expect(nextSecretaryMode('auto')).toBe('todo')
    expect(nextSecretaryMode('todo')).toBe('chat')
    expect(nextSecretaryMode('chat')).toBe('auto')
  })
})

describe('parseTodoTag', () => {
  it.each([
    ['[TODO: 周五前交方案] 好的，已经帮你记下啦', '周五前交方案', '好的，已经帮你记下啦'],
    ['收到～ [todo：明天 开会] 记得带电脑', '明天 开会', '收到～  记得带电脑'],
    ['[TODO: a] [TODO: b]', 'a', '[TODO: b]'],
    ['[TODO: ] 好的', null, '好的'],
    ['没有标签的回答', null, '没有标签的回答'],
  ])('%s', (reply, todo, rest) => {
    expect(parseTodoTag(reply)).toEqual({ todo, rest })
  })

  it('hides only a leading tag while the reply streams', () => {
    expect(withoutLeadingTodoTag('  [TODO: 交周报] 好的')).toBe('好的')
    expect(withoutLeadingTodoTag('[TODO: 交周')).toBe('[TODO: 交周')
    expect(withoutLeadingTodoTag('好的 [TODO: x]')).toBe('好的 [TODO: x]')
  })
})
