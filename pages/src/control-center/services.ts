// The shell's services, one of each per window, shared by the start-up steps and the cards.
import type { ShellContext } from './shell/shellContext'
import { createAutostart, type Autostart } from './settings/autostart'
import { createShortcuts, type Shortcuts } from './settings/shortcuts'
import { createCustomSkins, type CustomSkins } from './skins/customSkins'

const autostarts = new WeakMap<ShellContext, Autostart>()
const shortcutServices = new WeakMap<ShellContext, Shortcuts>()

export function autostartOf(ctx: ShellContext): Autostart {
  let service = autostarts.get(ctx)
  if (!service) autostarts.set(ctx, (service = createAutostart(ctx.host, ctx.store)))
  return service
}

export function shortcutsOf(ctx: ShellContext): Shortcuts {
  let service = shortcutServices.get(ctx)
  if (!service) shortcutServices.set(ctx, (service = createShortcuts(ctx.host, ctx.editor)))
  return service
}

const customSkinLists = new WeakMap<ShellContext, CustomSkins>()

export function customSkinsOf(ctx: ShellContext): CustomSkins {
  let service = customSkinLists.get(ctx)
  if (!service) customSkinLists.set(ctx, (service = createCustomSkins(ctx.host)))
  return service
}
