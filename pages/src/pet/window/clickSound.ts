// The pet's click: a short rising chirp with a triangle overtone, through one AudioContext
// that is suspended whenever nothing plays (a running idle context keeps a few percent of a
// core busy here and as much in the sound server).

export const GAME_AUDIO_MUTED_KEY = 'ruvo.mini_games_muted_v1'

let shared: AudioContext | null = null
let playing = 0

export interface ChirpVoice {
  type: OscillatorType
  startAt: number
  freqFrom: number
  freqTo: number
  rampEnd: number
  peak: number
  peakAt: number
  end: number
}

/** The two voices of one chirp, times in seconds from its start. */
export function chirpVoices(random: () => number): ChirpVoice[] {
  const f = 640 * (1 + (random() * 2 - 1) * 0.05)
  return [
    { type: 'sine', startAt: 0, freqFrom: f, freqTo: f * 1.92, rampEnd: 0.068, peak: 0.15, peakAt: 0.012, end: 0.095 },
    { type: 'triangle', startAt: 0.032, freqFrom: f * 2.15, freqTo: f * 2.85, rampEnd: 0.08, peak: 0.085, peakAt: 0.044, end: 0.095 },
  ]
}

export function playClickSound(random: () => number = Math.random): void {
  const Ctor = (globalThis as { AudioContext?: typeof AudioContext }).AudioContext
  if (!Ctor) return
  try {
    shared ??= new Ctor({ latencyHint: 'interactive' })
    const ctx = shared
    playing++
    void ctx.resume().catch(() => {})
    const t0 = ctx.currentTime + 0.005
    let left = 0
    for (const v of chirpVoices(random)) {
      const osc = ctx.createOscillator()
      const gain = ctx.createGain()
      osc.type = v.type
      osc.frequency.setValueAtTime(v.freqFrom, t0 + v.startAt)
      osc.frequency.exponentialRampToValueAtTime(v.freqTo, t0 + v.rampEnd)
      gain.gain.setValueAtTime(0.0001, t0 + v.startAt)
      gain.gain.exponentialRampToValueAtTime(v.peak, t0 + v.peakAt)
      gain.gain.exponentialRampToValueAtTime(0.0001, t0 + v.end)
      osc.connect(gain).connect(ctx.destination)
      osc.start(t0 + v.startAt)
      osc.stop(t0 + v.end + 0.01)
      left++
      osc.onended = () => {
        osc.disconnect()
        gain.disconnect()
        if (--left === 0) finished()
      }
    }
  } catch {
    // No sound device: the tap still works.
  }
}

function finished(): void {
  playing = Math.max(0, playing - 1)
  if (playing === 0 && shared && shared.state === 'running') void shared.suspend().catch(() => {})
}

/** For the test handle: whether the shared context is running right now. */
export function clickAudioState(): string {
  return shared?.state ?? 'none'
}
