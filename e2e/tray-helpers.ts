// A real notification-area host for the tray tests, and ways to see the tray's windows.
import { execFileSync, spawn } from 'node:child_process'
import { setTimeout as sleep } from 'node:timers/promises'
import { track, type Desktop } from './desktop'
import { waitUntil, type App } from './harness'

function x(desktop: Desktop, cmd: string, ...args: string[]): string {
  return execFileSync(cmd, args, { env: { ...process.env, DISPLAY: desktop.display } }).toString()
}

/** Starts trayer (an XEmbed system tray) docked at the top-right corner of the desktop. */
export async function startTrayHost(desktop: Desktop): Promise<() => void> {
  const trayer = track(
    spawn('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '24', '--transparent', 'false'], {
      env: { ...process.env, DISPLAY: desktop.display },
      stdio: 'ignore',
    }),
  )
  await waitUntil(() => panel(desktop) !== null, 'the tray host to appear')
  return () => trayer.kill('SIGKILL')
}

/** The tray panel's window id, or null before it is up. */
function panel(desktop: Desktop): string | null {
  try {
    return x(desktop, 'xdotool', 'search', '--name', '^panel$').trim().split('\n')[0] || null
  } catch {
    return null
  }
}

interface Box { id: string; x: number; y: number; width: number; height: number }

/** The program's own untitled windows (tray icon, popup menu) that are on screen now. */
function untitledWindows(desktop: Desktop): Box[] {
  // A window that goes away while xwininfo walks the tree makes it fail: read again.
  let tree = ''
  for (let attempt = 0; attempt < 5 && !tree; attempt++) {
    try {
      tree = x(desktop, 'xwininfo', '-root', '-tree')
    } catch {
      tree = ''
    }
  }
  const boxes: Box[] = []
  for (const m of tree.matchAll(/(0x[0-9a-f]+) "com\.ruvo\.pet": \("ruvo-pet" "com\.ruvo\.pet"\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+)/g)) {
    const [, id, w, h, ax, ay] = m
    try {
      if (!/Map State: IsViewable/.test(x(desktop, 'xwininfo', '-id', id))) continue
    } catch {
      continue // gone meanwhile
    }
    boxes.push({ id, width: Number(w), height: Number(h), x: Number(ax), y: Number(ay) })
  }
  return boxes
}

/** Where the program's icon sits in the tray: the small window docked inside the panel. */
export async function trayIcon(app: App): Promise<Box> {
  let icon: Box | undefined
  await waitUntil(() => {
    icon = untitledWindows(app.desktop).find((b) => b.width <= 32 && b.height <= 32 && b.width > 4)
    return icon !== undefined
  }, 'the tray icon to dock')
  return icon!
}

/** The open tray menu (a popup larger than the icon), or undefined. */
export function openMenu(app: App): Box | undefined {
  return untitledWindows(app.desktop).find((b) => b.width > 100 && b.height > 60)
}

/** Clicks the icon, as a separate click: two presses within the double-click time are a double click. */
export async function clickIcon(app: App, icon: Box, button: 1 | 3): Promise<void> {
  await sleep(500)
  app.xdotool('mousemove', String(icon.x + icon.width / 2), String(icon.y + icon.height / 2))
  app.xdotool('click', String(button))
}
