// The pet window's once-a-second reminder check: what is due and not yet fired is marked, logged,
// spoken through the HUD and raised as a desktop notice. The window keeps running it while shown;
// the boss key hides it, and then nothing is delivered.
import type { HostClient } from '../host'
import type { LocalStoreClient } from '../store/localStore'
import { updateMany } from '../store/sharedRecord'
import { loadSettings, validateSettings, type AppSettings } from '../settings/settings'
import { StorageKeys } from '../settings/storageKeys'
import type { OvertimeSession } from '../engine/overtimeSession'
import {
  appendReminderLog, buildReminders, hasFired, markFired, readFiredMap, readReminderLog, type FiredReminders, type Reminder,
} from '../engine/reminders'
import { computeWorkStatus } from '../engine/workStatus'

export const HUD_SAY = 'ruvo:hud-say'
export const REMINDER_SPEECH_MS = 9000
const DEFAULT_PET_NAME = '柴柴'

export interface ReminderDeliveryDeps {
  host: HostClient
  store: LocalStoreClient
  /** Epoch ms; the pages' clock. */
  now: () => number
  /** True while the boss key has hidden everything. */
  bossHidden: () => boolean
  /** The overtime sessions the window holds. */
  sessions: () => readonly OvertimeSession[]
}

function parse(text: string | null): unknown {
  if (text === null) return null
  try {
    return JSON.parse(text)
  } catch {
    return null
  }
}

/** The text of a notice's title: the pet's name, or the default one when it is blank. */
export function noticeTitle(petName: string, reminder: Reminder): string {
  const name = typeof petName === 'string' && petName.trim() ? petName : DEFAULT_PET_NAME
  return `${name}：${reminder.title}`
}

export interface ReminderDelivery {
  /** One run at `at` (the clock by default); resolves when its bookkeeping is written or refused. */
  deliverDueReminders(at?: number): Promise<void>
}

export function reminderDelivery(deps: ReminderDeliveryDeps): ReminderDelivery {
  const { host, store } = deps
  // Ids this window fired whose bookkeeping the host has not committed: still on its way, or
  // refused (then the window's copy falls back to the map without them, and without this the
  // reminder and the failure notice would come back every second).
  const unconfirmed = new Set<string>()
  // The settings and the fired map are read once per stored text, not parsed every second.
  let settingsText: string | null | undefined
  let settings: AppSettings | null = null
  let firedText: string | null | undefined
  let fired: FiredReminders = {}

  const currentSettings = () => {
    const text = store.get(StorageKeys.settings)
    if (text !== settingsText || !settings) {
      settingsText = text
      settings = loadSettings(store)
    }
    return settings
  }
  const currentFired = () => {
    const text = store.get(StorageKeys.fired)
    if (text !== firedText) {
      firedText = text
      fired = readFiredMap(parse(text))
    }
    return fired
  }

  async function deliverDueReminders(at?: number): Promise<void> {
    if (deps.bossHidden()) return
    const s = currentSettings()
    if (validateSettings(s) !== null) return
    const nowMs = at ?? deps.now()
    const now = new Date(nowMs)
    const sessions = deps.sessions()
    const catalogue = buildReminders(s, sessions, computeWorkStatus(s, sessions, now), now)
    if (catalogue.length === 0) return
    const firedMap = currentFired()
    const due = catalogue.filter((r) => !hasFired(firedMap, r.id) && !unconfirmed.has(r.id))
    if (due.length === 0) return
    for (const r of due) unconfirmed.add(r.id)

    let committed = false
    try {
      // Fired map and log in one transaction, on the newest copy of both.
      await updateMany([StorageKeys.fired, StorageKeys.reminderLog], (current) => ({
        [StorageKeys.fired]: JSON.stringify(markFired(readFiredMap(parse(current[StorageKeys.fired])), due.map((r) => r.id), nowMs)),
        [StorageKeys.reminderLog]: JSON.stringify(appendReminderLog(readReminderLog(parse(current[StorageKeys.reminderLog])), due, nowMs)),
      }), store)
      committed = true
    } catch {
      // The store reported the failure to the user; the ids stay remembered for this session.
    }
    if (committed) for (const r of due) unconfirmed.delete(r.id)

    if (deps.bossHidden()) return
    const mayNotify = safe(() => host.notices.permitted(), false)
    // Each bubble replaces the one before it, so the last of a busy second stays up.
    for (const r of due) {
      safe(() => host.emit(HUD_SAY, { text: `${r.title}：${r.body}`, ms: REMINDER_SPEECH_MS, warn: r.level === 'warn' }), undefined)
      if (mayNotify) safe(() => host.notices.show(noticeTitle(s.petName, r), { body: r.body, tag: r.id }), false)
    }
  }

  return { deliverDueReminders }
}

function safe<T>(fn: () => T, fallback: T): T {
  try {
    return fn()
  } catch {
    return fallback
  }
}

/** Adds a job to a loop that runs once a second with the instant of that run; returns its removal. */
export type EverySecond = (job: (now: number) => void | Promise<void>) => () => void

/**
 * Asks for notice permission first and only then adds the reminder job to the window's 1 s loop:
 * a reminder due at start-up is marked fired by its first run, so that run must already know
 * whether it may notify. Returns the stop function.
 */
export function startReminderLoop(deps: ReminderDeliveryDeps, everySecond: EverySecond): () => void {
  const delivery = reminderDelivery(deps)
  let stopped = false
  let remove: (() => void) | null = null
  void (async () => {
    try {
      await deps.host.notices.requestPermission()
    } catch {
      // Without an answer the reminders are still spoken.
    }
    if (stopped) return
    // Not awaited by the loop: a run waiting on its write must not hold up the loop's other jobs;
    // a second run meanwhile finds the ids remembered and repeats nothing.
    remove = everySecond((at) => {
      delivery.deliverDueReminders(at).catch((error) => console.error('reminder run failed', error))
    })
  })()
  return () => {
    stopped = true
    remove?.()
  }
}
