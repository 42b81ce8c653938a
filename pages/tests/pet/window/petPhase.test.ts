import { describe, expect, it } from 'vitest'
import { PhaseBadge, poseForPhase } from '../../../src/pet/window/petPhase'

describe('pose and badge of a phase', () => {
  it.each([
    ['before', 'idle', '☕'], ['working', 'working', '💼'], ['lunch', 'lunch', '🍚'], ['after', 'off', '🎉'],
    ['overtime', 'overtime', '🔥'], ['restday', 'restday', '🛋️'], ['holiday', 'restday', '🎊'],
  ] as const)('%s → %s, %s', (phase, pose, badge) => {
    expect(poseForPhase(phase)).toBe(pose)
    expect(poseForPhase(phase, true)).toBe('poke')
    expect(PhaseBadge(phase, [])).toBe(badge)
  })

  it('shows fire whenever a session is open, and not for a closed one', () => {
    expect(PhaseBadge('restday', [{ start: 1 }])).toBe('🔥')
    expect(PhaseBadge('working', [{ start: 1, end: 2 }])).toBe('💼')
  })
})
