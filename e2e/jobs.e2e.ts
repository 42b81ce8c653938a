// The job list in the real program: the stand-in build (ruvo-pet-standin) sends the platform's
// traffic to the platform's stand-in over HTTPS/HTTP/2 with a test authority; the pages call the
// command through their host client, as the jobs panel will.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { setTimeout as sleep } from 'node:timers/promises'
import { App, waitUntil } from './harness'
import { standinBinary, standinEnv } from './jobs-helpers'
import { startDesktop, type Desktop } from './desktop'
import { startModelServer } from './fixtures/model-server.mjs'
import { jobsAnswer } from './fixtures/jobs-route.mjs'
import { clickIcon, openMenu, startTrayHost, trayIcon } from './tray-helpers'

type Server = Awaited<ReturnType<typeof startModelServer>>
type Outcome = { ok: true; value: string; ms: number } | { ok: false; error: string; ms: number }

/** Calls fetch_remote_job_list from a window and times it inside the page. */
function fetchIn(app: App, label: 'settings' | 'pet-hud', args: Record<string, unknown>): Promise<Outcome> {
  return app.evaluate<Outcome>(
    label,
    `(async () => {
      const t0 = performance.now()
      try {
        const value = await window.__ruvoTest.host.invoke('fetch_remote_job_list', ${JSON.stringify(args)})
        return { ok: true, value, ms: performance.now() - t0 }
      } catch (e) {
        return { ok: false, error: String(e.message ?? e), ms: performance.now() - t0 }
      }
    })()`,
  )
}

const header = (entry: { headers: [string, string][] }, name: string) =>
  entry.headers.find(([k]) => k.toLowerCase() === name)?.[1]

describe('the job list through the stand-in build', () => {
  let server: Server
  let app: App
  beforeAll(async () => {
    server = await startModelServer()
    app = await App.start({ binary: standinBinary, env: standinEnv(server) })
    await app.invoke('settings', 'close_awakening_window')
  })
  afterAll(async () => {
    await app?.stop()
    await server?.close()
  })

  it('a 9-item page with HTML and emoji reaches the page byte for byte, and nothing in it runs', async () => {
    server.jobs.reset()
    const got = await fetchIn(app, 'settings', { page: 1, pageSize: 9, keyword: '' })
    const expected = jobsAnswer(1, 9)
    expect(got.ok).toBe(true)
    expect(got.ok && got.value).toBe(expected)
    expect(expected).toContain('<img src=x onerror=')
    expect(expected).toContain('<script>')
    expect(expected).toContain('🛠️')
    const list = JSON.parse(expected).data.list
    expect(list).toHaveLength(9)
    // The page holds the text; nothing in it ran or loaded anywhere.
    for (const label of ['pet', 'pet-hud', 'settings', 'awakening'] as const) {
      expect(await app.evaluate(label, 'window.__jobsRan ?? null')).toBeNull()
    }
    // It went to the platform's host, over HTTP/2, as the platform's client.
    const [entry] = server.jobs.log
    expect(header(entry, 'x-standin-host')).toBe('www.iguopin.com')
    expect(entry.httpVersion).toBe('2.0')
    expect(entry.path).toBe('/api/jobs/v1/list')
    expect(JSON.parse(entry.bodyText)).toEqual({ page: 1, page_size: 9, keyword: '' })
    expect(header(entry, 'cookie')).toBeUndefined()
    expect(header(entry, 'referer')).toBeUndefined()
    expect(server.jobs.log).toHaveLength(1)
  })

  it('pages 1 to 4 give 9, 9, 5 and 0 items, each with total 23', async () => {
    const pages = []
    for (const page of [1, 2, 3, 4]) {
      const got = await fetchIn(app, 'settings', { page, pageSize: 9, keyword: '上海 机械' })
      expect(got.ok).toBe(true)
      pages.push(JSON.parse(got.ok ? got.value : '{}').data)
    }
    expect(pages.map((d) => d.list.length)).toEqual([9, 9, 5, 0])
    expect(pages.map((d) => d.total)).toEqual([23, 23, 23, 23])
  })

  it('two windows at once each get their own answer', async () => {
    server.jobs.reset()
    const [cc, hud] = await Promise.all([
      fetchIn(app, 'settings', { page: 1, pageSize: 4, keyword: '@slow:400', requestId: 'same' }),
      fetchIn(app, 'pet-hud', { page: 2, pageSize: 7, keyword: '@slow:400', requestId: 'same' }),
    ])
    expect(cc).toMatchObject({ ok: true, value: jobsAnswer(1, 4) })
    expect(hud).toMatchObject({ ok: true, value: jobsAnswer(2, 7) })
    const [a, b] = server.jobs.log.map((e) => e.at)
    expect(Math.abs(a - b)).toBeLessThan(400)
  })

  it('a cancelled search rejects at once and its stream closes', async () => {
    server.jobs.reset()
    const pending = fetchIn(app, 'settings', { page: 1, pageSize: 9, keyword: '@stall', requestId: 'search-7' })
    await waitUntil(() => server.jobs.log.length === 1, 'the request to reach the stand-in')
    // Another window cannot cancel it.
    expect(await app.invoke('pet-hud', 'cancel_remote_job_list', { requestId: 'search-7' })).toEqual({ ok: true, value: null })
    await sleep(200)
    expect(server.jobs.log[0].closedAt).toBeNull()
    const asked = Date.now()
    expect(await app.invoke('settings', 'cancel_remote_job_list', { requestId: 'search-7' })).toEqual({ ok: true, value: null })
    const got = await pending
    expect(got).toMatchObject({ ok: false, error: '__JOBS_CANCELLED__' })
    expect(Date.now() - asked).toBeLessThan(1000)
    await waitUntil(() => server.jobs.log[0].closedAt !== null, 'the stand-in to see the stream end')
  })

  it('a platform that never answers fails after the real 12 s', { timeout: 30_000 }, async () => {
    const got = await fetchIn(app, 'pet-hud', { page: 1, pageSize: 9, keyword: '@drip:1000' })
    expect(got).toMatchObject({ ok: false, error: '招聘平台网络请求失败: 请求超时（12 秒内未完成）' })
    expect(got.ms).toBeGreaterThanOrEqual(11_900)
    expect(got.ms).toBeLessThan(14_000)
  })
})

