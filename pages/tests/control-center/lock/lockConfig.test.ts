// The lock's pure rules: reading a stored config, the start-up decision, auto-lock, the throttle.
import { describe, expect, it } from 'vitest'
import {
  hasPasscode,
  idleMsOf,
  readAttempts,
  readLockConfig,
  recordFailure,
  remainingWait,
  shouldAutoLock,
  startsLocked,
  waitAfter,
  type LockConfig,
} from '../../../src/control-center/lock/lockConfig'

const HASH = 'd7eb973c765dbd5bc56c68688684a18d9d1dfb52c4fbb44d128851477cf7246b'
const SALT = '00112233445566778899aabbccddeeff'
const locked = (over: Partial<LockConfig> = {}): LockConfig => ({ enabled: true, hashedPasscode: HASH, saltHex: SALT, autoLockMinutes: 10, lockOnStartup: false, ...over })

describe('reading the lock config', () => {
  it.each([
    ['missing', null, { enabled: false, autoLockMinutes: 10, lockOnStartup: false }],
    ['garbage', '{nope', { enabled: false, autoLockMinutes: 10, lockOnStartup: false }],
    ['an array', '[1,2]', { enabled: false, autoLockMinutes: 10, lockOnStartup: false }],
    ['partial', '{"autoLockMinutes": 3}', { enabled: false, autoLockMinutes: 3, lockOnStartup: false }],
    ['"true" as text', '{"enabled": "true", "lockOnStartup": "true"}', { enabled: false, autoLockMinutes: 10, lockOnStartup: false }],
    ['lockOnStartup 1', '{"enabled": true, "lockOnStartup": 1}', { enabled: true, autoLockMinutes: 10, lockOnStartup: false }],
  ])('%s', (_name, text, expected) => {
    expect(readLockConfig(text)).toEqual(expected)
  })

  it.each([
    [-5, 10],
    [2.5, 10],
    ['15', 10],
    [null, 10],
    [1441, 10],
    [Number.NaN, 10],
    [0, 0],
    [1440, 1440],
    [1, 1],
  ])('autoLockMinutes %s reads as %s', (value, expected) => {
    expect(readLockConfig(JSON.stringify({ autoLockMinutes: value })).autoLockMinutes).toBe(expected)
  })

  it.each([
    ['a short hash', { hashedPasscode: HASH.slice(2) }],
    ['a non-hex hash', { hashedPasscode: 'z'.repeat(64) }],
    ['a long salt', { saltHex: SALT + '00' }],
    ['a numeric salt', { saltHex: 12345 }],
    ['no salt', { saltHex: undefined }],
  ])('%s reads as no passcode, so neither start-up nor an engaged lock can shut the user out', (_name, over) => {
    const config = readLockConfig(JSON.stringify({ enabled: true, hashedPasscode: HASH, saltHex: SALT, lockOnStartup: true, ...over }))
    expect(hasPasscode(config)).toBe(false)
    expect(startsLocked({ config, sessionUnlocked: false, engaged: true })).toBe(false)
  })

  it('keeps a well-formed hash and salt, upper case read as lower', () => {
    const config = readLockConfig(JSON.stringify({ enabled: true, hashedPasscode: HASH.toUpperCase(), saltHex: SALT }))
    expect(config.hashedPasscode).toBe(HASH)
    expect(hasPasscode(config)).toBe(true)
  })
})

describe('the start-up lock', () => {
  // enabled × valid hash × lockOnStartup × session flag × engaged flag
  const rows: [boolean, boolean, boolean, boolean, boolean, boolean][] = []
  for (const enabled of [true, false])
    for (const valid of [true, false])
      for (const onStartup of [true, false])
        for (const session of [true, false])
          for (const engaged of [true, false]) {
            const usable = enabled && valid
            rows.push([enabled, valid, onStartup, session, engaged, usable && (engaged || (onStartup && !session))])
          }
  it.each(rows)('enabled %s, valid hash %s, lockOnStartup %s, session %s, engaged %s → locked %s', (enabled, valid, onStartup, session, engaged, expected) => {
    const config = locked({ enabled, lockOnStartup: onStartup, hashedPasscode: valid ? HASH : undefined })
    expect(startsLocked({ config, sessionUnlocked: session, engaged })).toBe(expected)
  })
})

describe('auto-lock', () => {
  it.each([
    [599_999, false],
    [600_000, true],
    [3_600_000, true],
  ])('10 minutes, idle %s ms → %s', (idle, expected) => {
    expect(shouldAutoLock(locked(), idle)).toBe(expected)
  })

  it('never with auto-lock off, without a passcode, or without a numeric idle time', () => {
    expect(shouldAutoLock(locked({ autoLockMinutes: 0 }), 10 ** 9)).toBe(false)
    expect(shouldAutoLock(locked({ enabled: false }), 10 ** 9)).toBe(false)
    expect(shouldAutoLock(locked(), idleMsOf({ idle_ms: '900000' }))).toBe(false)
    expect(shouldAutoLock(locked(), idleMsOf({}))).toBe(false)
    expect(shouldAutoLock(locked(), idleMsOf(null))).toBe(false)
    expect(idleMsOf({ idle_ms: 5 })).toBe(5)
  })

  it('a bad stored minute count does not lock at every tick', () => {
    const config = readLockConfig(JSON.stringify({ enabled: true, hashedPasscode: HASH, saltHex: SALT, autoLockMinutes: -1 }))
    expect(shouldAutoLock(config, 6_000)).toBe(false)
    expect(shouldAutoLock(config, 600_000)).toBe(true)
  })
})

describe('the throttle', () => {
  it('gives four free misses, then 30 s doubled per miss up to 300 s', () => {
    expect([1, 2, 3, 4, 5, 6, 7, 8, 9, 20].map(waitAfter)).toEqual([0, 0, 0, 0, 30_000, 60_000, 120_000, 240_000, 300_000, 300_000])
  })

  it('counts misses into the stored record and waits from the miss', () => {
    let a = readAttempts(null)
    for (let i = 0; i < 4; i++) a = recordFailure(a, 1000)
    expect(a).toEqual({ failures: 4, retryAt: 0 })
    expect(remainingWait(a, 1000)).toBe(0)
    a = recordFailure(a, 1000)
    expect(a).toEqual({ failures: 5, retryAt: 31_000 })
    expect(remainingWait(a, 21_000)).toBe(10_000)
    expect(remainingWait(a, 40_000)).toBe(0)
  })

  it('a retryAt far ahead (clock set back) waits at most 300 s', () => {
    expect(remainingWait({ failures: 9, retryAt: 10 ** 12 }, 0)).toBe(300_000)
  })

  it.each([
    ['garbage', 'x', { failures: 0, retryAt: 0 }],
    ['negative', '{"failures": -3, "retryAt": "soon"}', { failures: 0, retryAt: 0 }],
    ['sound', '{"failures": 6, "retryAt": 99}', { failures: 6, retryAt: 99 }],
  ])('reads %s attempts', (_n, text, expected) => {
    expect(readAttempts(text)).toEqual(expected)
  })
})
