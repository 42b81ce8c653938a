import {
  ALLOWANCE_KEYS, CASH_BENEFIT_KEYS, type CompensationSettings, type SalaryMultipleBonus,
} from './engineInputs'
import { annualTax, bonusTax, MONTHLY_BASIC_DEDUCTION } from './incomeTax'
import { socialContributions, type SocialContributions } from './socialInsurance'
import { specialDeductions } from './specialDeductions'

export interface TaxFigures {
  /** Month (1–12) of the cumulative withholding. */
  monthIndex: number
  specialMonthly: number
  monthlyWithheld: number
  annualSalaryTax: number
  yearEndBonusGross: number
  yearEndBonusTax: number
  annualTotalTax: number
}

/** Monthly and annual pay figures derived from the settings for one date. */
export interface Compensation {
  baseMonthly: number
  /** Enabled allowances plus enabled cash benefits. */
  allowancesMonthly: number
  benefitsMonthly: number
  monthlyPerf: number
  grossMonthly: number
  /** Monthly base of overtime pay. */
  overtimeBase: number
  /** What the ticker spreads over working time each month. */
  realtimeTargetMonthly: number
  social: SocialContributions
  tax: TaxFigures
  netMonthly: number
  annualGross: number
  annualNet: number
  /** Take-home ÷ gross, used to show overtime after deductions. */
  netRatio: number
}

function multipleBonusAmount(bonus: SalaryMultipleBonus, salary: number): number {
  return Math.max(0, bonus.mode === 'months' ? salary * bonus.months : bonus.amount)
}

function withholdingMonth(previewMonth: number, date: Date): number {
  const month = previewMonth > 0 ? Math.trunc(previewMonth) : date.getMonth() + 1
  return Math.min(12, Math.max(1, month))
}

export function computeCompensation(settings: CompensationSettings, date: Date): Compensation {
  const salary = Math.max(0, settings.monthlySalary)

  let allowances = 0
  let allowancesInOtBase = 0
  for (const key of ALLOWANCE_KEYS) {
    const item = settings.allowances[key]
    if (!item.enabled) continue
    allowances += item.amount
    if (item.inOtBase) allowancesInOtBase += item.amount
  }

  let cashBenefits = 0
  let cashBenefitsInRealtime = 0
  for (const key of CASH_BENEFIT_KEYS) {
    const item = settings.benefits[key]
    if (!item.enabled) continue
    const amount = Math.max(0, item.amount)
    cashBenefits += amount
    if (item.inRealtime) cashBenefitsInRealtime += amount
  }

  const perf = settings.bonuses.monthlyPerf
  const perfPay = perf.enabled ? Math.max(0, perf.amount) : 0
  const perfInRealtime = perf.enabled && perf.includeInRealtime
  const gross = salary + allowances + cashBenefits + perfPay
  const overtimeBase = settings.useCustomOtBase
    ? Math.max(0, settings.overtimeBase)
    : salary + allowancesInOtBase + (perf.enabled && perf.inOtBase ? perfPay : 0)

  const yearEnd = settings.bonuses.yearEnd
  const thirteenth = settings.benefits.thirteenthSalary
  const yearEndBonus = yearEnd.enabled
    ? multipleBonusAmount(yearEnd, salary)
    : thirteenth.enabled ? multipleBonusAmount(thirteenth, salary) : 0
  // Only the year-end bonus can be spread over the ticker; a 13th salary is paid as it comes.
  const yearEndInRealtime = yearEnd.enabled && yearEnd.includeInRealtime

  const social = socialContributions(settings.social, settings.monthlySalary)
  const contributions = social.total
  const monthIndex = withholdingMonth(settings.tax.previewMonth, date)

  let realtimeTargetMonthly: number
  let tax: TaxFigures
  let netMonthly: number
  let annualGross: number
  let annualNet: number
  let netRatio: number

  if (settings.salaryBasis === 'net') {
    // The typed salary is already take-home: deductions only widen the gross, no tax is computed.
    realtimeTargetMonthly = salary + allowances + cashBenefitsInRealtime
      + (perfInRealtime ? perfPay : 0) + (yearEndInRealtime ? yearEndBonus / 12 : 0)
    tax = {
      monthIndex,
      specialMonthly: 0,
      monthlyWithheld: 0,
      annualSalaryTax: 0,
      yearEndBonusGross: yearEndBonus,
      yearEndBonusTax: 0,
      annualTotalTax: 0,
    }
    netMonthly = gross
    annualGross = (gross + contributions) * 12 + yearEndBonus
    annualNet = gross * 12 + yearEndBonus
    netRatio = gross / Math.max(1, gross + contributions)
  } else {
    const special = specialDeductions(settings.tax)
    let monthlyWithheld = 0
    let annualSalaryTax = 0
    let yearEndBonusTax = 0
    if (settings.tax.enabled) {
      const monthlyTaxable = Math.max(0, gross - contributions - MONTHLY_BASIC_DEDUCTION - special.monthly)
      monthlyWithheld = Math.max(0,
        annualTax(monthlyTaxable * monthIndex) - annualTax(monthlyTaxable * (monthIndex - 1)))
      // Kept signed: a salary below the basic deduction leaves deduction unused, and a bonus
      // combined with the salary is sheltered by it.
      const annualTaxable = (gross - contributions - MONTHLY_BASIC_DEDUCTION) * 12 - special.annual
      annualSalaryTax = annualTax(annualTaxable)
      yearEndBonusTax = yearEnd.enabled && yearEnd.taxMode === 'combined'
        ? annualTax(annualTaxable + yearEndBonus) - annualSalaryTax
        : bonusTax(yearEndBonus)
    }
    tax = {
      monthIndex,
      specialMonthly: special.monthly,
      monthlyWithheld,
      annualSalaryTax,
      yearEndBonusGross: yearEndBonus,
      yearEndBonusTax,
      annualTotalTax: annualSalaryTax + yearEndBonusTax,
    }
    netMonthly = Math.max(0, gross - contributions - monthlyWithheld)
    annualGross = gross * 12 + yearEndBonus
    annualNet = Math.max(0, annualGross - contributions * 12 - annualSalaryTax - yearEndBonusTax)
    netRatio = gross > 0 ? netMonthly / gross : 1
    realtimeTargetMonthly = settings.displayCaliber === 'net'
      ? Math.max(0, netMonthly
        - (perf.enabled && !perf.includeInRealtime ? perfPay * netRatio : 0)
        + (yearEndInRealtime ? (yearEndBonus - yearEndBonusTax) / 12 : 0))
      // Every enabled cash benefit is paid out here, whatever its realtime flag.
      : salary + allowances + cashBenefits + (perfInRealtime ? perfPay : 0)
        + (yearEndInRealtime ? yearEndBonus / 12 : 0)
  }

  return {
    baseMonthly: salary,
    allowancesMonthly: allowances + cashBenefits,
    benefitsMonthly: cashBenefits,
    monthlyPerf: perfPay,
    grossMonthly: gross,
    overtimeBase,
    realtimeTargetMonthly,
    social,
    tax,
    netMonthly,
    annualGross,
    annualNet,
    netRatio,
  }
}