describe('quitting from the tray with searches in flight', () => {
  let server: Server
  let desktop: Desktop
  let stopTray: (() => void) | undefined
  let app: App
  beforeAll(async () => {
    server = await startModelServer()
    desktop = await startDesktop()
    stopTray = await startTrayHost(desktop)
    app = await App.start({ desktop, binary: standinBinary, env: standinEnv(server) })
  })
  afterAll(async () => {
    await app?.stop()
    stopTray?.()
    await desktop?.stop()
    await server?.close()
  })

  it('退出 ends the program with exit code 0 while two windows wait for the platform', async () => {
    for (const label of ['settings', 'pet-hud'] as const) {
      await app.evaluate(label, `window.__ruvoTest.host.invoke('fetch_remote_job_list', { page: 1, pageSize: 9, keyword: '@stall' }).catch(() => {}); true`)
    }
    await waitUntil(() => server.jobs.log.length === 2, 'both requests to reach the stand-in')
    await clickIcon(app, await trayIcon(app), 3)
    await waitUntil(() => openMenu(app) !== undefined, 'the tray menu to open')
    app.xdotool('key', ...Array(6).fill('Down'), 'Return') // 退出, past the separator
    await waitUntil(() => app.exitCode !== null, 'the program to end', 15_000)
    expect({ code: app.exitCode, signal: app.exitSignal }, `stderr: ${app.stderr}`).toEqual({ code: 0, signal: null })
    await waitUntil(() => server.jobs.log.every((e) => e.closedAt !== null), 'the stand-in to see both streams end')
  })
})

describe('the stand-in build', () => {
  it('refuses to start without a loopback stand-in to send its traffic to', async () => {
    const { spawnSync } = await import('node:child_process')
    for (const origin of [undefined, 'https://www.iguopin.com']) {
      const env: NodeJS.ProcessEnv = { ...process.env, RUVO_STANDIN_ORIGIN: origin }
      if (origin === undefined) delete env.RUVO_STANDIN_ORIGIN
      const run = spawnSync(standinBinary, [], { env, timeout: 10_000 })
      expect(run.status).toBe(2)
      expect(run.stderr.toString()).toContain('RUVO_STANDIN_ORIGIN')
    }
  })
})
