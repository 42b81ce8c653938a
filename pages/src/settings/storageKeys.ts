// Every storage key of the work-time engine and the pet windows. Other areas list theirs
// beside their own code.
export const StorageKeys = {
  settings: 'ruvo.settings',
  overtime: 'ruvo.overtime',
  fired: 'ruvo.fired',
  reminderLog: 'ruvo.reminderLog',
  todos: 'ruvo.todos',
  attendance: 'ruvo.attendance',
  attendanceAuto: 'ruvo.attendance_auto',
  attendanceCleared: 'ruvo.attendance_cleared',
  treatPresets: 'ruvo.treat_presets',
  petSecretaryMode: 'ruvo.pet_secretary_mode_v1',
} as const

export type StorageKey = (typeof StorageKeys)[keyof typeof StorageKeys]

/** Raised by a page after it wrote the settings or the overtime sessions. */
export const SETTINGS_CHANGED = 'ruvo:changed'
