/**
 * Labour-law constants shared by the salary arithmetic, the reminders and their texts.
 * Frozen so that no caller can quietly change the law for everyone else.
 */
export const LaborLaw = Object.freeze({
  /** Paid days per month when the user leaves the setting at 0 or below. */
  PAID_DAYS_PER_MONTH: 21.75,
  /** Cap of normal-paid hours per day and divisor of the hourly overtime base. */
  STD_DAILY_HOURS: 8,
  OT_MULT_WORKDAY: 1.5,
  OT_MULT_RESTDAY: 2,
  OT_MULT_HOLIDAY: 3,
  OT_DAILY_NORMAL_MAX_H: 1,
  OT_DAILY_SPECIAL_MAX_H: 3,
  OT_MONTHLY_MAX_H: 36,
  /** An untaken annual-leave day is paid at three daily wages (two on top of the wage already paid). */
  UNUSED_LEAVE_MULT: 3,
} as const)
