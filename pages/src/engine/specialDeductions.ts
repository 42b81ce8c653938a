import type { TaxSettings } from './engineInputs'

export interface SpecialDeductionTotals {
  /** Deducted every month. */
  monthly: number
  /** The year's total: twelve months plus the items granted once a year. */
  annual: number
}

/** The special additional deductions of the income tax that the user has switched on. */
export function specialDeductions(tax: TaxSettings): SpecialDeductionTotals {
  let monthly = 0
  let onceAYear = 0
  if (tax.childEducation.enabled) monthly += 2000 * Math.max(0, tax.childEducation.count)
  if (tax.infantCare.enabled) monthly += 2000 * Math.max(0, tax.infantCare.count)
  if (tax.continuingEdu.enabled) {
    if (tax.continuingEdu.mode === 'monthly400') monthly += 400
    else onceAYear += 3600
  }
  // Loan interest and rent cannot both be claimed; the loan wins.
  if (tax.housingLoan.enabled) monthly += 1000
  else if (tax.housingRent.enabled) monthly += tax.housingRent.tier
  if (tax.elderlyCare.enabled) {
    monthly += tax.elderlyCare.onlyChild ? 3000 : Math.min(1500, Math.max(0, tax.elderlyCare.amount))
  }
  if (tax.seriousIllness.enabled) {
    onceAYear += Math.min(80_000, Math.max(0, tax.seriousIllness.annualAmount - 15_000))
  }
  return { monthly, annual: monthly * 12 + onceAYear }
}
