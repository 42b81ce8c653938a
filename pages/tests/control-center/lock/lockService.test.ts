// The lock's operations against an in-memory store, Node's webcrypto and a hand-moved clock.
import { describe, expect, it } from 'vitest'
import { webcrypto } from 'node:crypto'
import { readFileSync } from 'node:fs'
import { createLock } from '../../../src/control-center/lock/lockService'
import { LOCK_CHANGED, LockKeys, LockTexts, SESSION_FLAG } from '../../../src/control-center/lock/lockConfig'

const fixture = JSON.parse(readFileSync(new URL('./fixtures/lock-config.json', import.meta.url), 'utf8')) as {
  saltHex: string
  cases: { passcode: string; hashedPasscode: string }[]
}

function memoryStore(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial))
  return {
    values,
    get: (k: string) => values.get(k) ?? null,
    set: async (k: string, v: string) => void values.set(k, v),
    remove: async (k: string) => void values.delete(k),
  }
}
function memorySession(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial))
  return { values, getItem: (k: string) => values.get(k) ?? null, setItem: (k: string, v: string) => void values.set(k, v), removeItem: (k: string) => void values.delete(k) }
}

function setup(initial: Record<string, string> = {}, session: Record<string, string> = {}) {
  const store = memoryStore(initial)
  const sess = memorySession(session)
  const clock = { t: 1_000_000 }
  const events = new EventTarget()
  const changes: unknown[] = []
  events.addEventListener(LOCK_CHANGED, (e) => changes.push((e as CustomEvent).detail))
  let minimised = 0
  const lock = createLock({ store, session: sess, crypto: webcrypto as unknown as Crypto, now: () => clock.t, minimize: () => minimised++, events })
  return { lock, store, sess, clock, changes, minimised: () => minimised }
}

const fixtureConfig = (i = 0, over: Record<string, unknown> = {}) =>
  JSON.stringify({ enabled: true, hashedPasscode: fixture.cases[i].hashedPasscode, saltHex: fixture.saltHex, autoLockMinutes: 10, lockOnStartup: false, ...over })

describe('verifying a stored passcode', () => {
  it.each(fixture.cases.map((c, i) => [c.passcode, i] as const))('a config hashed elsewhere verifies %s', async (passcode, i) => {
    const { lock } = setup({ [LockKeys.config]: fixtureConfig(i) })
    expect(await lock.verifyPasscode(passcode)).toBe(true)
    expect(await lock.verifyPasscode(`  ${passcode}  `)).toBe(true)
    expect(await lock.verifyPasscode(passcode + 'x')).toBe(false)
    expect(await lock.verifyPasscode('   ')).toBe(false)
  })

  it('every input passes while the lock is off or the hash is malformed', async () => {
    for (const config of [fixtureConfig(0, { enabled: false }), fixtureConfig(0, { hashedPasscode: 'abc' })]) {
      const { lock } = setup({ [LockKeys.config]: config })
      expect(await lock.verifyPasscode('anything')).toBe(true)
    }
  })
})

describe('setting a passcode', () => {
  it('"  abc  " is refused with the message and saves nothing', async () => {
    const { lock, store } = setup()
    await expect(lock.setPasscode('  abc  ')).rejects.toThrow(LockTexts.tooShort)
    expect(store.values.has(LockKeys.config)).toBe(false)
  })

  it('"  1234  " is stored trimmed with a fresh salt; "1234" opens it; the setter stays unlocked', async () => {
    const { lock, store, sess, changes } = setup()
    await lock.setPasscode('  1234  ', 5, true)
    const saved = JSON.parse(store.values.get(LockKeys.config)!)
    expect(saved).toMatchObject({ enabled: true, autoLockMinutes: 5, lockOnStartup: true })
    expect(saved.saltHex).toMatch(/^[0-9a-f]{32}$/)
    expect(saved.hashedPasscode).toMatch(/^[0-9a-f]{64}$/)
    expect(JSON.stringify(saved)).not.toContain('1234')
    expect(sess.values.get(SESSION_FLAG)).toBe('1')
    expect(await lock.verifyPasscode('1234')).toBe(true)
    expect(changes).toHaveLength(1)
    expect(JSON.stringify(changes[0])).not.toContain('1234')

    await lock.setPasscode('1234')
    const again = JSON.parse(store.values.get(LockKeys.config)!)
    expect(again.saltHex).not.toBe(saved.saltHex)
  })

  it.each([['中文密码'], ['🐕🐕🐕🐕'], ['x'.repeat(1000)]])('takes %s', async (passcode) => {
    const { lock } = setup()
    await lock.setPasscode(passcode)
    expect(await lock.verifyPasscode(passcode)).toBe(true)
    expect(await lock.verifyPasscode(passcode.slice(1))).toBe(false)
  })
})

