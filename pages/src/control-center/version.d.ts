/** The product version, set by the page build from package.json. */
declare const __APP_VERSION__: string
