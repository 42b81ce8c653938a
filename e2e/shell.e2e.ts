// The program as a user starts it: four windows, one origin, one instance.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { execFileSync, spawnSync } from 'node:child_process'
import { readFileSync, readdirSync, readlinkSync } from 'node:fs'
import { App, binary, labels, waitUntil } from './harness'

function instancesWithHome(home: string): number[] {
  const pids: number[] = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== binary) continue
      const env = readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0')
      if (env.includes(`HOME=${home}`)) pids.push(Number(entry))
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return pids
}

describe('start-up and window set', () => {
  let app: App
  beforeAll(async () => {
    app = await App.start()
  })
  afterAll(async () => app?.stop())

  it('loads every page from the embedded origin as a secure context', async () => {
    for (const label of labels) {
      const page = await app.evaluate<{ origin: string; secure: boolean; digest: number; label: string }>(
        label,
        `(async () => ({ origin: location.origin, secure: isSecureContext,
           digest: (await crypto.subtle.digest('SHA-256', new Uint8Array([1]))).byteLength,
           label: window.__ruvoTest.host.label }))()`,
      )
      expect(page).toEqual({ origin: 'ruvo://app', secure: true, digest: 32, label })
    }
  })

  it('places the pet at the bottom-right corner and shows the right windows', () => {
    // 1920 − 28 − 140 and 1080 − 52 − 140 at scale 1.
    expect(app.geometry('pet')).toEqual({ x: 1752, y: 888, width: 140, height: 140 })
    expect(app.geometry('awakening')).toMatchObject({ x: (1920 - 1080) / 2, y: (1080 - 700) / 2, width: 1080, height: 700 })
    expect(app.geometry('settings')).toMatchObject({ width: 1120, height: 780 })
    expect(app.isViewable('pet')).toBe(true)
    expect(app.isViewable('awakening')).toBe(true)
    expect(app.isViewable('settings')).toBe(true)
    expect(app.isViewable('pet-hud')).toBe(false)
  })

  it('keeps the floating windows out of the task bar and above others', () => {
    const states = (label: 'pet' | 'awakening' | 'settings') =>
      execFileSync('xprop', ['-id', app.windowId(label)!, '_NET_WM_STATE'], { env: { ...process.env, DISPLAY: app.desktop.display } }).toString()
    expect(states('pet')).toMatch(/_NET_WM_STATE_SKIP_TASKBAR/)
    expect(states('pet')).toMatch(/_NET_WM_STATE_ABOVE/)
    expect(states('awakening')).toMatch(/_NET_WM_STATE_SKIP_TASKBAR/)
    expect(states('settings')).not.toMatch(/SKIP_TASKBAR|_NET_WM_STATE_ABOVE/)
  })

  it('shares web storage between windows', async () => {
    await app.evaluate('settings', `localStorage.setItem('e2e-shared', 'from settings'); true`)
    expect(await app.evaluate('pet', `localStorage.getItem('e2e-shared')`)).toBe('from settings')
  })

  it('only hides the control center when it is closed', async () => {
    await app.evaluate('settings', `window.__ruvoTest.marker = 42; true`)
    const id = app.windowId('settings')!
    app.xdotool('windowactivate', '--sync', id)
    app.xdotool('key', '--window', id, 'alt+F4')
    await waitUntil(() => !app.isViewable('settings'), 'the control center to hide')
    expect(app.exitCode).toBeNull()
    expect((await app.invoke('pet', 'open_settings')).ok).toBe(true)
    await waitUntil(() => app.isViewable('settings'), 'the control center to show again')
    expect(await app.evaluate('settings', 'window.__ruvoTest.marker')).toBe(42)
  })

  it('hands a second start over to the running instance', async () => {
    await app.record('settings', ['ruvo:wake-instance'])
    await app.record('pet', ['ruvo:wake-instance'])
    const second = spawnSync(binary, [], { env: app.env, timeout: 20_000 })
    expect(second.status).toBe(0)
    await app.waitForEvent('settings', 'ruvo:wake-instance')
    await app.waitForEvent('pet', 'ruvo:wake-instance')
    expect(app.exitCode).toBeNull()
    // Only this run's instances count: other runs on the machine have their own HOME.
    expect(instancesWithHome(app.home)).toEqual([app.proc.pid])
  })

  it('says so when the running instance does not answer, instead of pretending to hand over', async () => {
    process.kill(app.proc.pid!, 'SIGSTOP')
    try {
      const started = Date.now()
      const second = spawnSync(binary, [], { env: app.env, timeout: 30_000 })
      const took = Date.now() - started
      expect(second.status).toBe(1)
      expect(second.stderr.toString()).toContain('已有一个实例在运行，但它没有响应')
      expect(took).toBeLessThan(15_000)
      expect(instancesWithHome(app.home)).toEqual([app.proc.pid])
    } finally {
      process.kill(app.proc.pid!, 'SIGCONT')
    }
    // The first instance carries on once it runs again.
    expect(await app.invoke('pet', 'get_data_dir')).toMatchObject({ ok: true })
    expect(app.exitCode).toBeNull()
  })
})

describe('profile folder that cannot be used', () => {
  it('retries the window with the default profile and says so once per window', async () => {
    const { mkdtempSync, writeFileSync, mkdirSync } = await import('node:fs')
    const { join } = await import('node:path')
    const { tmpdir } = await import('node:os')
    const home = mkdtempSync(join(tmpdir(), 'ruvo-e2e-'))
    mkdirSync(join(home, 'data'), { recursive: true })
    writeFileSync(join(home, 'data', 'webview'), 'a file where the profile folder should be')
    const app = await App.start({ home })
    try {
      const lines = app.stderrLines.filter((l) => l.text.includes('正在尝试使用默认环境重试'))
      expect(lines.map((l) => l.text.match(/^创建窗口 \[(.+?)\] 失败: .+，正在尝试使用默认环境重试…$/)?.[1])).toEqual([
        'pet', 'pet-hud', 'settings', 'awakening',
      ])
      // Each window waits 300 ms before its retry, so the lines come at least that far apart.
      for (let i = 1; i < lines.length; i++) expect(lines[i].at - lines[i - 1].at).toBeGreaterThanOrEqual(290)
      expect(await app.evaluate('settings', 'location.href')).toBe('ruvo://app/settings.html')
    } finally {
      await app.stop()
    }
  })
})
