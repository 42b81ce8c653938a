// Starts a page: connect to the host and load the store first, so that every component can
// read both synchronously.
import { createApp, type Component } from 'vue'
import { connectHost, exposeTestHandle } from '../host'
import { initLocalStore } from '../store/localStore'
import { showNotice } from './notice'
import './base.css'

export async function bootPage(label: string, root: Component, props: Record<string, unknown> = {}): Promise<void> {
  try {
    const host = await connectHost(label)
    const store = await initLocalStore(host)
    store.onWriteError((error) => showNotice(`保存失败：${error.message}`, 'error'))
    exposeTestHandle('LocalStore', store)
    createApp(root, props).mount('#app')
  } catch (error) {
    // Without the host or the store the page cannot work; say so instead of staying blank.
    const message = error instanceof Error ? error.message : String(error)
    showNotice(`启动失败：${message}`, 'error', 24 * 3600 * 1000)
    console.error('page start failed', error)
  }
}
