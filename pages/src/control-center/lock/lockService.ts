// The control center's lock: its config, the passcode operations, the locked state with its
// engaged flag, the throttle on wrong guesses, auto-lock on idle ticks and the tab a "ruvo:open-tab"
// asked for while locked. One per window; the screen, the sidebar button and the tab share it.
import { ref, shallowRef } from 'vue'
import {
  LOCK_CHANGED,
  LockKeys,
  LockTexts,
  MIN_PASSCODE_LENGTH,
  SESSION_FLAG,
  hasPasscode,
  idleMsOf,
  normalizeAutoLockMinutes,
  clampAttempts,
  readAttempts,
  readLockConfig,
  recordFailure,
  remainingWait,
  shouldAutoLock,
  startsLocked,
  type LockAttempts,
  type LockConfig,
} from './lockConfig'
import { freshSaltHex, hashPasscode } from './passcode'

export interface LockStore {
  get(key: string): string | null
  set(key: string, value: string): Promise<void>
  remove(key: string): Promise<void>
}

export type SessionFlagStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>

export interface LockDeps {
  store: LockStore
  session: SessionFlagStore
  crypto: Crypto
  now: () => number
  /** Minimises the window (the sidebar button). */
  minimize?: () => void
  /** Where "ruvo:lock-changed" is raised; the window in the program. */
  events?: EventTarget
}

export type UnlockOutcome = { ok: true; tab: unknown } | { ok: false; reason: 'wrong' | 'throttled' } | { ok: false; reason: 'error'; message: string }

export class PasscodeError extends Error {}

