import fc from 'fast-check'
import { describe, expect, it } from 'vitest'
import { computeCompensation } from '../../src/engine/compensation'
import type { SocialSettings, TickerSettings } from '../../src/engine/engineInputs'
import { at, tickerSettings } from './fixtures/tickerSettings'

const JANUARY = at(2026, 1, 15)

function withEmployeeItems(s: SocialSettings) {
  s.pension.enabled = true
  s.medical.enabled = true
  s.unemployment.enabled = true
  s.housingFund.enabled = true
}

/** 20 000 a month, pension, medical, unemployment and housing fund at their default rates, tax on. */
function taxedTwentyThousand(change?: (s: TickerSettings) => void): TickerSettings {
  return tickerSettings((s) => {
    s.monthlySalary = 20_000
    withEmployeeItems(s.social)
    s.tax.enabled = true
    change?.(s)
  })
}

describe('cumulative withholding', () => {
  // Taxable 11 500 a month: the cumulative amount leaves the 3 % row in April.
  it.each([
    [1, 345], [2, 345], [3, 345], [4, 1045], [5, 1150], [6, 1150],
    [7, 1150], [8, 1150], [9, 1150], [10, 1150], [11, 1150], [12, 1150],
  ])('month %i withholds %d', (month, withheld) => {
    const c = computeCompensation(taxedTwentyThousand(), at(2026, month, 10))
    expect(c.social.total).toBeCloseTo(3500, 9)
    expect(c.tax.monthIndex).toBe(month)
    expect(c.tax.monthlyWithheld).toBeCloseTo(withheld, 6)
    expect(c.netMonthly).toBeCloseTo(20_000 - 3500 - withheld, 6)
  })

  it('uses the preview month instead of the date when one is set', () => {
    const c = computeCompensation(taxedTwentyThousand((s) => { s.tax.previewMonth = 4 }), JANUARY)
    expect(c.tax.monthIndex).toBe(4)
    expect(c.tax.monthlyWithheld).toBeCloseTo(1045, 6)
  })

  it('subtracts the special deductions from the monthly taxable amount', () => {
    // Taxable 11 500 − 2 000 − 1 000 = 8 500 → 255 in the first month.
    const c = computeCompensation(taxedTwentyThousand((s) => {
      s.tax.childEducation.enabled = true
      s.tax.housingLoan.enabled = true
    }), JANUARY)
    expect(c.tax.specialMonthly).toBe(3000)
    expect(c.tax.monthlyWithheld).toBeCloseTo(255, 6)
  })

  it('withholds nothing with the tax switched off', () => {
    const c = computeCompensation(taxedTwentyThousand((s) => { s.tax.enabled = false }), JANUARY)
    expect([c.tax.monthlyWithheld, c.tax.annualSalaryTax, c.tax.yearEndBonusTax]).toEqual([0, 0, 0])
    expect(c.netMonthly).toBeCloseTo(16_500, 9)
  })

  it('adds up over the year to the annual tax, and never to less', () => {
    const settingsArb = fc.record({
      salary: fc.integer({ min: 0, max: 150_000 }),
      social: fc.boolean(),
      children: fc.integer({ min: 0, max: 3 }),
      rent: fc.constantFrom(0, 800, 1100, 1500),
      elderly: fc.boolean(),
      allowance: fc.integer({ min: 0, max: 5_000 }),
      certificate: fc.boolean(),
      illness: fc.integer({ min: 0, max: 120_000 }),
    })
    fc.assert(fc.property(settingsArb, (p) => {
      const settings = (month: number) => tickerSettings((s) => {
        s.monthlySalary = p.salary
        if (p.social) withEmployeeItems(s.social)
        s.tax.enabled = true
        s.tax.previewMonth = month
        s.tax.childEducation = { enabled: p.children > 0, count: p.children }
        s.tax.housingRent = { enabled: p.rent > 0, tier: p.rent }
        s.tax.elderlyCare.enabled = p.elderly
        s.allowances.other = { enabled: true, amount: p.allowance, inOtBase: false }
        s.tax.continuingEdu = { enabled: p.certificate, mode: 'certificate' }
        s.tax.seriousIllness = { enabled: p.illness > 0, annualAmount: p.illness }
      })
      let withheld = 0
      for (let month = 1; month <= 12; month++) {
        withheld += computeCompensation(settings(month), JANUARY).tax.monthlyWithheld
      }
      const annual = computeCompensation(settings(1), JANUARY).tax.annualSalaryTax
      // Deductions granted once a year are only settled with the annual return.
      const onceAYear = p.certificate || p.illness > 15_000
      if (onceAYear) expect(withheld).toBeGreaterThanOrEqual(annual - 1e-6)
      else expect(withheld).toBeCloseTo(annual, 6)
    }))
  })
})