describe('locking and unlocking', () => {
  it('the sidebar without a passcode opens the lock tab instead of locking', async () => {
    const t = setup()
    await t.lock.lockFromSidebar()
    expect(t.lock.locked.value).toBe(false)
    expect(t.lock.securityOpen.value).toBe(true)
    expect(t.minimised()).toBe(0)
  })

  it('the sidebar locks, minimises and keeps the engaged flag until the right passcode', async () => {
    const t = setup({ [LockKeys.config]: fixtureConfig() }, { [SESSION_FLAG]: '1' })
    await t.lock.lockFromSidebar()
    expect(t.lock.locked.value).toBe(true)
    expect(t.minimised()).toBe(1)
    expect(t.store.values.get(LockKeys.engaged)).toBe('1')
    expect(t.sess.values.has(SESSION_FLAG)).toBe(false)

    // A reload or a restart with lockOnStartup off still comes back locked.
    const again = createLock({ store: t.store, session: t.sess, crypto: webcrypto as unknown as Crypto, now: () => t.clock.t })
    again.startup()
    expect(again.locked.value).toBe(true)

    t.lock.recordTab({ tab: 'todos', subPage: 'todo' })
    const wrong = await t.lock.unlock('0000')
    expect(wrong).toEqual({ ok: false, reason: 'wrong' })
    const right = await t.lock.unlock(' 1234 ')
    expect(right).toEqual({ ok: true, tab: { tab: 'todos', subPage: 'todo' } })
    expect(t.lock.locked.value).toBe(false)
    expect(t.store.values.has(LockKeys.engaged)).toBe(false)
    expect(t.store.values.has(LockKeys.attempts)).toBe(false)
    expect(t.sess.values.get(SESSION_FLAG)).toBe('1')
  })

  it('lockOnStartup locks a new run but not a reload after an unlock in the same run', () => {
    const config = { [LockKeys.config]: fixtureConfig(0, { lockOnStartup: true }) }
    const fresh = setup(config)
    fresh.lock.startup()
    expect(fresh.lock.locked.value).toBe(true)
    const reopened = setup(config, { [SESSION_FLAG]: '1' })
    reopened.lock.startup()
    expect(reopened.lock.locked.value).toBe(false)
  })

  it('a stale engaged flag without a usable passcode is dropped, not obeyed', async () => {
    const t = setup({ [LockKeys.config]: fixtureConfig(0, { saltHex: 'xyz' }), [LockKeys.engaged]: '1' })
    t.lock.startup()
    expect(t.lock.locked.value).toBe(false)
    await Promise.resolve()
    expect(t.store.values.has(LockKeys.engaged)).toBe(false)
  })

  it('five misses throttle, doubling, and survive a new lock object; a wait far ahead counts as 300 s', async () => {
    const t = setup({ [LockKeys.config]: fixtureConfig(), [LockKeys.engaged]: '1' })
    t.lock.startup()
    for (let i = 0; i < 4; i++) expect(await t.lock.unlock('nope')).toEqual({ ok: false, reason: 'wrong' })
    expect(await t.lock.unlock('nope')).toEqual({ ok: false, reason: 'throttled' })
    expect(t.lock.waitMs()).toBe(30_000)
    // Even the right passcode waits.
    expect(await t.lock.unlock('1234')).toEqual({ ok: false, reason: 'throttled' })

    const restarted = createLock({ store: t.store, session: t.sess, crypto: webcrypto as unknown as Crypto, now: () => t.clock.t })
    restarted.startup()
    expect(restarted.waitMs()).toBe(30_000)
    t.clock.t += 30_000
    expect(await restarted.unlock('nope')).toEqual({ ok: false, reason: 'throttled' })
    expect(restarted.waitMs()).toBe(60_000)

    t.store.values.set(LockKeys.attempts, JSON.stringify({ failures: 6, retryAt: t.clock.t + 10 ** 9 }))
    expect(await restarted.unlock('1234')).toEqual({ ok: false, reason: 'throttled' })
    expect(restarted.waitMs()).toBe(300_000)
    t.clock.t += 300_000
    expect((await restarted.unlock('1234')).ok).toBe(true)
    expect(t.store.values.has(LockKeys.attempts)).toBe(false)
  })

  it('a new passcode or switching off clears the misses', async () => {
    const t = setup({ [LockKeys.config]: fixtureConfig(), [LockKeys.attempts]: JSON.stringify({ failures: 7, retryAt: 5 }) })
    await t.lock.setPasscode('5678')
    expect(t.store.values.has(LockKeys.attempts)).toBe(false)
    t.store.values.set(LockKeys.attempts, JSON.stringify({ failures: 7, retryAt: 5 }))
    await t.lock.disableLock()
    expect(t.store.values.has(LockKeys.attempts)).toBe(false)
    const saved = JSON.parse(t.store.values.get(LockKeys.config)!)
    expect(saved).toEqual({ enabled: false, autoLockMinutes: 10, lockOnStartup: false })
    expect(t.sess.values.has(SESSION_FLAG)).toBe(false)
    expect(await t.lock.lockNow()).toBe(false)
  })

  it('idle ticks lock at the minute mark, only with a numeric idle time', async () => {
    const t = setup({ [LockKeys.config]: fixtureConfig() })
    t.lock.startup()
    t.lock.onIdleTick({ idle_ms: 599_999 })
    t.lock.onIdleTick({ idle_ms: '600000' })
    t.lock.onIdleTick(null)
    expect(t.lock.locked.value).toBe(false)
    t.lock.onIdleTick({ idle_ms: 600_000 })
    expect(t.lock.locked.value).toBe(true)
    expect(t.minimised()).toBe(0)
  })

  it('an error while checking is reported, not counted as a miss', async () => {
    const store = memoryStore({ [LockKeys.config]: fixtureConfig() })
    const broken = { subtle: { importKey: () => Promise.reject(new Error('no crypto')) } } as unknown as Crypto
    const lock = createLock({ store, session: memorySession(), crypto: broken, now: () => 0 })
    expect(await lock.unlock('1234')).toEqual({ ok: false, reason: 'error', message: 'no crypto' })
    expect(store.values.has(LockKeys.attempts)).toBe(false)
  })
})
