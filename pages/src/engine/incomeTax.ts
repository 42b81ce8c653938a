/** One row of a progressive tax table: amounts up to `limit` are taxed at `rate` minus `quickDeduction`. */
export interface TaxBracket {
  readonly limit: number
  readonly rate: number
  readonly quickDeduction: number
}

/** Monthly basic deduction of the individual income tax. */
export const MONTHLY_BASIC_DEDUCTION = 5000

/** Annual table for comprehensive income (wages and salaries). */
export const ANNUAL_TAX_TABLE: readonly TaxBracket[] = [
  { limit: 36_000, rate: 0.03, quickDeduction: 0 },
  { limit: 144_000, rate: 0.10, quickDeduction: 2_520 },
  { limit: 300_000, rate: 0.20, quickDeduction: 16_920 },
  { limit: 420_000, rate: 0.25, quickDeduction: 31_920 },
  { limit: 660_000, rate: 0.30, quickDeduction: 52_920 },
  { limit: 960_000, rate: 0.35, quickDeduction: 85_920 },
  { limit: Infinity, rate: 0.45, quickDeduction: 181_920 },
]

/** Monthly table, used for an annual one-off bonus taxed on its own (looked up with bonus ÷ 12). */
export const MONTHLY_BONUS_TAX_TABLE: readonly TaxBracket[] = [
  { limit: 3_000, rate: 0.03, quickDeduction: 0 },
  { limit: 12_000, rate: 0.10, quickDeduction: 210 },
  { limit: 25_000, rate: 0.20, quickDeduction: 1_410 },
  { limit: 35_000, rate: 0.25, quickDeduction: 2_660 },
  { limit: 55_000, rate: 0.30, quickDeduction: 4_410 },
  { limit: 80_000, rate: 0.35, quickDeduction: 7_160 },
  { limit: Infinity, rate: 0.45, quickDeduction: 15_160 },
]

function bracketOf(table: readonly TaxBracket[], amount: number): TaxBracket {
  return table.find((row) => row.limit >= amount) ?? table[table.length - 1]
}

/** Tax on an annual taxable amount of comprehensive income. */
export function annualTax(taxable: number): number {
  if (!(taxable > 0)) return 0
  const row = bracketOf(ANNUAL_TAX_TABLE, taxable)
  return Math.max(0, taxable * row.rate - row.quickDeduction)
}

/**
 * Tax on an annual bonus taxed separately. The bracket is chosen by a twelfth of the bonus but
 * applied to the whole bonus with one quick deduction, so one yuan over a bracket limit can
 * cost thousands: that cliff is the law's, not ours.
 */
export function bonusTax(bonus: number): number {
  if (!(bonus > 0)) return 0
  const row = bracketOf(MONTHLY_BONUS_TAX_TABLE, bonus / 12)
  return Math.max(0, bonus * row.rate - row.quickDeduction)
}
