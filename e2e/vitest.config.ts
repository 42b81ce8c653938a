import { defineConfig } from 'vitest/config'

// Each test file starts its own X server and program; they run one after another because
// the machine has two cores and a webview start-up takes most of one.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.ts'],
    testTimeout: 60_000,
    hookTimeout: 90_000,
    fileParallelism: false,
    pool: 'forks',
    reporters: ['default'],
  },
})
