// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { FakeHost, installFakeStore } from '../../../src/host/testing'
import { LocalStoreClient } from '../../../src/store/localStore'
import { update } from '../../../src/store/sharedRecord'
import { SETTINGS_EDITOR, SettingsEditor } from '../../../src/control-center/settingsEditor'
import RemindersPage from '../../../src/control-center/reminders/RemindersPage.vue'
import LawPage from '../../../src/control-center/reminders/LawPage.vue'

async function remindersPage(stored: Record<string, unknown>) {
  const host = new FakeHost()
  const backend = installFakeStore(host, { 'ruvo.settings': JSON.stringify(stored) })
  const client = host.client('settings')
  const store = new LocalStoreClient(client)
  await store.init()
  const editor = new SettingsEditor(store, client, update)
  const wrapper = mount(RemindersPage, { global: { provide: { [SETTINGS_EDITOR as symbol]: editor } } })
  const saved = async () => {
    await editor.flush()
    return JSON.parse(backend.entries.get('ruvo.settings')!)
  }
  return { wrapper, editor, saved }
}

const input = (w: ReturnType<typeof mount>, path: string) => w.find(`[data-path="${path}"] input`)

describe('健康与提醒', () => {
  it('shows the entitlement and what is left, following the fields', async () => {
    const { wrapper, saved } = await remindersPage({ monthlySalary: 10_000, workYears: 12, annualLeaveUsed: 4 })
    expect(wrapper.find('[data-testid=leave-line]').text()).toBe('法定享有 10 天，剩余 6 天')
    await input(wrapper, 'annualLeaveUsed').setValue('2.5')
    expect(wrapper.find('[data-testid=leave-line]').text()).toBe('法定享有 10 天，剩余 7.5 天')
    await input(wrapper, 'workYears').setValue('0.5')
    expect(wrapper.find('[data-testid=leave-line]').text()).toBe('法定享有 0 天，剩余 0 天')
    expect(await saved()).toMatchObject({ workYears: 0.5, annualLeaveUsed: 2.5 })
  })

  it.each([
    ['standUpMinutes', '-5', '需为 0 到 480 的整数（0 表示关闭）'],
    ['standUpMinutes', '12.5', '需为 0 到 480 的整数（0 表示关闭）'],
    ['paydayOfMonth', '32', '发薪日需为 0 到 31 的整数（0 表示关闭）'],
    ['paydayOfMonth', '1.5', '发薪日需为 0 到 31 的整数（0 表示关闭）'],
    ['annualLeaveUsed', '-1', '天数需在 0 到 366 之间'],
    ['workYears', 'abc', '请输入数字'],
  ])('holds %s = %s at the field and saves nothing', async (path, text, message) => {
    const { wrapper, editor, saved } = await remindersPage({ monthlySalary: 10_000, standUpMinutes: 45, paydayOfMonth: 10 })
    const before = await saved()
    await input(wrapper, path).setValue(text)
    await flushPromises()
    expect(wrapper.find(`[data-path="${path}"]`).text()).toContain(message)
    expect(editor.hasInvalid).toBe(true)
    expect(await saved()).toEqual(before)
  })

  it('saves the stand-up interval and payday', async () => {
    const { wrapper, saved } = await remindersPage({ monthlySalary: 10_000 })
    expect(wrapper.text()).toContain('设为 0 表示关闭。建议 45-60 分钟起身喝水活络筋骨。')
    expect(wrapper.text()).toContain('设为 0 表示不提醒。发薪当天宠物会为你庆祝发工资！')
    await input(wrapper, 'standUpMinutes').setValue('50')
    await input(wrapper, 'paydayOfMonth').setValue('15')
    expect(await saved()).toMatchObject({ standUpMinutes: 50, paydayOfMonth: 15 })
  })
})

describe('劳动法速查', () => {
  it('cites the 8-hour day and 44-hour week of art. 36 and the 40-hour week of the 1995 State Council rule', () => {
    const text = mount(LawPage).text()
    expect(text).toContain('中华人民共和国劳动法及相关规定速查')
    expect(text).toMatch(/第36条：劳动者每日工作时间不超过 8 小时、平均每周工作时间不超过 44 小时/)
    expect(text).toMatch(/国务院关于职工工作时间的规定》（1995 年修订）：职工每日工作 8 小时、每周工作 40 小时/)
    for (const heading of ['📜1. 法定工时与计薪天数', '⏰2. 加班费法定倍率（第44条）', '🏖️3. 带薪年休假标准', '🛡️4. 离职经济补偿金标准 (N / N+1 / 2N)']) {
      expect(text).toContain(heading)
    }
    for (const figure of ['21.75', '(365 − 104) ÷ 12', '150%', '200%', '300%', '36 小时', '5 天', '10 天', '15 天', '第47条', '第87条']) {
      expect(text).toContain(figure)
    }
  })
})
