import { describe, expect, it } from 'vitest'
import {
  ANNUAL_TAX_TABLE, annualTax, bonusTax, MONTHLY_BONUS_TAX_TABLE, type TaxBracket,
} from '../../src/engine/incomeTax'

describe('tax tables', () => {
  // With the published quick deductions, both formulas give the same tax at every bracket
  // limit; a mistyped rate or deduction breaks that.
  it.each([
    ['annual', ANNUAL_TAX_TABLE],
    ['monthly', MONTHLY_BONUS_TAX_TABLE],
  ] as Array<[string, readonly TaxBracket[]]>)('the %s table is continuous at every limit', (_, table) => {
    for (let i = 0; i + 1 < table.length; i++) {
      const { limit, rate, quickDeduction } = table[i]
      const next = table[i + 1]
      expect(limit * next.rate - next.quickDeduction).toBeCloseTo(limit * rate - quickDeduction, 6)
    }
    expect(table[table.length - 1].limit).toBe(Infinity)
  })
})

describe('annualTax', () => {
  it.each([
    [-1000, 0],
    [0, 0],
    [36_000, 1_080],
    [46_000, 2_080],
    [138_000, 11_280],
    [144_000, 11_880],
    [300_000, 43_080],
    [960_000, 250_080],
    [1_000_000, 268_080],
  ])('of %i is %d', (taxable, tax) => {
    expect(annualTax(taxable)).toBeCloseTo(tax, 6)
  })
})

describe('bonusTax', () => {
  it.each([
    [0, 0],
    [-5, 0],
    [36_000, 1_080],
    [36_001, 3_390.1],
    [144_000, 14_190],
    [144_001, 27_390.2],
    [1_000_000, 434_840],
  ])('of %i is %d (the bracket is chosen by a twelfth, applied to the whole)', (bonus, tax) => {
    expect(bonusTax(bonus)).toBeCloseTo(tax, 6)
  })
})
