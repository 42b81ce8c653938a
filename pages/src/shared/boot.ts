// Starts a page: connect to the host first, so that every component can call it synchronously.
import { createApp, type Component } from 'vue'
import { connectHost } from '../host'
import './base.css'

export async function bootPage(label: string, root: Component, props: Record<string, unknown> = {}): Promise<void> {
  await connectHost(label)
  createApp(root, props).mount('#app')
}
