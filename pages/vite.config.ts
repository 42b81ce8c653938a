import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import { resolve } from 'node:path'

// Every date rule is checked in the users' own time zone, whichever way the tests are started.
process.env.TZ = 'Asia/Shanghai'

// The host embeds Qt WebEngine 6.4, which is Chromium 102.
export default defineConfig({
  base: './',
  plugins: [vue()],
  build: {
    target: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        index: resolve(__dirname, 'index.html'),
        'pet-hud': resolve(__dirname, 'pet-hud.html'),
        settings: resolve(__dirname, 'settings.html'),
        awakening: resolve(__dirname, 'awakening.html'),
      },
    },
  },
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
  },
})
