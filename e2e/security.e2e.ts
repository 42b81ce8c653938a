// What a script smuggled into one of the pages (a model reply, a job posting, a support message)
// could do, tried for real: read the user's files, take the window away from the app, run code
// that the app did not ship, or speak with the host's voice.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, labels, waitUntil, type Label } from './harness'

interface Violation {
  directive: string
  blocked: string
  sample: string
}

const violations = (app: App, label: Label) => app.evaluate<Violation[]>(label, 'window.__RUVO_CSP_VIOLATIONS__')

describe('page security', () => {
  let app: App
  beforeAll(async () => {
    app = await App.start()
  })
  afterAll(async () => app?.stop())

  it('serves every page with its content security policy, and every page starts within it', async () => {
    for (const label of labels) {
      const page = label === 'pet' ? 'index.html' : `${label}.html`
      const header = await app.evaluate<string | null>(
        label,
        `new Promise(res => { const x = new XMLHttpRequest(); x.open('GET', 'ruvo://app/${page}');
           x.onload = () => res(x.getResponseHeader('Content-Security-Policy')); x.onerror = () => res('error'); x.send() })`,
      )
      expect(header).toContain("script-src 'self'")
      expect(header).toContain("object-src 'none'")
      // No policy in the markup: what is enforced comes from the header.
      expect(await app.evaluate(label, `document.querySelectorAll('meta[http-equiv]').length`)).toBe(0)
      expect(await app.evaluate(label, 'document.characterSet')).toBe('UTF-8')
      // The page booted (the harness waits for its store) without a single violation; the
      // channel library injected by the host ran too.
      expect(await app.evaluate(label, `typeof QWebChannel`)).toBe('function')
      expect(await violations(app, label)).toEqual([])
    }
  })

  it('runs no script the app did not ship and reports each attempt', async () => {
    await app.evaluate(
      'settings',
      `(() => {
        const s = document.createElement('script'); s.textContent = 'window.__inlineRan = true'; document.head.appendChild(s);
        const d = document.createElement('div'); d.innerHTML = '<img src="data:," onerror="window.__attributeRan = true">';
        document.body.appendChild(d);
        const a = document.createElement('a'); a.href = 'javascript:window.__urlRan = true'; document.body.appendChild(a); a.click();
        // From a timer, so that the page itself (not the test's evaluation) asks for eval.
        setTimeout(() => { try { new Function('window.__evalRan = true')() } catch (e) { window.__evalError = e.name } }, 0);
        setTimeout('window.__stringTimerRan = true', 0);
        const o = document.createElement('object'); o.data = 'ruvo://app/index.html'; document.body.appendChild(o);
        return true })()`,
    )
    await sleep(500)
    const ran = await app.evaluate(
      'settings',
      `[window.__inlineRan, window.__attributeRan, window.__urlRan, window.__evalRan, window.__stringTimerRan]`,
    )
    expect(ran).toEqual([null, null, null, null, null])
    expect(await app.evaluate('settings', 'window.__evalError')).toBe('EvalError')
    const directives = (await violations(app, 'settings')).map((v) => v.directive)
    expect(directives).toEqual(expect.arrayContaining(['script-src-elem', 'script-src-attr', 'script-src', 'object-src']))
    expect(directives.filter((d) => d === 'script-src').length).toBeGreaterThanOrEqual(2) // eval and the string timer
  })

  it('reaches no network origin from a page, and still draws pictures of the app, data: and blob:', async () => {
    const before = (await violations(app, 'pet')).length
    const loaded = await app.evaluate<Record<string, boolean>>(
      'pet',
      `(async () => {
        const load = (src) => new Promise(res => { const i = new Image(); i.onload = () => res(true); i.onerror = () => res(false); i.src = src });
        const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
        const blob = new Blob([Uint8Array.from(atob(png), c => c.charCodeAt(0))], { type: 'image/png' });
        const xhr = await new Promise(res => { const x = new XMLHttpRequest(); x.open('GET', 'http://127.0.0.1:9/x');
          x.onload = () => res(true); x.onerror = () => res(false); x.send() });
        const fetched = await fetch('https://example.invalid/x').then(() => true, () => false);
        return { data: await load('data:image/png;base64,' + png), blob: await load(URL.createObjectURL(blob)),
                 remoteImage: await load('https://example.invalid/x.png'), xhr, fetched } })()`,
    )
    expect(loaded).toEqual({ data: true, blob: true, remoteImage: false, xhr: false, fetched: false })
    const blocked = (await violations(app, 'pet')).slice(before).map((v) => `${v.directive} ${v.blocked}`)
    expect(blocked).toEqual(
      expect.arrayContaining(['img-src https://example.invalid/x.png', 'connect-src http://127.0.0.1:9/x', 'connect-src https://example.invalid/x']),
    )
  })

  it('reads no local file, even with the policy out of the way', async () => {
    // The policy alone would stop these; with it bypassed (for documents loaded from now on)
    // the engine itself must refuse them.
    const client = app.clients.get('awakening')!
    const reload = async () => {
      await app.evaluate('awakening', 'window.__beforeReload = true')
      await client.Page.reload({})
      await waitUntil(
        () => app.evaluate<boolean>('awakening', '!window.__beforeReload && !!window.__ruvoTest?.LocalStore').catch(() => false),
        'the page to load again',
      )
    }
    await client.Page.enable()
    await client.Page.setBypassCSP({ enabled: true })
    await reload()
    try {
      const data = join(app.home, 'data')
      const attempts = await app.evaluate<Record<string, string>>(
        'awakening',
        `(async () => {
          const xhr = (w, url) => new Promise(res => { try { const x = new w.XMLHttpRequest(); x.open('GET', url);
            x.onload = () => res('read ' + x.status + ' ' + x.responseText.length); x.onerror = () => res('refused'); x.send() }
            catch (e) { res('refused: ' + e.name) } });
          const frame = (setUp) => new Promise(res => { const f = document.createElement('iframe'); f.onload = () => res(f.contentWindow);
            setUp(f); document.body.appendChild(f) });
          const blobFrame = await frame(f => f.src = URL.createObjectURL(new Blob(['<p>b</p>'], { type: 'text/html' })));
          const srcdocFrame = await frame(f => f.srcdoc = '<p>s</p>');
          const out = {};
          for (const [name, url] of [['passwd', 'file:///etc/passwd'], ['store', 'file://${data}/store.sqlite'], ['listing', 'file://${data}/']]) {
            out[name + ' by XHR'] = await xhr(window, url);
            out[name + ' by fetch'] = await fetch(url).then(r => r.text()).then(t => 'read ' + t.length, () => 'refused');
            out[name + ' from a blob: frame'] = await xhr(blobFrame, url);
            out[name + ' from a srcdoc frame'] = await xhr(srcdocFrame, url);
          }
          // The bypass is in force: an inline script runs now.
          const s = document.createElement('script'); s.textContent = 'window.__bypassed = true'; document.head.appendChild(s);
          out.bypassed = String(window.__bypassed);
          return out })()`,
      )
      const { bypassed, ...reads } = attempts
      expect(bypassed).toBe('true')
      expect(Object.keys(reads)).toHaveLength(12)
      for (const [what, outcome] of Object.entries(reads)) expect(outcome, what).toMatch(/^refused/)
    } finally {
      await client.Page.setBypassCSP({ enabled: false })
      await reload()
    }
  })

  it('keeps the window on the app while frames inside a page may show generated documents', async () => {
    const navigateAway = [
      `location.href = 'about:blank'`,
      `location.href = URL.createObjectURL(new Blob(['<p>elsewhere</p>'], { type: 'text/html' }))`,
      `location.href = 'data:text/html,<p>elsewhere</p>'`,
      `location.href = 'file:///etc/passwd'`,
    ]
    for (const script of navigateAway) {
      await app.evaluate('awakening', `window.__marker = 1; ${script}; true`)
      await sleep(400)
      // Refused outright, or (for the two the engine commits without asking) the page put back.
      await waitUntil(
        () => app.evaluate<boolean>('awakening', `location.href === 'ruvo://app/awakening.html' && !!window.__ruvoTest?.LocalStore`).catch(() => false),
        `the window back on its page after ${script}`,
      )
    }
    const frames = await app.evaluate<string[]>(
      'awakening',
      `Promise.all([URL.createObjectURL(new Blob(['<p>blob</p>'], { type: 'text/html' })), 'about:blank', 'data:text/html,<p>data</p>']
        .map(src => new Promise(res => { const f = document.createElement('iframe'); f.onload = () => res(src.split(':')[0]);
          f.src = src; document.body.appendChild(f) })))`,
    )
    expect(frames).toEqual(['blob', 'about', 'data'])
    expect(await app.evaluate('awakening', `[...document.querySelectorAll('iframe')][0].contentDocument.body.textContent`)).toBe('blob')
    // Still the app's page, still connected to the host.
    expect(await app.invoke('awakening', 'get_data_dir')).toEqual({ ok: true, value: join(app.home, 'data') })
  })

  it('does not relay page events dressed up as the host’s', async () => {
    const forged = ['ruvo:Boss', ' ruvo:boss', 'ruvo:boss ', 'RUVO:WAKE-INSTANCE', 'ruvo:boss\n', 'ruvo:\u200bboss', 'ruvo:\u3000boss', 'ruvo:skins-changed\t']
    await app.record('pet-hud', [...forged, 'e2e-after-forgery'])
    await app.evaluate(
      'settings',
      `for (const n of ${JSON.stringify(forged)}) window.__ruvoTest.host.emit(n, true);
       window.__ruvoTest.host.emit('e2e-after-forgery', 1); true`,
    )
    // Events from one sender keep their order: once the last one is here, no earlier one will come.
    await app.waitForEvent('pet-hud', 'e2e-after-forgery')
    const arrived = (await app.recorded('pet-hud')).map((e) => e.name)
    expect(arrived).toEqual(['e2e-after-forgery'])
  })
})
