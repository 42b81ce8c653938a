// The control center's one editor of the settings record: debounced saves through the
// shared-record helper, failures shown and retried, records from other windows adopted with
// the pending edits laid over them, and a full reload dropping them.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeHost, installFakeStore } from '../../src/host/testing'
import { LocalStoreClient } from '../../src/store/localStore'
import { update } from '../../src/store/sharedRecord'
import { SettingsEditor, savingText } from '../../src/control-center/settingsEditor'
import { completeSettings } from '../../src/settings/settings'

const KEY = 'ruvo.settings'

async function setup(initial: Record<string, unknown> = { monthlySalary: 8000 }, failWith?: (key: string) => string | null, transportDelay = false) {
  const host = new FakeHost({ transportDelay })
  const backend = installFakeStore(host, { [KEY]: JSON.stringify(initial) }, { failWith })
  const client = host.client('settings')
  const settingsWindow = new LocalStoreClient(client)
  const petWindow = new LocalStoreClient(host.client('pet'))
  await Promise.all([settingsWindow.init(), petWindow.init()])
  const emitted: string[] = []
  const spyClient = { ...client, emit: (name: string) => emitted.push(name), listen: client.listen.bind(client), invoke: client.invoke.bind(client) }
  const editor = new SettingsEditor(settingsWindow, spyClient as never, update)
  const stored = () => completeSettings(JSON.parse(backend.entries.get(KEY) ?? '{}'))
  return { host, backend, settingsWindow, petWindow, editor, stored, emitted }
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('the settings editor', () => {
  it('saves 200 ms after the last edit, once, then says so', async () => {
    const { editor, stored, emitted } = await setup()
    editor.edit((s) => (s.monthlySalary = 9000))
    await vi.advanceTimersByTimeAsync(150)
    editor.edit((s) => (s.workStart = '08:30'))
    expect(savingText(editor.status.value, editor.error.value, editor.hasInvalid)).toBe('正在保存...')
    await vi.advanceTimersByTimeAsync(150)
    expect(stored().monthlySalary).toBe(8000)
    await vi.advanceTimersByTimeAsync(100)
    expect(stored()).toMatchObject({ monthlySalary: 9000, workStart: '08:30' })
    expect(emitted).toEqual(['ruvo:changed'])
    expect(savingText(editor.status.value, editor.error.value, editor.hasInvalid)).toBe('配置已实时同步')
  })

  it('shows a refused write as failed, keeps the edit, and saves it on retry', async () => {
    let refuse = true
    const { editor, stored } = await setup(undefined, () => (refuse ? '磁盘已满' : null))
    editor.edit((s) => (s.monthlySalary = 12000))
    await vi.advanceTimersByTimeAsync(250)
    expect(editor.status.value).toBe('failed')
    expect(savingText(editor.status.value, editor.error.value, editor.hasInvalid)).toBe('保存失败：磁盘已满')
    expect(editor.settings.monthlySalary).toBe(12000)
    expect(stored().monthlySalary).toBe(8000)
    refuse = false
    await editor.retry()
    expect(stored().monthlySalary).toBe(12000)
    expect(editor.status.value).toBe('synced')
  })

  it('adopts a record written by another window and lays the pending edit over it', async () => {
    const { editor, petWindow, stored } = await setup({ monthlySalary: 8000, workEnd: '18:00' })
    editor.edit((s) => (s.workStart = '10:00'))
    // A restore in another window lands while our save is still waiting for its timer.
    await petWindow.set(KEY, JSON.stringify({ monthlySalary: 15000, workEnd: '19:00' }))
    expect(editor.settings).toMatchObject({ monthlySalary: 15000, workEnd: '19:00', workStart: '10:00' })
    await vi.advanceTimersByTimeAsync(250)
    expect(stored()).toMatchObject({ monthlySalary: 15000, workEnd: '19:00', workStart: '10:00' })
  })

  it('merges with a record another window wrote that this window had not seen yet', async () => {
    vi.useRealTimers()
    const { editor, petWindow, stored } = await setup(undefined, undefined, true)
    editor.edit((s) => (s.petName = '旺财'))
    // The other write reaches the host first; ours, made on the older copy, is refused and
    // its edit runs again on the newer record.
    const other = petWindow.set(KEY, JSON.stringify({ monthlySalary: 20000 }))
    const save = editor.flush()
    await Promise.all([other, save])
    await new Promise((r) => setTimeout(r, 50))
    expect(stored()).toMatchObject({ monthlySalary: 20000, petName: '旺财' })
    expect(editor.settings).toMatchObject({ monthlySalary: 20000, petName: '旺财' })
  })

  it('a full reload drops pending edits and held input and shows the stored record', async () => {
    const { editor, stored } = await setup()
    editor.edit((s) => (s.monthlySalary = 1))
    editor.holdInvalid('number:monthlySalary', true)
    expect(savingText(editor.status.value, editor.error.value, editor.hasInvalid)).toBe('未保存')
    editor.reload()
    await vi.advanceTimersByTimeAsync(500)
    expect(editor.settings.monthlySalary).toBe(8000)
    expect(stored().monthlySalary).toBe(8000)
    expect(editor.hasInvalid).toBe(false)
    expect(editor.status.value).toBe('synced')
  })

  it('flush saves at once, without waiting for the timer (a window being hidden)', async () => {
    const { editor, stored } = await setup()
    editor.edit((s) => (s.monthlySalary = 7000))
    await editor.flush()
    expect(stored().monthlySalary).toBe(7000)
    expect(editor.pendingCount).toBe(0)
  })
})
