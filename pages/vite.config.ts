import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import { resolve } from 'node:path'
import { skinsPlugin } from '../skins/art/vitePlugin'
import { pdfCmapsPlugin } from './pdfCmaps.vite'
import { readFileSync } from 'node:fs'

// Every date rule is checked in the users' own time zone, whichever way the tests are started.
process.env.TZ = 'Asia/Shanghai'

const packageVersion = (JSON.parse(readFileSync(resolve(__dirname, '../package.json'), 'utf8')) as { version: string }).version

// The host embeds Qt WebEngine 6.4, which is Chromium 102.
export default defineConfig({
  base: './',
  // The built-in skins are drawn during the build and embedded under /skins/ and /avatars/.
  // The PDF reader's character maps are copied beside the pages.
  plugins: [vue(), skinsPlugin(), pdfCmapsPlugin()],
  // The control center shows the version it was built as.
  define: { __APP_VERSION__: JSON.stringify(packageVersion) },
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
