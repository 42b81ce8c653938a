// The skins of the pet: the built-in catalogue, choosing files for a pose, and playing sheets.
export * from './types'
export * from './catalog'
export * from './sheet'
export * from './resolve'
export * from './pictures'
