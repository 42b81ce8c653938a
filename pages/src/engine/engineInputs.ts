// The fields of the settings record that the calendar, the compensation model and the ticker
// read. They are structural so that the full, defaults-completed settings record fits them
// as it is. Mode fields are plain strings: an unknown value falls back to the default branch
// ("gross", "workhours", "separate", ...) instead of failing.

export interface Toggle {
  enabled: boolean
}

/** Working-day schedule as "HH:MM" local times. */
export interface ScheduleSettings {
  workStart: string
  lunchStart: string
  lunchEnd: string
  workEnd: string
}

export interface RateItem extends Toggle {
  rate: number
}

export interface SocialSettings {
  /** "salary" or "custom". */
  baseMode: string
  socialBase: number
  housingBase: number
  /** "custom" or a city preset key. */
  regionPreset: string
  pension: RateItem
  medical: RateItem & { fixedYuan: number }
  unemployment: RateItem
  housingFund: RateItem
  supplementaryFund: RateItem
}

/** The employer-paid items are only shown, never deducted. */
export interface EmployerSocialSettings extends SocialSettings {
  injury: Toggle
  maternity: Toggle
}

export interface TaxSettings {
  enabled: boolean
  /** 0: the current month; 1–12 forces the cumulative-withholding month. */
  previewMonth: number
  childEducation: Toggle & { count: number }
  infantCare: Toggle & { count: number }
  /** "monthly400", or anything else for the once-a-year certificate amount. */
  continuingEdu: Toggle & { mode: string }
  housingLoan: Toggle
  housingRent: Toggle & { tier: number }
  elderlyCare: Toggle & { onlyChild: boolean; amount: number }
  seriousIllness: Toggle & { annualAmount: number }
}

export const ALLOWANCE_KEYS = ['meal', 'transport', 'comm', 'other'] as const
export type AllowanceKey = (typeof ALLOWANCE_KEYS)[number]

export interface AllowanceItem extends Toggle {
  amount: number
  inOtBase: boolean
}

export const CASH_BENEFIT_KEYS = [
  'meal', 'housing', 'transport', 'communication', 'holiday', 'highTemperature', 'attendance',
] as const
export type CashBenefitKey = (typeof CASH_BENEFIT_KEYS)[number]

export interface CashBenefitItem extends Toggle {
  amount: number
  inRealtime: boolean
}

/** A bonus given either as a number of monthly salaries ("months") or as an amount. */
export interface SalaryMultipleBonus extends Toggle {
  mode: string
  months: number
  amount: number
}

export interface CompensationSettings {
  monthlySalary: number
  /** "gross" or "net" (the salary typed is already take-home). */
  salaryBasis: string
  /** "gross" or "net": which figure the ticker pays out on a gross salary. */
  displayCaliber: string
  useCustomOtBase: boolean
  overtimeBase: number
  allowances: Record<AllowanceKey, AllowanceItem>
  benefits: Record<CashBenefitKey, CashBenefitItem> & { thirteenthSalary: SalaryMultipleBonus }
  bonuses: {
    monthlyPerf: Toggle & { amount: number; includeInRealtime: boolean; inOtBase: boolean }
    /** `taxMode` is "separate" or "combined". */
    yearEnd: SalaryMultipleBonus & { includeInRealtime: boolean; taxMode: string }
  }
  social: SocialSettings
  tax: TaxSettings
}

export interface TickerSettings extends ScheduleSettings, CompensationSettings {
  paidDaysPerMonth: number
  /** "workhours" or "allday". */
  payMode: string
  restDayCompTime: boolean
}
