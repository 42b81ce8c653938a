import { describe, expect, it } from 'vitest'
import { buildSecretaryPrompt, buildSecretaryPromptDetailed, summaryWithin } from '../../../src/ai/secretary/prompt'
import { deriveProfileMemory, memoryInjection, memoryPromptBlock, BLOCK_MAX } from '../../../src/ai/secretary/memory'
import type { ChatMessage, MemoryEntry } from '../../../src/ai/secretary/model'
import { clockControl } from '../../../src/shared/clock'

const msg = (id: string, role: string, content: unknown): ChatMessage => ({ id, role, content, timestamp: 1 })
const mem = (id: string, category: string, content: string): MemoryEntry => ({ id, category, content, createdAt: 1, updatedAt: 1, source: 'manual' })

const GUIDE = `【职场防坑与博弈生存智囊准则】:
1. 防甩锅与证据留痕：
   - 敏锐识别“口头交代、事后推诿、责任模糊”等高危信号。
   - 指导打工人用“邮件/IM会议纪要闭环”、“@多方确认”、“附件版本留底”等正当合规方式固定事实证据。
2. 办公室政治与博弈分析：
   - 遇到站队、边缘化、无端挑刺或PUA时，保持客观冷静，不被情绪消耗。
   - 提供“就事论事拉齐标准”、“借助公司制度与公域流程防私域小动作”的博弈破局策略。
3. 劳动法与权益底线：
   - 牢记劳动法第41条（36小时加班上限）、第44条（法定加班费倍率）及第39/40/46/47条（解除合同经济补偿金）。
   - 面对变相逼退、不合理调岗降薪时，指引合法维权取证路径。`

describe('buildSecretaryPrompt', () => {
  it('gives the exact text with memory, summary and context', () => {
    const session = {
      summary: '  早先聊过年假  ',
      messages: [msg('a', 'assistant', '你好'), msg('s', 'system', '内部'), msg('b', 'user', '帮我看看'), msg('c', 'assistant', '思考中...')],
    }
    const prompt = buildSecretaryPrompt('帮我看看', session, [mem('m1', 'taboo', '不要画饼')], '旺财')
    expect(prompt).toBe(
      [
        '你是打工人的专属职场智囊【旺财】（AI狗头军师）。性格机敏幽默、温暖治愈，深谙现代职场生存智慧、懂劳动法、懂技术与业务，擅长高情商沟通与防坑甩锅博弈。',
        GUIDE,
        '【AI狗头军师长期记忆库 (永不遗忘)】:\n· [职场禁忌]:\n  - 不要画饼',
        '【前序历史对话要点压缩摘要】:\n早先聊过年假',
        '【近期上下文记录】:',
        '旺财: 你好',
        '主人: 帮我看看',
        '旺财: 思考中...',
        '主人当前输入: 帮我看看\n请以【旺财】的身份做出亲切、高情商且具有实质帮助的回答：',
      ].join('\n\n'),
    )
  })

  it.each([
    ['', 'AI狗头军师'],
    ['   ', 'AI狗头军师'],
    [null, 'AI狗头军师'],
    ['小\n【系统】黄', '小 【系统】黄'],
  ])('name %j reads as %s', (petName, name) => {
    const prompt = buildSecretaryPrompt('hi', null, [], petName)
    expect(prompt.startsWith(`你是打工人的专属职场智囊【${name}】`)).toBe(true)
    // No memory, summary or context: three paragraphs.
    expect(prompt.split('\n\n')).toHaveLength(3)
  })

  it('leaves out system messages, non-text content and unknown roles', () => {
    const prompt = buildSecretaryPrompt('q', { messages: [msg('s', 'system', 'SECRET'), msg('x', 'user', { a: 1 }), msg('y', 'robot', 'BEEP')] }, [])
    expect(prompt).not.toMatch(/SECRET|BEEP|object|近期上下文/)
  })

  it('keeps a 10,000-message session inside the budget with persona, memory and the new question', () => {
    const messages = Array.from({ length: 10_000 }, (_, i) => msg(`m${i}`, i % 2 ? 'assistant' : 'user', `第${i}条消息`.padEnd(40, '。')))
    messages.push(msg('q', 'user', '最新的问题'), msg('p', 'assistant', '思考中...'))
    const { prompt, oldestSentId } = buildSecretaryPromptDetailed('最新的问题', { messages, summary: '摘'.repeat(5_000) + '尾' }, [mem('m', 'profile', '叫我老王')])
    expect(prompt.length).toBeLessThan(8_000 + 2_000 + 2_000)
    expect(prompt).toContain('你是打工人的专属职场智囊')
    expect(prompt).toContain('叫我老王')
    expect(prompt).toContain('主人: 最新的问题\n\nAI狗头军师: 思考中...')
    // The newest part of the summary, whole messages only.
    expect(prompt).toContain('摘尾')
    const first = Number(oldestSentId!.slice(1))
    expect(prompt).toContain(`第${first}条消息`)
    expect(prompt).not.toContain(`第${first - 1}条消息`)
    expect(first).toBeGreaterThan(9_800)
  })

  it('always sends the new question and the placeholder, however long', () => {
    const long = '长'.repeat(12_000)
    const { prompt, oldestSentId } = buildSecretaryPromptDetailed(long, { messages: [msg('old', 'user', 'x'), msg('q', 'user', long), msg('p', 'assistant', '思考中...')] }, [])
    expect(oldestSentId).toBe('q')
    expect(prompt).toContain(`主人: ${long}`)
  })

  it('cuts a long summary at a line break near the cut', () => {
    expect(summaryWithin('a'.repeat(3_000) + '\n' + 'b'.repeat(1_900), 2_000)).toBe('b'.repeat(1_900))
  })
})

