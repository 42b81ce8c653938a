// One lock per control-center window, shared by the shell, the sidebar button and the lock tab.
import { inject, type InjectionKey } from 'vue'
import type { ShellContext } from '../shell/shellContext'
import { now } from '../../shared/clock'
import { createLock, type Lock } from './lockService'

const locks = new WeakMap<ShellContext, Lock>()

export const LOCK: InjectionKey<Lock> = Symbol('lock')

export function lockOf(ctx: ShellContext): Lock {
  let lock = locks.get(ctx)
  if (!lock) {
    lock = createLock({
      store: ctx.store,
      session: window.sessionStorage,
      crypto: globalThis.crypto,
      now,
      minimize: () => ctx.host.window.minimize(),
      events: window,
    })
    locks.set(ctx, lock)
  }
  return lock
}

export function useLock(): Lock {
  const lock = inject(LOCK)
  if (!lock) throw new Error('lock not provided')
  return lock
}
