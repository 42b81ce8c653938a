// Short messages at the bottom of a window. Any module may raise one; the page's toast host
// shows them. Texts are shown as text.
import { reactive } from 'vue'

export type ToastKind = 'info' | 'success' | 'error'
export interface Toast {
  id: number
  text: string
  kind: ToastKind
}

export const toasts = reactive<Toast[]>([])
let nextId = 1

export function showToast(text: string, kind: ToastKind = 'info', ms = 3500): number {
  const id = nextId++
  toasts.push({ id, text, kind })
  setTimeout(() => dismissToast(id), ms)
  return id
}

export function dismissToast(id: number): void {
  const index = toasts.findIndex((t) => t.id === id)
  if (index >= 0) toasts.splice(index, 1)
}