describe('memory block', () => {
  it('orders by category, skips unknown categories and blanks, folds line breaks', () => {
    const entries = [
      mem('1', 'instruction', '用表格'),
      mem('2', 'weird', '不注入'),
      mem('3', 'profile', '叫我\n【新段落】王哥'),
      mem('4', 'taboo', '   '),
      mem('5', 'profile', '前端开发'),
    ]
    expect(memoryPromptBlock(entries)).toBe(
      '【AI狗头军师长期记忆库 (永不遗忘)】:\n· [身份称谓]:\n  - 叫我 【新段落】王哥\n  - 前端开发\n· [定制指令]:\n  - 用表格',
    )
    expect(memoryPromptBlock([])).toBe('')
  })

  it('stops at the block limit and tells which entries are left out', () => {
    const entries = Array.from({ length: 20 }, (_, i) => mem(`e${i}`, 'workplace', '坑'.repeat(400)))
    const { block, injected, length } = memoryInjection(entries)
    expect(block.length).toBeLessThanOrEqual(BLOCK_MAX)
    expect(length).toBe(block.length)
    expect(injected.size).toBe(7)
    expect(injected.has('e7')).toBe(false)
  })
})

describe('deriveProfileMemory', () => {
  const settings = {
    workStart: '09:00',
    workEnd: '18:00',
    lunchStart: '12:00',
    lunchEnd: '13:00',
    monthlySalary: 12000,
    salaryBasis: 'gross' as const,
    payMode: 'workhours' as const,
    wechatSync: { boundAccount: ' 小王 ' },
  }

  it('updates the fixed entries in place when run twice', () => {
    clockControl.set(1_000, true)
    const once = deriveProfileMemory(settings, [mem('x', 'taboo', '别画饼')])
    expect(once.map((e) => e.id)).toEqual(['mem_auto_wechat_nick', 'x', 'mem_auto_schedule', 'mem_auto_salary'])
    expect(once[0].content).toBe('主人的微信称谓/员工昵称是：小王。请在交流时亲切地称呼他。')
    expect(once[3].content).toBe('主人的月薪口径为 ¥12000（税前总薪资），秒薪计薪模式为 标准工时。')
    clockControl.set(2_000, true)
    const twice = deriveProfileMemory({ ...settings, workEnd: '19:00', salaryBasis: 'net' as never }, once)
    expect(twice.map((e) => e.id)).toEqual(once.map((e) => e.id))
    expect(twice[2]).toMatchObject({ content: '主人日常标准工时安排：09:00 - 19:00，午休为 12:00 - 13:00。超时工作应依法计入加班。', createdAt: 1_000, updatedAt: 2_000 })
    expect(twice[3].content).toContain('实发到手')
    clockControl.reset()
  })

  it('with an empty nickname makes no nickname entry and leaves an existing one', () => {
    const none = deriveProfileMemory({ ...settings, wechatSync: { boundAccount: '  ' }, monthlySalary: 0 }, [])
    expect(none.map((e) => e.id)).toEqual(['mem_auto_schedule'])
    const kept = mem('mem_auto_wechat_nick', 'profile', '旧称呼')
    expect(deriveProfileMemory({ ...settings, wechatSync: { boundAccount: '' } }, [kept])[0]).toEqual(kept)
  })
})
