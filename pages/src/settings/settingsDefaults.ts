// The settings record and its defaults. Amounts are yuan, rates fractions, times "HH:MM".
import type { TickerSettings, RateItem, Toggle } from '../engine/engineInputs'

interface CashBenefit extends Toggle {
  amount: number
  inRealtime: boolean
  label: string
  icon: string
}

interface NonCashBenefit extends Toggle {
  label: string
  icon: string
  description: string
}

export interface AppSettings extends TickerSettings {
  workYears: number
  annualLeaveUsed: number
  paydayOfMonth: number
  standUpMinutes: number
  petName: string
  social: TickerSettings['social'] & { injury: RateItem; maternity: RateItem }
  benefits: TickerSettings['benefits'] & {
    meal: CashBenefit
    housing: CashBenefit
    transport: CashBenefit
    communication: CashBenefit
    holiday: CashBenefit
    highTemperature: CashBenefit
    attendance: CashBenefit
    healthCheck: NonCashBenefit
    supplementaryInsurance: NonCashBenefit
    afternoonTea: NonCashBenefit
  }
  otDetect: {
    enabled: boolean
    startDelayMin: number
    activeWindowMin: number
    idleEndMin: number
    restdayAsk: boolean
    reaskAfterDecline: boolean
  }
  benchmark: { provinceCode: string; industryId: string; sector: string; showOnCard: boolean }
  appearance: {
    skinId: string
    density: string
    theme: string
    opacity: number
    scale: number
    cardAlwaysShow: boolean
    petClickSoundEnabled: boolean
    treatEnabled: boolean
    treatName: string
    treatPrice: number
    particlesEnabled: boolean
    typingSyncEnabled: boolean
  }
  wechatSync: { autoWakePet: boolean; showStatus: boolean; boundAccount: string }
  reportTemplate: { daily: string; weekly: string }
  llm: { provider: string; baseUrl: string; model: string }
  shortcuts: { bossKey: string; quickInput: string }
}

const cash = (inRealtime: boolean, label: string, icon: string): CashBenefit => ({
  enabled: false, amount: 0, inRealtime, label, icon,
})
const nonCash = (label: string, icon: string, description: string): NonCashBenefit => ({
  enabled: false, label, icon, description,
})
const allowance = () => ({ enabled: false, amount: 0, inOtBase: false })

export const DEFAULT_SETTINGS: AppSettings = {
  monthlySalary: 0,
  salaryBasis: 'gross',
  paidDaysPerMonth: 21.75,
  payMode: 'workhours',
  useCustomOtBase: false,
  overtimeBase: 0,
  displayCaliber: 'gross',
  workStart: '09:00',
  lunchStart: '12:00',
  lunchEnd: '13:00',
  workEnd: '18:00',
  workYears: 0,
  annualLeaveUsed: 0,
  paydayOfMonth: 0,
  restDayCompTime: false,
  standUpMinutes: 0,
  petName: '柴柴',
  social: {
    baseMode: 'salary',
    socialBase: 0,
    housingBase: 0,
    regionPreset: 'custom',
    pension: { enabled: false, rate: 0.08 },
    medical: { enabled: false, rate: 0.02, fixedYuan: 0 },
    unemployment: { enabled: false, rate: 0.005 },
    housingFund: { enabled: false, rate: 0.07 },
    supplementaryFund: { enabled: false, rate: 0.05 },
    injury: { enabled: false, rate: 0.004 },
    maternity: { enabled: false, rate: 0.008 },
  },
  tax: {
    enabled: false,
    previewMonth: 0,
    childEducation: { enabled: false, count: 1 },
    infantCare: { enabled: false, count: 1 },
    continuingEdu: { enabled: false, mode: 'monthly400' },
    housingLoan: { enabled: false },
    housingRent: { enabled: false, tier: 1500 },
    elderlyCare: { enabled: false, onlyChild: true, amount: 0 },
    seriousIllness: { enabled: false, annualAmount: 0 },
  },
  allowances: { meal: allowance(), transport: allowance(), comm: allowance(), other: allowance() },
  bonuses: {
    monthlyPerf: { enabled: false, amount: 0, includeInRealtime: false, inOtBase: false },
    yearEnd: { enabled: false, mode: 'months', months: 0, amount: 0, includeInRealtime: false, taxMode: 'separate' },
  },
  otDetect: { enabled: true, startDelayMin: 0, activeWindowMin: 5, idleEndMin: 10, restdayAsk: false, reaskAfterDecline: false },
  benchmark: { provinceCode: '110000', industryId: 'info_tech', sector: 'nonPrivate', showOnCard: true },
  appearance: {
    skinId: 'shiba',
    density: 'standard',
    theme: 'light',
    opacity: 0.96,
    scale: 1,
    cardAlwaysShow: false,
    petClickSoundEnabled: true,
    treatEnabled: true,
    treatName: '奶茶',
    treatPrice: 18,
    particlesEnabled: true,
    typingSyncEnabled: true,
  },
  benefits: {
    meal: cash(true, '午餐/工作餐补', '🍱'),
    housing: cash(false, '住房/租房补贴', '🏠'),
    transport: cash(true, '交通出行补贴', '🚗'),
    communication: cash(false, '通讯/话费补贴', '📱'),
    holiday: cash(false, '节日过节礼金', '🌕'),
    highTemperature: cash(false, '防暑降温高温津贴', '☀️'),
    attendance: cash(false, '全勤奖', '⏰'),
    healthCheck: nonCash('年度免费深度体检', '🩺', '三甲医院或专业体检中心全项体检'),
    supplementaryInsurance: nonCash('补充商业医疗保险', '🏥', '门诊与住院 100% 补充报销'),
    afternoonTea: nonCash('无限量零食下午茶/咖啡', '🧋', '每日新鲜水果、现磨咖啡与零食无限畅饮'),
    thirteenthSalary: { enabled: false, mode: 'months', months: 0, amount: 0 },
  },
  wechatSync: { autoWakePet: true, showStatus: true, boundAccount: '' },
  reportTemplate: { daily: '', weekly: '' },
  llm: { provider: 'deepseek', baseUrl: 'https://api.deepseek.com', model: 'deepseek-chat' },
  shortcuts: { bossKey: 'Ctrl+Alt+H', quickInput: 'Ctrl+Alt+J' },
}
