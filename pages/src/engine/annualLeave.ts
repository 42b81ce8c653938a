import { LaborLaw } from './laborLaw'

/** Statutory paid annual leave by years of service. */
export function annualLeaveDays(workYears: number): number {
  if (workYears < 1) return 0
  if (workYears < 10) return 5
  if (workYears < 20) return 10
  return 15
}

/**
 * What the employer owes for untaken leave days beyond the wage already paid for them. Uses the
 * statutory 21.75 paid days, not the user's own setting: this is the law's figure.
 */
export function unusedLeaveCompensation(monthlySalary: number, days: number): number {
  return monthlySalary / LaborLaw.PAID_DAYS_PER_MONTH * days * (LaborLaw.UNUSED_LEAVE_MULT - 1)
}
