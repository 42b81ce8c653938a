import type { EmployerSocialSettings, SocialSettings } from './engineInputs'

/** A city's contribution-base limits and reference employee rates. */
export interface RegionPreset {
  readonly label: string
  readonly socialMin: number
  readonly socialMax: number
  readonly housingMin: number
  readonly housingMax: number
  readonly pensionRate: number
  readonly medicalRate: number
  readonly medicalFixed: number
  readonly unemploymentRate: number
  readonly housingRate: number
}

export const REGION_PRESETS: ReadonlyMap<string, RegionPreset> = new Map([
  ['beijing2026', {
    label: '北京（2026.7–2027.6 参考）',
    socialMin: 7270, socialMax: 36348, housingMin: 2540, housingMax: 36348,
    pensionRate: 0.08, medicalRate: 0.02, medicalFixed: 3, unemploymentRate: 0.005, housingRate: 0.12,
  }],
  ['shanghai2026', {
    label: '上海（2026.7–2027.6 参考）',
    socialMin: 7546, socialMax: 37731, housingMin: 2740, housingMax: 37731,
    pensionRate: 0.08, medicalRate: 0.02, medicalFixed: 0, unemploymentRate: 0.005, housingRate: 0.07,
  }],
])

/** Employee contributions per month. */
export interface SocialContributions {
  socialBase: number
  housingBase: number
  pension: number
  medical: number
  unemployment: number
  housingFund: number
  supplementaryFund: number
  total: number
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value))
}

/** The employee's social-insurance and housing-fund deductions for a monthly salary. */
export function socialContributions(social: SocialSettings, monthlySalary: number): SocialContributions {
  const salary = Math.max(0, monthlySalary)
  let socialBase = salary
  let housingBase = salary
  if (social.baseMode === 'custom') {
    socialBase = Math.max(0, social.socialBase)
    housingBase = Math.max(0, social.housingBase)
  } else if (social.baseMode === 'salary') {
    const preset = REGION_PRESETS.get(social.regionPreset)
    // No salary means no contributions, not contributions on the city's minimum base.
    if (preset && salary > 0) {
      socialBase = clamp(salary, preset.socialMin, preset.socialMax)
      housingBase = clamp(salary, preset.housingMin, preset.housingMax)
    }
  }
  const pension = social.pension.enabled ? socialBase * social.pension.rate : 0
  const medical = social.medical.enabled
    ? socialBase * social.medical.rate + Math.max(0, social.medical.fixedYuan)
    : 0
  const unemployment = social.unemployment.enabled ? socialBase * social.unemployment.rate : 0
  const housingFund = social.housingFund.enabled ? housingBase * social.housingFund.rate : 0
  const supplementaryFund = social.supplementaryFund.enabled ? housingBase * social.supplementaryFund.rate : 0
  return {
    socialBase,
    housingBase,
    pension,
    medical,
    unemployment,
    housingFund,
    supplementaryFund,
    total: pension + medical + unemployment + housingFund + supplementaryFund,
  }
}

/** What the employer pays on top, shown on the salary page; never part of the take-home arithmetic. */
export interface EmployerContributions {
  pension: number
  medical: number
  unemployment: number
  injury: number
  maternity: number
  housingFund: number
  /** Employee plus employer housing fund: the part of the package that stays the user's. */
  housingFundAssets: number
}

const EMPLOYER_RATES = { pension: 0.16, medical: 0.10, unemployment: 0.005, injury: 0.004, maternity: 0.008 } as const

export function employerContributions(
  social: EmployerSocialSettings,
  monthlySalary: number,
  employee: SocialContributions,
): EmployerContributions {
  const base = employee.socialBase > 0 ? employee.socialBase : Math.max(0, monthlySalary)
  const housingBase = employee.housingBase > 0 ? employee.housingBase : base
  const housingFund = social.housingFund.enabled ? housingBase * social.housingFund.rate : 0
  return {
    pension: social.pension.enabled ? base * EMPLOYER_RATES.pension : 0,
    medical: social.medical.enabled ? base * EMPLOYER_RATES.medical : 0,
    unemployment: social.unemployment.enabled ? base * EMPLOYER_RATES.unemployment : 0,
    injury: social.injury.enabled ? base * EMPLOYER_RATES.injury : 0,
    maternity: social.maternity.enabled ? base * EMPLOYER_RATES.maternity : 0,
    housingFund,
    housingFundAssets: employee.housingFund + housingFund,
  }
}

/** Rates written by the salary page's city buttons; they leave the base preset alone. */
export interface CitySocialRates {
  readonly label: string
  readonly pension: number
  readonly medical: number
  readonly medicalFixed: number
  readonly unemployment: number
  readonly housingFund: number
}

export const CITY_SOCIAL_RATES: readonly CitySocialRates[] = [
  { label: '北京', pension: 0.08, medical: 0.02, medicalFixed: 3, unemployment: 0.005, housingFund: 0.12 },
  { label: '上海', pension: 0.08, medical: 0.02, medicalFixed: 0, unemployment: 0.005, housingFund: 0.07 },
  { label: '广深', pension: 0.08, medical: 0.015, medicalFixed: 0, unemployment: 0.002, housingFund: 0.05 },
  { label: '全国', pension: 0.08, medical: 0.02, medicalFixed: 0, unemployment: 0.005, housingFund: 0.07 },
]

/** A copy of the social settings with a city's five rates written in. */
export function withCitySocialRates<T extends SocialSettings>(social: T, rates: CitySocialRates): T {
  return {
    ...social,
    pension: { ...social.pension, rate: rates.pension },
    medical: { ...social.medical, rate: rates.medical, fixedYuan: rates.medicalFixed },
    unemployment: { ...social.unemployment, rate: rates.unemployment },
    housingFund: { ...social.housingFund, rate: rates.housingFund },
  }
}