export function createLock(deps: LockDeps) {
  const { store, session, crypto, now } = deps
  const config = shallowRef<LockConfig>(readLockConfig(store.get(LockKeys.config)))
  const attempts = shallowRef<LockAttempts>(readAttempts(store.get(LockKeys.attempts)))
  const locked = ref(false)
  /** Set when the sidebar button finds no passcode: the security dialog opens on its lock tab. */
  const securityOpen = ref(false)
  let recordedTab: unknown = null
  const unlockHandlers = new Set<(tab: unknown) => void>()

  function reread(): LockConfig {
    config.value = readLockConfig(store.get(LockKeys.config))
    return config.value
  }

  async function saveConfig(next: LockConfig): Promise<void> {
    await store.set(LockKeys.config, JSON.stringify(next))
    const saved = reread()
    deps.events?.dispatchEvent(new CustomEvent(LOCK_CHANGED, { detail: { ...saved } }))
  }

  async function resetAttempts(): Promise<void> {
    attempts.value = { failures: 0, retryAt: 0 }
    if (store.get(LockKeys.attempts) !== null) await store.remove(LockKeys.attempts)
  }

  async function engage(): Promise<void> {
    locked.value = true
    session.removeItem(SESSION_FLAG)
    // Written before anything else can happen, so a reload or a quit right now comes back locked.
    if (store.get(LockKeys.engaged) !== '1') await store.set(LockKeys.engaged, '1').catch(() => {})
  }

  async function release(): Promise<void> {
    session.setItem(SESSION_FLAG, '1')
    locked.value = false
    if (store.get(LockKeys.engaged) !== null) await store.remove(LockKeys.engaged).catch(() => {})
  }

  async function setPasscode(passcode: string, autoLockMinutes = 10, lockOnStartup = false): Promise<void> {
    const trimmed = passcode.trim()
    if ([...trimmed].length < MIN_PASSCODE_LENGTH) throw new PasscodeError(LockTexts.tooShort)
    const saltHex = freshSaltHex(crypto)
    const hashedPasscode = await hashPasscode(crypto, trimmed, saltHex)
    await saveConfig({
      enabled: true,
      hashedPasscode,
      saltHex,
      autoLockMinutes: normalizeAutoLockMinutes(autoLockMinutes),
      lockOnStartup: lockOnStartup === true,
    })
    // Whoever just chose the passcode is not locked out by it.
    session.setItem(SESSION_FLAG, '1')
    await resetAttempts()
  }

  async function verifyPasscode(text: string): Promise<boolean> {
    const current = config.value
    if (!hasPasscode(current)) return true
    const trimmed = text.trim()
    if (trimmed === '') return false
    return (await hashPasscode(crypto, trimmed, current.saltHex!)) === current.hashedPasscode
  }

  async function disableLock(): Promise<void> {
    await saveConfig({ enabled: false, autoLockMinutes: config.value.autoLockMinutes, lockOnStartup: false })
    session.removeItem(SESSION_FLAG)
    await resetAttempts()
    locked.value = false
    if (store.get(LockKeys.engaged) !== null) await store.remove(LockKeys.engaged).catch(() => {})
  }

  /** Auto-lock minutes and the start-up lock of an existing passcode, which stays as it is. */
  async function updateOptions(autoLockMinutes: number, lockOnStartup: boolean): Promise<void> {
    const current = reread()
    if (!hasPasscode(current)) return
    await saveConfig({ ...current, autoLockMinutes: normalizeAutoLockMinutes(autoLockMinutes), lockOnStartup: lockOnStartup === true })
  }

  /** Locks at once; false (and nothing done) without a passcode to open it again. */
  async function lockNow(): Promise<boolean> {
    if (!hasPasscode(reread())) return false
    await engage()
    return true
  }

  /** " 🔒 锁屏 ": lock and minimise, or ask for a passcode first. */
  async function lockFromSidebar(): Promise<void> {
    if (await lockNow()) deps.minimize?.()
    else securityOpen.value = true
  }

  /** Run once as the window's page starts, before the content is shown. */
  function startup(): void {
    attempts.value = readAttempts(store.get(LockKeys.attempts))
    const current = reread()
    const engaged = store.get(LockKeys.engaged) === '1'
    if (startsLocked({ config: current, sessionUnlocked: session.getItem(SESSION_FLAG) === '1', engaged })) {
      void engage()
    } else {
      session.setItem(SESSION_FLAG, '1')
      // Left over from a lock that has no passcode any more.
      if (engaged) void store.remove(LockKeys.engaged).catch(() => {})
    }
  }

  function onIdleTick(payload: unknown): void {
    if (locked.value) return
    if (shouldAutoLock(reread(), idleMsOf(payload))) void engage()
  }

  function waitMs(): number {
    const at = now()
    const clamped = clampAttempts(attempts.value, at)
    if (clamped !== attempts.value) {
      // Stored too, so that the wait really ends 300 s from here, across restarts as well.
      attempts.value = clamped
      void store.set(LockKeys.attempts, JSON.stringify(clamped)).catch(() => {})
    }
    return remainingWait(clamped, at)
  }

  async function unlock(text: string): Promise<UnlockOutcome> {
    attempts.value = readAttempts(store.get(LockKeys.attempts))
    if (waitMs() > 0) return { ok: false, reason: 'throttled' }
    let right: boolean
    try {
      right = await verifyPasscode(text)
    } catch (e) {
      return { ok: false, reason: 'error', message: e instanceof Error ? e.message : String(e) }
    }
    if (!right) {
      attempts.value = recordFailure(attempts.value, now())
      await store.set(LockKeys.attempts, JSON.stringify(attempts.value)).catch(() => {})
      return { ok: false, reason: waitMs() > 0 ? 'throttled' : 'wrong' }
    }
    await resetAttempts().catch(() => {})
    await release()
    const tab = recordedTab
    recordedTab = null
    unlockHandlers.forEach((fn) => fn(tab))
    return { ok: true, tab }
  }

  /** While locked a "ruvo:open-tab" is only remembered; the page opens after the unlock. */
  function recordTab(payload: unknown): void {
    recordedTab = payload
  }

  /** Called after each unlock with the tab recorded while locked (null for none). */
  function whenUnlocked(handler: (tab: unknown) => void): () => void {
    unlockHandlers.add(handler)
    return () => unlockHandlers.delete(handler)
  }

  return {
    whenUnlocked,
    config,
    attempts,
    locked,
    securityOpen,
    reread,
    setPasscode,
    verifyPasscode,
    disableLock,
    updateOptions,
    lockNow,
    lockFromSidebar,
    startup,
    onIdleTick,
    unlock,
    waitMs,
    recordTab,
  }
}

export type Lock = ReturnType<typeof createLock>
