// The window's tours, handed from the shell to whatever offers a way to start one.
import { inject, type InjectionKey } from 'vue'
import type { Tours } from './tourController'

export const TOURS: InjectionKey<Tours> = Symbol('tours')

export function useTours(): Tours | null {
  return inject(TOURS, null)
}