describe('year-end bonus', () => {
  it.each([
    ['at the top of the 3 % row', 36_000, 1080],
    ['one yuan into the 10 % row', 36_001, 3390.1],
  ])('taxed separately, %s', (_, bonus, tax) => {
    const c = computeCompensation(taxedTwentyThousand((s) => {
      s.bonuses.yearEnd = { ...s.bonuses.yearEnd, enabled: true, mode: 'amount', amount: bonus }
    }), JANUARY)
    expect(c.tax.yearEndBonusGross).toBe(bonus)
    expect(c.tax.yearEndBonusTax).toBeCloseTo(tax, 6)
    expect(c.tax.annualSalaryTax).toBeCloseTo(11_280, 6)
    expect(c.tax.annualTotalTax).toBeCloseTo(11_280 + tax, 6)
    expect(c.annualGross).toBeCloseTo(240_000 + bonus, 6)
    expect(c.annualNet).toBeCloseTo(240_000 + bonus - 42_000 - 11_280 - tax, 6)
  })

  it.each([
    // The unused part of the basic deduction (60 000 − 48 000) shelters a combined bonus.
    ['a salary below the basic deduction, combined', 4_000, false, 'combined', 240],
    ['the same bonus taxed separately', 4_000, false, 'separate', 600],
    ['a taxed salary, combined: the bonus is taxed at the margin', 20_000, true, 'combined', 3400],
  ])('%s', (_, salary, social, taxMode, tax) => {
    const c = computeCompensation(tickerSettings((s) => {
      s.monthlySalary = salary
      if (social) withEmployeeItems(s.social)
      s.tax.enabled = true
      s.bonuses.yearEnd = { ...s.bonuses.yearEnd, enabled: true, mode: 'amount', amount: 20_000, taxMode }
    }), JANUARY)
    expect(c.tax.yearEndBonusTax).toBeCloseTo(tax, 6)
  })

  it('is counted in monthly salaries, and a 13th salary is always taxed separately', () => {
    const yearEnd = computeCompensation(tickerSettings((s) => {
      s.monthlySalary = 10_000
      s.tax.enabled = true
      s.bonuses.yearEnd = { ...s.bonuses.yearEnd, enabled: true, mode: 'months', months: 2, taxMode: 'combined' }
    }), JANUARY)
    expect(yearEnd.tax.yearEndBonusGross).toBe(20_000)
    // Both 60 000 and 80 000 of annual taxable income lie in the 10 % row.
    expect(yearEnd.tax.yearEndBonusTax).toBeCloseTo(2000, 6)

    const thirteenth = computeCompensation(tickerSettings((s) => {
      s.monthlySalary = 10_000
      s.tax.enabled = true
      s.bonuses.yearEnd.taxMode = 'combined'
      s.benefits.thirteenthSalary = { enabled: true, mode: 'months', months: 1, amount: 0 }
    }), JANUARY)
    expect(thirteenth.tax.yearEndBonusGross).toBe(10_000)
    // Separately: 10 000 × 3 %; combined it would have been 1 000.
    expect(thirteenth.tax.yearEndBonusTax).toBeCloseTo(300, 6)
  })

  it('prefers the year-end bonus to a 13th salary and never goes negative', () => {
    const c = computeCompensation(tickerSettings((s) => {
      s.monthlySalary = 10_000
      s.bonuses.yearEnd = { ...s.bonuses.yearEnd, enabled: true, mode: 'amount', amount: -500 }
      s.benefits.thirteenthSalary = { enabled: true, mode: 'amount', months: 0, amount: 8_000 }
    }), JANUARY)
    expect(c.tax.yearEndBonusGross).toBe(0)
  })
})

/** Salary 10 000 with two allowances, two cash benefits (one in the ticker) and performance pay. */
function packaged(change?: (s: TickerSettings) => void): TickerSettings {
  return tickerSettings((s) => {
    s.monthlySalary = 10_000
    s.allowances.meal = { enabled: true, amount: 500, inOtBase: true }
    s.allowances.comm = { enabled: true, amount: 200, inOtBase: false }
    s.allowances.transport = { enabled: false, amount: 999, inOtBase: true }
    s.benefits.meal = { enabled: true, amount: 300, inRealtime: true }
    s.benefits.housing = { enabled: true, amount: 1000, inRealtime: false }
    s.benefits.holiday = { enabled: true, amount: -50, inRealtime: true }
    s.benefits.attendance = { enabled: false, amount: 999, inRealtime: true }
    s.bonuses.monthlyPerf = { enabled: true, amount: 2000, includeInRealtime: false, inOtBase: true }
    change?.(s)
  })
}

