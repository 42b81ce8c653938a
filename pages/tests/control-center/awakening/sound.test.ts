import { describe, expect, it } from 'vitest'
import { MUTE_KEY, OverlaySound, mutedIn, type OverlayMode } from '../../../src/control-center/awakening/sound'

type Step = 'shown' | 'replayButton' | 'replayEvent' | 'closing' | 'removed'

function harness(mode: OverlayMode, muteValue: string | null, fail = false) {
  const sent: string[] = []
  const host = {
    invoke(name: string) {
      sent.push(name)
      return fail ? Promise.reject(new Error('no')) : Promise.resolve(null)
    },
  }
  const store = { get: (key: string) => (key === MUTE_KEY ? muteValue : null) }
  return { sound: new OverlaySound(mode, host, mutedIn(store)), sent }
}

const P = 'play_awakening_audio'
const S = 'stop_awakening_audio'

describe('sound rule', () => {
  // [mode, mute value, steps, commands sent]
  const table: [OverlayMode, string | null, Step[], string[]][] = [
    ['window', null, ['shown'], []],
    ['window', null, ['shown', 'replayEvent'], []],
    ['window', null, ['shown', 'replayButton'], [P]],
    ['window', null, ['shown', 'closing'], [S]],
    // The start-up sound was the host's: taking the page away leaves it alone.
    ['window', null, ['shown', 'removed'], []],
    ['window', null, ['shown', 'replayButton', 'removed'], [P, S]],
    ['window', '1', ['shown', 'replayButton', 'removed'], []],
    ['embedded', null, ['shown'], []],
    ['embedded', null, ['shown', 'removed'], []],
    ['embedded', null, ['shown', 'replayButton'], [P]],
    ['embedded', null, ['shown', 'replayButton', 'removed'], [P, S]],
    ['embedded', '1', ['shown', 'replayButton', 'removed'], []],
    ['modal', null, ['shown'], [P]],
    ['modal', null, ['shown', 'removed'], [P, S]],
    ['modal', null, ['shown', 'closing', 'removed'], [P, S]],
    ['modal', null, ['shown', 'replayButton'], [P, P]],
    ['modal', '1', ['shown', 'replayButton', 'removed'], []],
    ['modal', '1', ['shown', 'closing'], [S]],
    // Only "1" mutes.
    ['modal', '0', ['shown'], [P]],
    ['modal', 'true', ['shown'], [P]],
    ['modal', '"1"', ['shown'], [P]],
  ]
  it.each(table)('%s, mute %s: %j → %j', (mode, mute, steps, want) => {
    const { sound, sent } = harness(mode, mute)
    for (const step of steps) sound[step]()
    expect(sent).toEqual(want)
  })

  it('reads the flag at each play', () => {
    let value: string | null = '1'
    const sent: string[] = []
    const sound = new OverlaySound('embedded', { invoke: async (n: string) => void sent.push(n) }, mutedIn({ get: () => value }))
    sound.replayButton()
    value = null
    sound.replayButton()
    expect(sent).toEqual([P])
  })

  it('ignores failing commands and a host that throws', async () => {
    const { sound, sent } = harness('modal', null, true)
    sound.shown()
    sound.closing()
    await Promise.resolve()
    expect(sent).toEqual([P, S])
    const throwing = new OverlaySound('modal', { invoke: () => { throw new Error('gone') } }, () => false)
    expect(() => {
      throwing.shown()
      throwing.removed()
    }).not.toThrow()
  })
})
