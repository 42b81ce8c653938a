import { describe, expect, it } from 'vitest'
import type { TaxSettings } from '../../src/engine/engineInputs'
import { specialDeductions } from '../../src/engine/specialDeductions'
import { tickerSettings } from './fixtures/tickerSettings'

function deductions(change: (t: TaxSettings) => void) {
  return specialDeductions(tickerSettings((s) => change(s.tax)).tax)
}

describe('specialDeductions', () => {
  it.each([
    ['nothing switched on', () => {}, 0, 0],
    ['two children in education', (t: TaxSettings) => { t.childEducation = { enabled: true, count: 2 } }, 4000, 48_000],
    ['infant care for one child', (t: TaxSettings) => { t.infantCare.enabled = true }, 2000, 24_000],
    ['continuing education monthly', (t: TaxSettings) => { t.continuingEdu.enabled = true }, 400, 4800],
    ['a continuing-education certificate, once a year', (t: TaxSettings) => {
      t.continuingEdu = { enabled: true, mode: 'certificate' }
    }, 0, 3600],
    ['rent at the middle tier', (t: TaxSettings) => { t.housingRent = { enabled: true, tier: 1100 } }, 1100, 13_200],
    ['loan interest wins over rent', (t: TaxSettings) => {
      t.housingLoan.enabled = true
      t.housingRent.enabled = true
    }, 1000, 12_000],
    ['elderly care as an only child', (t: TaxSettings) => { t.elderlyCare.enabled = true }, 3000, 36_000],
    ['elderly care shared, capped at 1500', (t: TaxSettings) => {
      t.elderlyCare = { enabled: true, onlyChild: false, amount: 2000 }
    }, 1500, 18_000],
    ['serious illness: the part above 15 000', (t: TaxSettings) => {
      t.seriousIllness = { enabled: true, annualAmount: 40_000 }
    }, 0, 25_000],
    ['serious illness: at most 80 000', (t: TaxSettings) => {
      t.seriousIllness = { enabled: true, annualAmount: 200_000 }
    }, 0, 80_000],
    ['serious illness below the threshold', (t: TaxSettings) => {
      t.seriousIllness = { enabled: true, annualAmount: 10_000 }
    }, 0, 0],
  ])('%s', (_, change, monthly, annual) => {
    expect(deductions(change)).toEqual({ monthly, annual })
  })

  it('adds the items up, once-a-year ones only to the annual total', () => {
    expect(deductions((t) => {
      t.childEducation.enabled = true
      t.housingLoan.enabled = true
      t.continuingEdu = { enabled: true, mode: 'certificate' }
    })).toEqual({ monthly: 3000, annual: 36_000 + 3600 })
  })
})
