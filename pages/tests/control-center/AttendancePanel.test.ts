// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient } from '../../src/store/localStore'
import { DEFAULT_SETTINGS } from '../../src/settings/settingsDefaults'
import { clockControl } from '../../src/shared/clock'
import { SHELL_CONTEXT } from '../../src/control-center/shell/shellContext'
import AttendancePanel from '../../src/control-center/attendance/AttendancePanel.vue'

const at = (h: number, m: number, day = 14) => new Date(2026, 11, day, h, m).getTime()

async function panel(initial: Record<string, string> = {}) {
  const host = new FakeHost()
  const backend = installFakeStore(host, { 'ruvo.settings': JSON.stringify({ ...DEFAULT_SETTINGS, monthlySalary: 17_400 }), ...initial })
  host.handle('get_idle_ms', () => 0)
  const client = host.client('settings')
  const store = new LocalStoreClient(client)
  await store.init()
  const wrapper = mount(AttendancePanel, { global: { provide: { [SHELL_CONTEXT as symbol]: { host: client, store } } } })
  await flushPromises()
  const ledger = () => JSON.parse(backend.entries.get('ruvo.attendance') ?? '{}')
  return { host, backend, store, wrapper, ledger }
}

afterEach(() => clockControl.reset())

describe('AttendancePanel', () => {
  it('signs in at 09:05 as late and shows it in the pill; signs out keeping the clock-in', async () => {
    clockControl.set(at(9, 5), true)
    const { wrapper, ledger } = await panel()
    expect(wrapper.get('[data-testid="today-pill"]').text()).toBe('⏰ 今日未签到')
    await wrapper.get('[data-testid="sign-in"]').trigger('click')
    await flushPromises()
    expect(ledger()['2026-12-14']).toMatchObject({ clockIn: '09:05', status: 'late', source: 'manual' })
    expect(wrapper.get('[data-testid="today-pill"]').text()).toBe('⏰ 09:05 已签')
    expect(wrapper.get('[data-testid="today-pill"]').attributes('title')).toBe('迟到 5 分钟')
    clockControl.set(at(17, 30), true)
    await wrapper.get('[data-testid="sign-out"]').trigger('click')
    await flushPromises()
    expect(ledger()['2026-12-14']).toMatchObject({ clockIn: '09:05', clockOut: '17:30', status: 'late_early' })
    expect(wrapper.get('[data-testid="editor-state"]').text()).toContain('✏️ 已手动锁定')
  })

  it('does not save a clock-out before the clock-in, and says why at the field', async () => {
    clockControl.set(at(10, 0), true)
    const { wrapper, backend } = await panel()
    const out = wrapper.get('[data-testid="clock-out"] input')
    await out.setValue('08:30')
    await out.trigger('blur')
    await flushPromises()
    expect(backend.entries.has('ruvo.attendance')).toBe(false)
    expect(wrapper.get('[data-testid="clock-out"]').text()).toContain('签退时间不能早于签到时间')
    expect(wrapper.get('[data-testid="save"]').attributes('disabled')).toBeDefined()
    await out.setValue('17:00')
    await out.trigger('blur')
    await flushPromises()
    expect(JSON.parse(backend.entries.get('ruvo.attendance')!)['2026-12-14']).toMatchObject({ clockIn: '09:00', clockOut: '17:00', status: 'early' })
    expect(wrapper.get('[data-testid="save"]').text()).toBe('✅ 已同步到日历')
  })

  it('clears a day into the cleared list and back to an empty editor', async () => {
    clockControl.set(at(10, 0), true)
    const day = { date: '2026-12-14', clockIn: '09:00', status: 'normal', source: 'auto', updatedAt: 1 }
    const { wrapper, backend, ledger } = await panel({ 'ruvo.attendance': JSON.stringify({ '2026-12-14': day }) })
    expect(wrapper.get('[data-testid="editor-state"]').text()).toContain('🤖 系统自动记录')
    await wrapper.findAll('button').find((b) => b.text() === '🗑️ 清除记录')!.trigger('click')
    await flushPromises()
    expect(ledger()).toEqual({})
    expect(JSON.parse(backend.entries.get('ruvo.attendance_cleared')!)).toEqual(['2026-12-14'])
    expect(wrapper.get('[data-testid="editor-state"]').text()).toBe('⚪ 未记录考勤')
    expect(wrapper.get('[data-testid="save"]').text()).toBe('🗑️ 已清除记录')
  })

  it('switches tracking off and on, and lists sessions with their delete buttons', async () => {
    clockControl.set(at(9, 30), true)
    const { wrapper, backend, ledger } = await panel({
      'ruvo.attendance_auto': 'false',
      'ruvo.overtime': JSON.stringify([{ start: at(19, 0, 11), end: at(21, 0, 11) }]),
    })
    const toggle = wrapper.get('[data-testid="auto-toggle"]')
    expect(toggle.text()).toBe('🤖 自动记录: 关')
    await toggle.trigger('click')
    await flushPromises()
    expect(backend.entries.get('ruvo.attendance_auto')).toBe('true')
    expect(toggle.text()).toBe('🤖 自动记录: 开')
    expect(ledger()['2026-12-14']).toMatchObject({ clockIn: '09:30', source: 'auto' })
    await wrapper.findAll('[role="tab"]')[1].trigger('click')
    expect(wrapper.findAll('[role="tab"]')[1].text()).toBe('📋 加班清单 (1)')
    await wrapper.findAll('button').find((b) => b.text() === '删除')!.trigger('click')
    await flushPromises()
    expect(backend.entries.get('ruvo.overtime')).toBe('[]')
    expect(wrapper.text()).toContain('暂无加班记录')
  })
})
