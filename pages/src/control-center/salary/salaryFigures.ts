// The figures of the salary page, from the settings record and the overtime sessions.
import { computeCompensation, type Compensation } from '../../engine/compensation'
import { computeWorkStatus } from '../../engine/workStatus'
import { normalRatePerSec } from '../../engine/payRates'
import { employerContributions, type EmployerContributions } from '../../engine/socialInsurance'
import type { OvertimeSession } from '../../engine/overtimeSession'
import type { AppSettings } from '../../settings/settings'

export interface SalaryFigures {
  compensation: Compensation
  employer: EmployerContributions
  /** Yuan per hour of normal working time, in the ticker's caliber. */
  hourly: number
}

export function salaryFigures(settings: AppSettings, date: Date): SalaryFigures {
  const compensation = computeCompensation(settings, date)
  return {
    compensation,
    employer: employerContributions(settings.social, settings.monthlySalary, compensation.social),
    hourly: normalRatePerSec(settings, compensation, date) * 3600,
  }
}

/** What this month has paid so far: normal time plus overtime. */
export function monthSoFar(settings: AppSettings, sessions: readonly OvertimeSession[], date: Date): { normal: number; overtime: number; total: number } {
  const { month } = computeWorkStatus(settings, sessions, date)
  return { normal: month.normal, overtime: month.overtime, total: month.normal + month.overtime }
}

/** The five employee items that the "select all" button switches on, with the employer-only two. */
export const STANDARD_ITEMS = ['pension', 'medical', 'unemployment', 'housingFund', 'injury', 'maternity'] as const
export const ALL_SOCIAL_ITEMS = ['pension', 'medical', 'unemployment', 'housingFund', 'supplementaryFund', 'injury', 'maternity'] as const

export function selectAllSocial(settings: AppSettings): void {
  for (const item of STANDARD_ITEMS) settings.social[item].enabled = true
}

export function selectNoSocial(settings: AppSettings): void {
  for (const item of ALL_SOCIAL_ITEMS) settings.social[item].enabled = false
}
