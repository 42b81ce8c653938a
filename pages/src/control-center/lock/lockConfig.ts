// The lock's stored record and the pure rules around it: what a stored config means, when the
// window starts locked, when an idle tick locks it, and how long a run of wrong guesses waits.
export const LockKeys = {
  config: 'ruvo.lock_config_v1',
  /** "1" while the screen is locked, so that a reload or a restart comes back locked. */
  engaged: 'ruvo.lock_engaged_v1',
  /** {failures, retryAt}: wrong guesses survive reloads and restarts. */
  attempts: 'ruvo.lock_attempts_v1',
} as const

/** Lives in the window's session storage: set once this run has been unlocked. */
export const SESSION_FLAG = 'ruvo.session_unlocked_v1'
export const LOCK_CHANGED = 'ruvo:lock-changed'

export const PBKDF2_ITERATIONS = 100_000
export const DEFAULT_AUTO_LOCK_MINUTES = 10
export const MAX_AUTO_LOCK_MINUTES = 1440
export const FREE_ATTEMPTS = 5
export const FIRST_WAIT_MS = 30_000
export const MAX_WAIT_MS = 300_000
export const MIN_PASSCODE_LENGTH = 4

export const LockTexts = {
  tooShort: '锁屏密码或 PIN 码不能少于 4 位！',
  wrong: '密码错误，请重新输入！',
  throttled: (seconds: number) => `尝试次数过多，请 ${seconds} 秒后再试`,
  error: (message: string) => `解锁异常: ${message}`,
  buttonTitle: '立即锁屏并最小化窗口（未设置密码时会先引导设置）',
} as const

export interface LockConfig {
  enabled: boolean
  hashedPasscode?: string
  saltHex?: string
  autoLockMinutes: number
  lockOnStartup: boolean
}

export function defaultLockConfig(): LockConfig {
  return { enabled: false, autoLockMinutes: DEFAULT_AUTO_LOCK_MINUTES, lockOnStartup: false }
}

const HASH_RE = /^[0-9a-f]{64}$/i
const SALT_RE = /^[0-9a-f]{32}$/i

/** Whole minutes 0..1440; anything else would relock at every tick, so it reads as the default. */
export function normalizeAutoLockMinutes(value: unknown): number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= MAX_AUTO_LOCK_MINUTES
    ? value
    : DEFAULT_AUTO_LOCK_MINUTES
}

/**
 * Stored fields over the defaults. A hash or salt of the wrong shape can never verify, so it
 * reads as no passcode at all; otherwise a start-up or engaged lock would shut the user out.
 */
export function readLockConfig(text: string | null): LockConfig {
  const config = defaultLockConfig()
  if (text === null) return config
  let raw: unknown
  try {
    raw = JSON.parse(text)
  } catch {
    return config
  }
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return config
  const r = raw as Record<string, unknown>
  config.enabled = r.enabled === true
  config.lockOnStartup = r.lockOnStartup === true
  config.autoLockMinutes = 'autoLockMinutes' in r ? normalizeAutoLockMinutes(r.autoLockMinutes) : DEFAULT_AUTO_LOCK_MINUTES
  if (typeof r.hashedPasscode === 'string' && typeof r.saltHex === 'string' && HASH_RE.test(r.hashedPasscode) && SALT_RE.test(r.saltHex)) {
    config.hashedPasscode = r.hashedPasscode.toLowerCase()
    config.saltHex = r.saltHex.toLowerCase()
  }
  return config
}

/** A lock that can actually be opened: switched on, with a well-formed hash and salt. */
export function hasPasscode(config: LockConfig): boolean {
  return config.enabled && config.hashedPasscode !== undefined && config.saltHex !== undefined
}

export interface StartupInput {
  config: LockConfig
  sessionUnlocked: boolean
  engaged: boolean
}

/** Whether the window opens behind the lock screen. */
export function startsLocked({ config, sessionUnlocked, engaged }: StartupInput): boolean {
  if (!hasPasscode(config)) return false
  // A run that ended locked stays locked whatever lockOnStartup says.
  if (engaged) return true
  return config.lockOnStartup && !sessionUnlocked
}

/** The idle time an idle tick carries, or null when it carries none worth acting on. */
export function idleMsOf(payload: unknown): number | null {
  if (typeof payload !== 'object' || payload === null) return null
  const idle = (payload as { idle_ms?: unknown }).idle_ms
  return typeof idle === 'number' && Number.isFinite(idle) ? idle : null
}

export function shouldAutoLock(config: LockConfig, idleMs: number | null): boolean {
  if (idleMs === null || !hasPasscode(config)) return false
  const minutes = normalizeAutoLockMinutes(config.autoLockMinutes)
  return minutes > 0 && idleMs >= minutes * 60_000
}

export interface LockAttempts {
  failures: number
  retryAt: number
}

export function readAttempts(text: string | null): LockAttempts {
  try {
    const raw = JSON.parse(text ?? 'null') as Partial<LockAttempts> | null
    if (raw && typeof raw === 'object') {
      const failures = Number.isInteger(raw.failures) && (raw.failures as number) > 0 ? (raw.failures as number) : 0
      const retryAt = typeof raw.retryAt === 'number' && Number.isFinite(raw.retryAt) ? raw.retryAt : 0
      return { failures, retryAt }
    }
  } catch {
    // Unreadable counts as no misses yet.
  }
  return { failures: 0, retryAt: 0 }
}

/** The wait after `failures` misses: none for the first four, 30 s at the fifth, doubled up to 300 s. */
export function waitAfter(failures: number): number {
  if (failures < FREE_ATTEMPTS) return 0
  return Math.min(MAX_WAIT_MS, FIRST_WAIT_MS * 2 ** (failures - FREE_ATTEMPTS))
}

export function recordFailure(attempts: LockAttempts, at: number): LockAttempts {
  const failures = attempts.failures + 1
  const wait = waitAfter(failures)
  return { failures, retryAt: wait > 0 ? at + wait : 0 }
}

/** A retryAt further ahead than the longest wait (the clock was set back) becomes the longest wait from now. */
export function clampAttempts(attempts: LockAttempts, at: number): LockAttempts {
  return attempts.retryAt - at > MAX_WAIT_MS ? { ...attempts, retryAt: at + MAX_WAIT_MS } : attempts
}

/** Milliseconds still to wait; a retryAt further ahead than the longest wait (clock set back) counts as the longest. */
export function remainingWait(attempts: LockAttempts, at: number): number {
  return Math.max(0, Math.min(MAX_WAIT_MS, attempts.retryAt - at))
}
