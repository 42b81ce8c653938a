// The control center's start-up and full-reload steps, in order. Another area adds its step
// with one line where it belongs (the account vault's first-run reset goes first, the lock
// after the settings, the update check and the support poll after these).
import type { ShellStep } from './shell/steps'
import { autostartOf, customSkinsOf, shortcutsOf } from './services'
import { startControlCenterTracking } from '../attendance/tracking'
import { now } from '../shared/clock'
import { lockOf } from './lock/lockOf'

export const startupSteps: ShellStep[] = [
  // Auto-lock on the host's idle ticks; whether the window starts locked is decided before it paints.
  { id: 'lock', run: (ctx) => ctx.host.listen('ruvo:idle-tick', (payload) => lockOf(ctx).onIdleTick(payload)) },
  { id: 'autostart', run: (ctx) => void autostartOf(ctx).init() },
  { id: 'shortcuts', run: (ctx) => shortcutsOf(ctx).applySaved() },
  // Back-fill, one tick now, then one every 60 s, with the idle time of the host's idle ticks.
  {
    id: 'attendance',
    run: (ctx) => {
      const tracking = startControlCenterTracking(ctx.store, ctx.host, now)
      return () => tracking.stop()
    },
  },
  {
    id: 'custom-skins',
    run: (ctx) => {
      const skins = customSkinsOf(ctx)
      void skins.refresh()
      return skins.watchChanges()
    },
  },
]

/** Run after a restore or an account switch, once the settings editor has re-read its record. */
export const fullReloadSteps: ShellStep[] = [{ id: 'custom-skins', run: (ctx) => customSkinsOf(ctx).refresh() }]