describe('gross pay and the overtime base', () => {
  it('adds salary, enabled allowances, enabled cash benefits and performance pay', () => {
    const c = computeCompensation(packaged(), JANUARY)
    expect(c.baseMonthly).toBe(10_000)
    expect(c.allowancesMonthly).toBe(2000)
    expect(c.benefitsMonthly).toBe(1300)
    expect(c.monthlyPerf).toBe(2000)
    expect(c.grossMonthly).toBe(14_000)
    expect(c.overtimeBase).toBe(12_500)
    expect(c.netMonthly).toBe(14_000)
    expect(c.netRatio).toBe(1)
  })

  it.each([
    ['a custom base', 8_000, 8_000],
    ['a negative custom base', -5, 0],
  ])('uses %s when asked to', (_, base, expected) => {
    const c = computeCompensation(packaged((s) => { s.useCustomOtBase = true; s.overtimeBase = base }), JANUARY)
    expect(c.overtimeBase).toBe(expected)
  })

  it('reads a negative salary as 0', () => {
    const c = computeCompensation(tickerSettings((s) => { s.monthlySalary = -3000 }), JANUARY)
    expect([c.baseMonthly, c.grossMonthly, c.netRatio]).toEqual([0, 0, 1])
  })
})

describe('what the ticker pays out (realtimeTargetMonthly)', () => {
  it.each([
    ['gross: every cash benefit, performance pay left out', () => {}, 12_000],
    ['gross: performance pay included', (s: TickerSettings) => {
      s.bonuses.monthlyPerf.includeInRealtime = true
    }, 14_000],
    ['gross: a twelfth of the year-end bonus included', (s: TickerSettings) => {
      s.bonuses.yearEnd = { ...s.bonuses.yearEnd, enabled: true, mode: 'amount', amount: 24_000, includeInRealtime: true }
    }, 14_000],
    ['gross: a year-end bonus not included', (s: TickerSettings) => {
      s.bonuses.yearEnd = { ...s.bonuses.yearEnd, enabled: true, mode: 'amount', amount: 24_000 }
    }, 12_000],
    ['net basis: only cash benefits marked for the ticker', (s: TickerSettings) => {
      s.salaryBasis = 'net'
    }, 11_000],
    ['net basis: performance pay and the year-end bonus included', (s: TickerSettings) => {
      s.salaryBasis = 'net'
      s.bonuses.monthlyPerf.includeInRealtime = true
      s.bonuses.yearEnd = { ...s.bonuses.yearEnd, enabled: true, mode: 'amount', amount: 24_000, includeInRealtime: true }
    }, 15_000],
    ['net caliber, nothing deducted: take-home less performance pay', (s: TickerSettings) => {
      s.displayCaliber = 'net'
    }, 12_000],
  ])('%s', (_, change, target) => {
    expect(computeCompensation(packaged(change), JANUARY).realtimeTargetMonthly).toBeCloseTo(target, 6)
  })

  it('on the net caliber takes performance pay out after deductions and adds the bonus after its tax', () => {
    // G 22 000, contributions 3 500, withheld 405 → take-home 18 095, ratio 0.8225.
    const withPerf = (s: TickerSettings) => {
      s.displayCaliber = 'net'
      s.bonuses.monthlyPerf = { enabled: true, amount: 2000, includeInRealtime: false, inOtBase: false }
    }
    const c = computeCompensation(taxedTwentyThousand(withPerf), JANUARY)
    expect(c.netMonthly).toBeCloseTo(18_095, 6)
    expect(c.netRatio).toBeCloseTo(0.8225, 9)
    expect(c.realtimeTargetMonthly).toBeCloseTo(16_450, 6)

    const withBonus = computeCompensation(taxedTwentyThousand((s) => {
      withPerf(s)
      s.bonuses.yearEnd = { ...s.bonuses.yearEnd, enabled: true, mode: 'amount', amount: 24_000, includeInRealtime: true }
    }), JANUARY)
    // 24 000 taxed separately: 720.
    expect(withBonus.realtimeTargetMonthly).toBeCloseTo(16_450 + (24_000 - 720) / 12, 6)
  })
})

describe('net salary basis', () => {
  it('widens the typed take-home by the contributions and computes no tax', () => {
    const c = computeCompensation(tickerSettings((s) => {
      s.salaryBasis = 'net'
      s.monthlySalary = 10_000
      withEmployeeItems(s.social)
      s.tax.enabled = true
      s.tax.previewMonth = 7
      s.bonuses.yearEnd = { ...s.bonuses.yearEnd, enabled: true, mode: 'amount', amount: 12_000 }
    }), JANUARY)
    expect(c.social.total).toBeCloseTo(1750, 9)
    expect(c.netMonthly).toBe(10_000)
    expect(c.netRatio).toBeCloseTo(10_000 / 11_750, 12)
    expect(c.annualGross).toBeCloseTo(11_750 * 12 + 12_000, 6)
    expect(c.annualNet).toBe(132_000)
    expect(c.tax).toEqual({
      monthIndex: 7, specialMonthly: 0, monthlyWithheld: 0, annualSalaryTax: 0,
      yearEndBonusGross: 12_000, yearEndBonusTax: 0, annualTotalTax: 0,
    })
  })
})
