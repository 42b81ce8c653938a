// The pages' store through the real host: shared by all windows, durable once acknowledged.
import { afterAll, describe, expect, it } from 'vitest'
import { App } from './harness'

describe('LocalStore', () => {
  let app: App | undefined
  afterAll(async () => app?.stop())

  it('shares writes between windows and keeps an acknowledged write through kill -9', async () => {
    app = await App.start()
    await app.record('settings', ['ruvo:store-changed'])
    const big = 'x'.repeat(200_000)
    await app.evaluate('pet', `window.__ruvoTest.LocalStore.set('ruvo.overtime', '[{"start":1}]')`)
    await app.evaluate('pet', `window.__ruvoTest.LocalStore.set('e2e.big', ${JSON.stringify(big)})`)
    const [first] = await app.waitForEvent('settings', 'ruvo:store-changed')
    expect(first.payload).toMatchObject({ key: 'ruvo.overtime', value: '[{"start":1}]' })
    expect(await app.evaluate('settings', `window.__ruvoTest.LocalStore.get('ruvo.overtime')`)).toBe('[{"start":1}]')

    // Killed right after the acknowledgement: nothing may be lost.
    const home = app.home
    await app.evaluate('settings', `window.__ruvoTest.LocalStore.set('ruvo.attendance', '{"2026-12-13":{"in":1}}')`)
    await app.stop({ keepHome: true, signal: 'SIGKILL' })
    app = await App.start({ home })
    for (const label of ['pet', 'pet-hud'] as const) {
      expect(await app.evaluate(label, `window.__ruvoTest.LocalStore.get('ruvo.attendance')`)).toBe('{"2026-12-13":{"in":1}}')
    }
    expect(await app.evaluate('pet', `window.__ruvoTest.LocalStore.get('e2e.big').length`)).toBe(big.length)
  })
})
