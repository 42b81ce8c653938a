// What the pet looks like in each phase of the day: its pose and the badge beside it.
import type { WorkPhase } from '../../engine/workPhase'
import type { OvertimeSession } from '../../engine/overtimeSession'
import { hasOpenSession } from '../../engine/overtimeSession'
import type { PoseName } from '../skins'

const POSES: Record<WorkPhase, PoseName> = {
  before: 'idle',
  working: 'working',
  lunch: 'lunch',
  after: 'off',
  overtime: 'overtime',
  restday: 'restday',
  holiday: 'restday',
}

/** The pose of a phase; "poke" while the pet is being poked, whatever the phase. */
export function poseForPhase(phase: WorkPhase, poked = false): PoseName {
  return poked ? 'poke' : POSES[phase] ?? 'idle'
}

const BADGES: Record<WorkPhase, string> = {
  before: '☕',
  working: '💼',
  lunch: '🍚',
  after: '🎉',
  overtime: '🔥',
  restday: '🛋️',
  holiday: '🎊',
}

/** The emoji badge: fire while any overtime runs, else the phase's own. */
export function PhaseBadge(phase: WorkPhase, sessions: readonly OvertimeSession[]): string {
  if (phase === 'overtime' || hasOpenSession(sessions)) return '🔥'
  return BADGES[phase] ?? '☕'
}
