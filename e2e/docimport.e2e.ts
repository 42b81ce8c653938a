// Document import in the real program: the picker (mounted over the control center by the test
// handle) fed through the real file dialog, typed into with xdotool as a user would; markup in a
// file name and in its text shows as text; an old .xls is refused with its message.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import type CDP from 'chrome-remote-interface'
import { App, repoRoot, waitUntil } from './harness'
import { clickOn } from './lock-helpers'

const SHOTS = process.env.RUVO_SHOTS_DIR

async function capture(app: App, name: string): Promise<void> {
  if (!SHOTS) return
  mkdirSync(SHOTS, { recursive: true })
  const { data } = await (app.clients.get('settings') as CDP.Client).Page.captureScreenshot({ format: 'png' })
  writeFileSync(join(SHOTS, `${name}.png`), Buffer.from(data, 'base64'))
}

/** Every visible top-level window's id and name on the test's desktop. */
function windows(app: App): Map<string, string> {
  const out = new Map<string, string>()
  let ids: string[] = []
  try {
    ids = app.xdotool('search', '--onlyvisible', '--name', '.').split('\n').filter(Boolean)
  } catch {
    return out
  }
  for (const id of ids) {
    try {
      out.set(id, app.xdotool('getwindowname', id))
    } catch {
      // gone meanwhile
    }
  }
  return out
}

/** Picks a file through the program's own file dialog: the path is typed into its name field. */
async function pickThroughDialog(app: App, path: string, shotName: string): Promise<void> {
  const before = windows(app)
  await clickOn(app, '[data-testid="doc-choose"]')
  let dialog: string | undefined
  await waitUntil(() => {
    dialog = [...windows(app).keys()].find((id) => !before.has(id))
    return dialog !== undefined
  }, 'the file dialog')
  app.xdotool('windowactivate', '--sync', dialog!)
  await sleep(300)
  app.xdotool('type', '--delay', '15', path)
  await sleep(200)
  if (SHOTS) app.screenshot(join(SHOTS, `dialog-${shotName}.png`))
  app.xdotool('key', 'Return')
  await waitUntil(() => !windows(app).has(dialog!), 'the file dialog to close')
}

const preview = (app: App) =>
  app.evaluate<{ status: string | null; error: string | null; text: string | null; imgs: number }>(
    'settings',
    `(() => {
      const q = (s) => document.querySelector(s)
      return { status: q('[data-testid="doc-status"]')?.textContent.trim() ?? null, error: q('[data-testid="doc-error"]')?.textContent.trim() ?? null,
        text: q('[data-testid="doc-text"]')?.textContent ?? null, imgs: document.querySelectorAll('[data-testid="doc-picker-sheet"] img').length }
    })()`,
  )

describe('document import through the file dialog', () => {
  let app: App
  let dir: string
  beforeAll(async () => {
    app = await App.start()
    await app.invoke('settings', 'close_awakening_window')
    await app.invoke('pet', 'open_settings')
    await waitUntil(() => app.isViewable('settings'), 'the control center')
    await app.evaluate('settings', 'window.__ruvoTest.documentPicker.mount()')
    await waitUntil(async () => (await app.evaluate<boolean>('settings', `!!document.querySelector('[data-testid="doc-choose"]')`)) === true, 'the picker')
    dir = join(app.home, 'docs')
    mkdirSync(dir, { recursive: true })
  })
  afterAll(async () => {
    await app?.stop()
  })

  it('reads a picked text file and shows its count and text', async () => {
    const text = '本周工作周报\n\n一、完成事项\n• 完成接口联调，修复 12 个缺陷\n• 整理需求文档 3 份\n\n二、下周计划\n推进性能优化'
    const path = join(dir, 'weekly-report.txt')
    writeFileSync(path, text.replace(/\n/g, '\r\n'))
    await pickThroughDialog(app, path, 'text')
    await waitUntil(async () => (await preview(app)).text !== null, 'the preview')
    const shown = await preview(app)
    expect(shown.status).toContain(`已读取 ${text.length} 字`)
    expect(shown.status).toContain('weekly-report.txt')
    expect(shown.text).toBe(text)
    await capture(app, 'picked-text')
  })

  it('shows markup in a file name and in its text as text', async () => {
    const name = '<img src=x onerror=alert(1)>.txt'
    const text = '<img src=x onerror="window.__pwned=1">\n<script>window.__pwned=2</script>\n<b>不是粗体</b>'
    const path = join(dir, name)
    writeFileSync(path, text)
    await pickThroughDialog(app, path, 'markup')
    await waitUntil(async () => (await preview(app)).status?.includes(name) === true, 'the markup file in the preview')
    const shown = await preview(app)
    expect(shown.status).toBe(`已读取 ${text.length} 字${name}`)
    expect(shown.text).toBe(text)
    expect(shown.imgs).toBe(0)
    await sleep(300)
    expect(await app.evaluate('settings', 'window.__pwned ?? null')).toBeNull()
    await capture(app, 'picked-markup')
  })

  it('refuses an old .xls with its message, in place of the last preview', async () => {
    const path = join(dir, 'old-sheet.xls')
    copyFileSync(join(repoRoot, 'pages/tests/ai/documents/fixtures/office/old.xls'), path)
    await pickThroughDialog(app, path, 'xls')
    await waitUntil(async () => (await preview(app)).error !== null, 'the refusal')
    const shown = await preview(app)
    expect(shown.error).toBe('⚠️ 暂不支持旧版 .xls / .ppt 格式，请另存为 .xlsx / .pptx 后再导入')
    expect(shown.text).toBeNull()
    expect(shown.status).toBeNull()
    await capture(app, 'refused-xls')
  })
})
