// The pages' store through the real host: shared by all windows, durable once acknowledged.
import { afterAll, describe, expect, it } from 'vitest'
import { App, type Label } from './harness'

/** The announcement of `key` a window recorded (pages write keys of their own meanwhile). */
async function announcement(app: App, label: Label, key: string) {
  for (let i = 0; i < 150; i++) {
    const found = (await app.recorded(label, 'ruvo:store-changed')).find((e) => (e.payload as { key: string }).key === key)
    if (found) return found.payload
    await new Promise((r) => setTimeout(r, 100))
  }
  throw new Error(`${label} heard no change of ${key}`)
}

describe('LocalStore', () => {
  let app: App | undefined
  afterAll(async () => app?.stop())

  it('shares writes between windows and keeps an acknowledged write through kill -9', async () => {
    app = await App.start()
    await app.record('settings', ['ruvo:store-changed'])
    const big = 'x'.repeat(200_000)
    await app.evaluate('pet', `window.__ruvoTest.LocalStore.set('e2e.overtime', '[{"start":1}]')`)
    await app.evaluate('pet', `window.__ruvoTest.LocalStore.set('e2e.big', ${JSON.stringify(big)})`)
    expect(await announcement(app, 'settings', 'e2e.overtime')).toMatchObject({ value: '[{"start":1}]' })
    expect(await app.evaluate('settings', `window.__ruvoTest.LocalStore.get('e2e.overtime')`)).toBe('[{"start":1}]')

    // Killed right after the acknowledgement: nothing may be lost.
    const home = app.home
    await app.evaluate('settings', `window.__ruvoTest.LocalStore.set('e2e.attendance', '{"2026-12-13":{"in":1}}')`)
    await app.stop({ keepHome: true, signal: 'SIGKILL' })
    app = await App.start({ home })
    for (const label of ['pet', 'pet-hud'] as const) {
      expect(await app.evaluate(label, `window.__ruvoTest.LocalStore.get('e2e.attendance')`)).toBe('{"2026-12-13":{"in":1}}')
    }
    expect(await app.evaluate('pet', `window.__ruvoTest.LocalStore.get('e2e.big').length`)).toBe(big.length)
  })

  it('refuses text that is not valid UTF-16 as it arrives through the channel, and an empty key', async () => {
    await app?.stop()
    app = await App.start()
    const refusals = await app.evaluate<string[]>(
      'pet',
      `(async () => { const h = window.__ruvoTest.host; const out = [];
         for (const args of [{ key: 'e2e.\\ud800', value: 'v' }, { key: 'e2e.\\udc00', value: 'v' },
                             { key: 'e2e.v', value: 'a\\udfffb' }, { key: '', value: 'v' }]) {
           await h.invoke('store_set', args).then(() => out.push('stored'), (e) => out.push(e.message)) }
         await h.invoke('store_apply', { changes: [{ key: 'e2e.ok', value: '1' }, { key: 'e2e.w', value: '\\ud83d' }] })
           .then(() => out.push('stored'), (e) => out.push(e.message))
         return out })()`,
    )
    expect(refusals).toEqual([
      '写入数据存储失败: 键含有不成对的代理字符，不是有效的文本',
      '写入数据存储失败: 键含有不成对的代理字符，不是有效的文本',
      '写入数据存储失败: e2e.v 的值含有不成对的代理字符，不是有效的文本',
      '写入数据存储失败: 键不能为空',
      '写入数据存储失败: e2e.w 的值含有不成对的代理字符，不是有效的文本',
    ])
    // A surrogate pair is stored whole and comes back whole after a restart.
    await app.evaluate('pet', `window.__ruvoTest.LocalStore.set('e2e.\\ud83d\\udc15', '\\ud83d\\udc15 狗')`)
    const home = app.home
    await app.stop({ keepHome: true })
    app = await App.start({ home })
    expect(await app.evaluate('settings', `JSON.stringify(window.__ruvoTest.LocalStore.keys().filter(k => k.startsWith('e2e.')))`)).toBe(
      JSON.stringify(['e2e.🐕']),
    )
    expect(await app.evaluate('settings', `window.__ruvoTest.LocalStore.get('e2e.🐕')`)).toBe('🐕 狗')
  })

  it('announces large values by size, keeps cold keys out of every copy, and keeps conditional and cold writes through kill -9', async () => {
    await app?.stop()
    app = await App.start()
    await app.record('settings', ['ruvo:store-changed'])
    const big = 70_000
    await app.evaluate('pet', `window.__ruvoTest.LocalStore.set('e2e.big', 'b'.repeat(${big}))`)
    const announced = await announcement(app, 'settings', 'e2e.big')
    expect(announced).toMatchObject({ size: big })
    expect(announced).not.toHaveProperty('value')
    await app.evaluate('settings', `new Promise(r => { const f = () => window.__ruvoTest.LocalStore.get('e2e.big')?.length === ${big} ? r(true) : setTimeout(f, 10); f() })`)

    // Cold keys: the host's table is the one the pages use; out of the copy, read on demand.
    const log = 'ruvo.chat_log_v2.0001'
    await app.evaluate('pet', `window.__ruvoTest.LocalStore.set('${log}', '["你好"]')`)
    expect(await app.evaluate('settings', `window.__ruvoTest.LocalStore.keys().includes('${log}')`)).toBe(false)
    expect(await app.evaluate('settings', `window.__ruvoTest.LocalStore.getCold('${log}')`)).toBe('["你好"]')
    const snapshot = await app.evaluate<{ cold: string[]; entries: Record<string, string> }>(
      'pet', `window.__ruvoTest.host.fetchData('/__store/snapshot')`)
    expect(snapshot.cold).toEqual(['ruvo.chat_log_v2.', 'ruvo.chat_sessions_v2'])
    expect(Object.keys(snapshot.entries)).not.toContain(log)

    // Two windows write on the same copy: the host takes the first and refuses the second.
    // Both copies are taken first, so the second write cannot start from the first one's result.
    const writers = ['pet', 'pet-hud'] as const
    const copies = await Promise.all(writers.map((label) => app!.evaluate<number>(label, `window.__ruvoTest.LocalStore.seq`)))
    const outcomes = await Promise.all(
      writers.map((label, i) =>
        app!.evaluate<{ committed: boolean }>(label, `window.__ruvoTest.LocalStore.writeIfUnchanged(
          [{ key: 'e2e.todos', value: '${label}' }], ${copies[i]}, ['e2e.todos'])`),
      ),
    )
    expect(outcomes.map((o) => o.committed).sort()).toEqual([false, true])
    const winner = outcomes[0].committed ? 'pet' : 'pet-hud'
    await app.evaluate('settings', `window.__ruvoTest.LocalStore.set('${log}', '["你好","再见"]')`)
    const home = app.home
    await app.stop({ keepHome: true, signal: 'SIGKILL' })
    app = await App.start({ home })
    expect(await app.evaluate('pet', `window.__ruvoTest.LocalStore.get('e2e.todos')`)).toBe(winner)
    expect(await app.evaluate('pet', `window.__ruvoTest.LocalStore.getCold('${log}')`)).toBe('["你好","再见"]')
    expect(await app.evaluate('pet', `window.__ruvoTest.LocalStore.keys().includes('${log}')`)).toBe(false)
  })
})
