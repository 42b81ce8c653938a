/** "¥" and the amount with a fixed number of decimals; no thousands separators, sign after "¥". */
export function formatMoney(value: number, decimals = 2): string {
  const text = value.toFixed(decimals)
  // A tiny negative amount rounds to "-0.00", which reads as a debt that is not there.
  return `¥${/^-0(\.0*)?$/.test(text) ? text.slice(1) : text}`
}

/** H:MM:SS of whole seconds (floored, never negative); hours neither padded nor wrapped at 24. */
export function formatDuration(seconds: number): string {
  const total = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0
  const hours = Math.floor(total / 3600)
  const minutes = Math.floor((total % 3600) / 60)
  const secs = total % 60
  return `${hours}:${String(minutes).padStart(2, '0')}:${String(secs).padStart(2, '0')}`
}
