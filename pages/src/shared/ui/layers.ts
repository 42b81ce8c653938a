// Shared state of the overlay layers: where dialogs are teleported to (a window may keep them
// inside its own root, so that one `inert` covers them too), how many dialogs are open, and
// the drawers that something holds open from outside (a guided tour).
import { reactive, ref, type InjectionKey } from 'vue'

export const DIALOG_TARGET: InjectionKey<string> = Symbol('dialog-target')

/** Dialogs open right now, in any part of the window. */
export const openDialogs = ref(0)

/** Pin keys of the drawers held open from outside. */
export const heldDrawers = reactive(new Set<string>())
