// The salary page's figures and its preset buttons, through the settings editor.
import { describe, expect, it } from 'vitest'
import { completeSettings } from '../../src/settings/settings'
import { CITY_SOCIAL_RATES, withCitySocialRates } from '../../src/engine/socialInsurance'
import { salaryFigures, selectAllSocial, selectNoSocial } from '../../src/control-center/salary/salaryFigures'

const at = new Date(2026, 0, 15, 12)

describe('salary page', () => {
  it('select-all switches on the standard five items plus the employer-paid two; none switches all off', () => {
    const s = completeSettings({ monthlySalary: 20000 })
    selectAllSocial(s)
    expect(Object.fromEntries(Object.entries(s.social).filter(([, v]) => typeof v === 'object').map(([k, v]) => [k, (v as { enabled: boolean }).enabled]))).toEqual({
      pension: true,
      medical: true,
      unemployment: true,
      housingFund: true,
      supplementaryFund: false,
      injury: true,
      maternity: true,
    })
    const f = salaryFigures(s, at)
    expect(f.compensation.social.total).toBeCloseTo(3500, 6)
    expect(f.employer.pension).toBeCloseTo(3200, 6)
    expect(f.employer.medical).toBeCloseTo(2000, 6)
    expect(f.employer.housingFundAssets).toBeCloseTo(2800, 6)
    selectNoSocial(s)
    expect(salaryFigures(s, at).compensation.social.total).toBe(0)
    expect(salaryFigures(s, at).employer.housingFundAssets).toBe(0)
  })

  it.each(CITY_SOCIAL_RATES.map((c) => [c.label, c] as const))('the %s button writes its five rates and nothing else', (_label, city) => {
    const s = completeSettings({ monthlySalary: 10000, social: { regionPreset: 'shanghai2026', pension: { enabled: true, rate: 0.1 } } })
    const after = withCitySocialRates(s.social, city)
    expect(after).toMatchObject({
      regionPreset: 'shanghai2026',
      pension: { enabled: true, rate: city.pension },
      medical: { rate: city.medical, fixedYuan: city.medicalFixed },
      unemployment: { rate: city.unemployment },
      housingFund: { rate: city.housingFund },
    })
  })

  it('the hourly rate is the ticker rate of a normal hour', () => {
    const s = completeSettings({ monthlySalary: 17400 })
    expect(salaryFigures(s, at).hourly).toBeCloseTo(17400 / 21.75 / 8, 6)
  })
})
