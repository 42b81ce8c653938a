// Tour bookkeeping and the rules for starting a tour on its own.
import { TOUR_SCOPES, type TourScope } from './tours'

export const OnboardingKeys = {
  done: 'ruvo.onboarding_done_v1',
  modules: 'ruvo.onboarding_modules_v1',
} as const

export const PAGE_TOUR_DELAY_MS = 240
export const AFTER_GLOBAL_CHECK_MS = 200

export interface Bookkeeping {
  globalDone: boolean
  /** Page scopes whose tour was completed or skipped. */
  modules: Partial<Record<TourScope, boolean>>
}

function parseObject(text: string | null): Record<string, unknown> {
  try {
    const raw = JSON.parse(text ?? 'null') as unknown
    if (typeof raw === 'object' && raw !== null && !Array.isArray(raw)) return raw as Record<string, unknown>
  } catch {
    // Unreadable bookkeeping reads as nothing done.
  }
  return {}
}

export function readBookkeeping(doneText: string | null, modulesText: string | null): Bookkeeping {
  const raw = parseObject(modulesText)
  const modules: Partial<Record<TourScope, boolean>> = {}
  for (const scope of TOUR_SCOPES) if (scope !== 'global' && raw[scope] === true) modules[scope] = true
  return { globalDone: doneText === '1', modules }
}

export function scopeDone(book: Bookkeeping, scope: TourScope): boolean {
  return scope === 'global' ? book.globalDone : book.modules[scope] === true
}

/** The modules record with `scope` marked; scopes this version does not know are kept. */
export function modulesWithDone(modulesText: string | null, scope: TourScope): string {
  return JSON.stringify({ ...parseObject(modulesText), [scope]: true })
}

export interface Gate {
  locked: boolean
  covered: boolean
  vaultReady: boolean
  /** A tour is on screen already. */
  showing: boolean
}

export function globalTourStarts(book: Bookkeeping, gate: Gate): boolean {
  return !book.globalDone && !gate.locked && !gate.covered && gate.vaultReady && !gate.showing
}

/** Checked 240 ms after the page opened, with the page open at that moment. */
export function pageTourStarts(scope: TourScope | undefined, openedPage: string, currentPage: string | null, book: Bookkeeping, gate: Gate): boolean {
  if (!scope || scope === 'global') return false
  if (currentPage !== openedPage) return false
  return book.globalDone && !scopeDone(book, scope) && !gate.locked && !gate.covered && gate.vaultReady && !gate.showing
}
