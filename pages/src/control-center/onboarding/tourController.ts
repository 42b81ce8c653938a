// Which tour is on screen and at which step; ending one writes the bookkeeping.
import { computed, ref, shallowRef } from 'vue'
import { TOURS, type TourScope, type TourStep } from './tours'
import { OnboardingKeys, modulesWithDone, readBookkeeping, type Bookkeeping } from './tourRules'
import type { VaultSeam } from './vaultSeam'

export interface TourStore {
  get(key: string): string | null
  set(key: string, value: string): Promise<void>
}

export interface TourHooks {
  /** The shell performs the step's navigation. */
  apply(step: TourStep): void
  /** Whether a tour may be on screen now (not while locked). */
  allowed(): boolean
  /** Called after a tour ended, with its scope. */
  ended?(scope: TourScope): void
}

export function createTours(store: TourStore, vault: VaultSeam, hooks: TourHooks) {
  const scope = ref<TourScope | null>(null)
  const index = ref(0)
  const steps = shallowRef<TourStep[]>([])
  const step = computed(() => (scope.value ? steps.value[index.value] ?? null : null))

  function bookkeeping(): Bookkeeping {
    return readBookkeeping(store.get(OnboardingKeys.done), store.get(OnboardingKeys.modules))
  }

  function show(i: number) {
    index.value = i
    const s = steps.value[i]
    if (s) hooks.apply(s)
  }

  /** Shows a tour; unless forced, not while another one is showing. */
  function startTour(next: TourScope, forced = false): boolean {
    if (!hooks.allowed()) return false
    if (scope.value && !forced) return false
    scope.value = next
    steps.value = TOURS[next]
    show(0)
    return true
  }

  function next() {
    if (!scope.value) return
    if (index.value >= steps.value.length - 1) void finish()
    else show(index.value + 1)
  }
  function prev() {
    if (scope.value && index.value > 0) show(index.value - 1)
  }
  function goTo(i: number) {
    if (scope.value && i >= 0 && i < steps.value.length && i !== index.value) show(i)
  }

  /** Complete and skip are recorded alike: the tour is done either way. */
  async function finish(): Promise<void> {
    const ended = scope.value
    if (!ended) return
    scope.value = null
    steps.value = []
    index.value = 0
    try {
      if (ended === 'global') await store.set(OnboardingKeys.done, '1')
      else await store.set(OnboardingKeys.modules, modulesWithDone(store.get(OnboardingKeys.modules), ended))
      await vault.save()
    } finally {
      hooks.ended?.(ended)
    }
  }

  /** Closed without being done (the screen locked). */
  function hide() {
    scope.value = null
    steps.value = []
    index.value = 0
  }

  return { scope, index, steps, step, bookkeeping, startTour, next, prev, goTo, complete: finish, skip: finish, hide }
}

export type Tours = ReturnType<typeof createTours>
