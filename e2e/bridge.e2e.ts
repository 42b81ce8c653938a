// Commands and events between the real pages and the host.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { App, labels, waitUntil } from './harness'

describe('command bridge', () => {
  let app: App
  beforeAll(async () => {
    app = await App.start()
  })
  afterAll(async () => app?.stop())

  it('answers commands from every window', async () => {
    for (const label of labels) {
      expect(await app.invoke(label, 'get_data_dir')).toEqual({ ok: true, value: join(app.home, 'data') })
    }
  })

  it('rejects bad calls with a text naming the argument and the command', async () => {
    const bad = await app.invoke('pet', 'save_app_state', {})
    expect(bad.ok).toBe(false)
    expect(!bad.ok && bad.error).toMatch(/save_app_state.*kv/)
    const unknown = await app.invoke('pet', 'format_disk')
    expect(!unknown.ok && unknown.error).toContain('format_disk')
  })

  it('delivers a page event to all four windows, the sender included', async () => {
    for (const label of labels) await app.record(label, ['ruvo:hud-say'])
    await app.evaluate('pet', `window.__ruvoTest.host.emit('ruvo:hud-say', { text: '下班啦', ms: 3000, warn: false }); true`)
    for (const label of labels) {
      const [event] = await app.waitForEvent(label, 'ruvo:hud-say')
      expect(event.payload).toEqual({ text: '下班啦', ms: 3000, warn: false })
    }
  })

  it('keeps the order of events from one sender', async () => {
    await app.record('settings', ['e2e-order'])
    await app.evaluate('pet', `for (let i = 0; i < 200; i++) window.__ruvoTest.host.emit('e2e-order', i); true`)
    const events = await app.waitForEvent('settings', 'e2e-order', 200)
    expect(events.map((e) => e.payload)).toEqual([...Array(200).keys()])
  })

  it('does not let a page send the events only the host sends', async () => {
    await app.record('pet-hud', ['ruvo:boss', 'e2e-after-forgery'])
    await app.evaluate('settings', `window.__ruvoTest.host.emit('ruvo:boss', true); window.__ruvoTest.host.emit('e2e-after-forgery', 1); true`)
    // Events from one sender arrive in order: once the later one is here, the forged one never will be.
    await app.waitForEvent('pet-hud', 'e2e-after-forgery')
    expect(await app.recorded('pet-hud', 'ruvo:boss')).toEqual([])
  })

  it('saves and loads the state file and announces the save', async () => {
    await app.record('pet', ['ruvo:state-changed'])
    const kv = { 'ruvo.todos': [{ id: 1, title: '交付原型' }], n: 5 }
    expect(await app.invoke('settings', 'save_app_state', { kv })).toEqual({ ok: true, value: null })
    await app.waitForEvent('pet', 'ruvo:state-changed')
    expect(await app.invoke('pet-hud', 'load_app_state')).toEqual({ ok: true, value: { version: 1, kv } })
    const file = readFileSync(join(app.home, 'data', 'state.json'), 'utf8')
    expect(file.startsWith('{\n  "version": 1,\n  "kv": {\n    ')).toBe(true)
  })

  it('tells a page where its window moved and lets it hide its window', async () => {
    await app.evaluate('pet', `window.__ruvoTest.moves = []; window.__ruvoTest.host.window.onMoved(p => window.__ruvoTest.moves.push(p)); true`)
    app.xdotool('windowmove', app.windowId('pet')!, '600', '400')
    await waitUntil(async () => (await app.evaluate<unknown[]>('pet', 'window.__ruvoTest.moves')).length > 0, 'a move notice')
    const moves = await app.evaluate<{ x: number; y: number }[]>('pet', 'window.__ruvoTest.moves')
    expect(moves.at(-1)).toEqual({ x: 600, y: 400 })
    await app.evaluate('pet-hud', `window.__ruvoTest.host.window.hide(); true`)
    await app.evaluate('pet', `window.__ruvoTest.host.window.hide(); true`)
    await waitUntil(() => !app.isViewable('pet'), 'the pet to hide itself')
    expect((await app.invoke('settings', 'wake_pet_window')).ok).toBe(true)
    await waitUntil(() => app.isViewable('pet'), 'the pet to come back')
  })

  it('keeps every view on the app origin', async () => {
    await app.evaluate('settings', `location.href = 'https://example.invalid/'; true`)
    await new Promise((r) => setTimeout(r, 500))
    expect(await app.evaluate('settings', 'location.href')).toBe('ruvo://app/settings.html')
    await app.evaluate('settings', `window.open('ruvo://app/index.html'); window.open('https://example.invalid/'); true`)
    await new Promise((r) => setTimeout(r, 500))
    expect((await app.pageUrls()).sort()).toEqual(labels.map((l) => `ruvo://app/${l === 'pet' ? 'index' : l}.html`).sort())
    // A frame of foreign content inside a page gets no access to the host.
    const framed = await app.evaluate<string>(
      'settings',
      `new Promise(res => { const f = document.createElement('iframe');
         f.srcdoc = '<p>x</p>'; f.onload = () => res(typeof f.contentWindow.qt); document.body.appendChild(f) })`,
    )
    expect(framed).toBe('undefined')
  })
})
