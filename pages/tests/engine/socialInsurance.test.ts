import { describe, expect, it } from 'vitest'
import type { EmployerSocialSettings, SocialSettings } from '../../src/engine/engineInputs'
import {
  CITY_SOCIAL_RATES, employerContributions, socialContributions, withCitySocialRates,
} from '../../src/engine/socialInsurance'
import { approx } from './fixtures/approx'
import { tickerSettings } from './fixtures/tickerSettings'

function social(change?: (s: SocialSettings) => void): SocialSettings {
  return tickerSettings((s) => change?.(s.social)).social
}

function allEmployeeItems(s: SocialSettings) {
  s.pension.enabled = true
  s.medical.enabled = true
  s.unemployment.enabled = true
  s.housingFund.enabled = true
}

describe('socialContributions', () => {
  it('takes the default rates on a salary base (20 000)', () => {
    expect(socialContributions(social(allEmployeeItems), 20_000)).toEqual(approx({
      socialBase: 20_000, housingBase: 20_000,
      pension: 1600, medical: 400, unemployment: 100, housingFund: 1400, supplementaryFund: 0, total: 3500,
    }))
  })

  it('adds the fixed medical amount and the supplementary fund on the housing base', () => {
    const result = socialContributions(social((s) => {
      s.baseMode = 'custom'
      s.socialBase = 10_000
      s.housingBase = 8_000
      s.medical = { enabled: true, rate: 0.02, fixedYuan: 3 }
      s.supplementaryFund.enabled = true
    }), 30_000)
    expect(result.medical).toBeCloseTo(203, 9)
    expect(result.supplementaryFund).toBeCloseTo(400, 9)
    expect(result.total).toBeCloseTo(603, 9)
  })

  it.each([
    ['Beijing, low salary: raised to the social minimum only', 'beijing2026', 5_000, 7_270, 5_000],
    ['Beijing, high salary: both capped', 'beijing2026', 50_000, 36_348, 36_348],
    ['Shanghai, very low salary: both raised', 'shanghai2026', 2_000, 7_546, 2_740],
    ['Shanghai, salary within both ranges', 'shanghai2026', 20_000, 20_000, 20_000],
    ['a salary of 0 is not raised to the minimum', 'beijing2026', 0, 0, 0],
    ['an unknown preset leaves the salary as base', 'hangzhou2026', 5_000, 5_000, 5_000],
    ['no preset', 'custom', 5_000, 5_000, 5_000],
  ])('%s', (_, preset, salary, socialBase, housingBase) => {
    const result = socialContributions(social((s) => { s.regionPreset = preset }), salary)
    expect([result.socialBase, result.housingBase]).toEqual([socialBase, housingBase])
  })

  it('ignores the city preset with custom bases, and clamps custom bases at 0', () => {
    const result = socialContributions(social((s) => {
      s.baseMode = 'custom'
      s.regionPreset = 'beijing2026'
      s.socialBase = 3_000
      s.housingBase = -1
    }), 5_000)
    expect([result.socialBase, result.housingBase]).toEqual([3_000, 0])
  })

  it('deducts nothing for items switched off', () => {
    expect(socialContributions(social(), 20_000).total).toBe(0)
  })
})

describe('employerContributions', () => {
  function employerSide(change: (s: SocialSettings) => void, injury: boolean, maternity: boolean): EmployerSocialSettings {
    return { ...social(change), injury: { enabled: injury }, maternity: { enabled: maternity } }
  }

  it('pays the employer rates on the employee base, each only when switched on', () => {
    const settings = employerSide((s) => { allEmployeeItems(s); s.unemployment.enabled = false }, true, false)
    const employee = socialContributions(settings, 20_000)
    const result = employerContributions(settings, 20_000, employee)
    expect(result.pension).toBeCloseTo(3_200, 9)
    expect(result.medical).toBeCloseTo(2_000, 9)
    expect(result.unemployment).toBe(0)
    expect(result.injury).toBeCloseTo(80, 9)
    expect(result.maternity).toBe(0)
    expect(result.housingFund).toBeCloseTo(1_400, 9)
    expect(result.housingFundAssets).toBeCloseTo(2_800, 9)
  })

  it('falls back to the salary when the employee base is 0', () => {
    const settings = employerSide((s) => {
      s.baseMode = 'custom'
      s.pension.enabled = true
      s.housingFund.enabled = true
    }, false, false)
    const result = employerContributions(settings, 10_000, socialContributions(settings, 10_000))
    expect(result.pension).toBeCloseTo(1_600, 9)
    expect(result.housingFund).toBeCloseTo(700, 9)
  })
})

describe('withCitySocialRates', () => {
  it('writes the five rates and keeps switches and the base preset', () => {
    const before = social((s) => { s.pension.enabled = true; s.regionPreset = 'shanghai2026' })
    const guangShen = CITY_SOCIAL_RATES.find((c) => c.label === '广深')!
    const after = withCitySocialRates(before, guangShen)
    expect(after.pension).toEqual({ enabled: true, rate: 0.08 })
    expect(after.medical).toEqual({ enabled: false, rate: 0.015, fixedYuan: 0 })
    expect(after.unemployment.rate).toBe(0.002)
    expect(after.housingFund.rate).toBe(0.05)
    expect(after.regionPreset).toBe('shanghai2026')
    expect(before.medical.rate).toBe(0.02)
  })
})
