// A short notice at the top of the window, outside any component, so that failures reported
// from shared code (a write the host refused) always reach the user.
let box: HTMLDivElement | null = null
let hideTimer: ReturnType<typeof setTimeout> | null = null

export function showNotice(text: string, kind: 'info' | 'error' = 'info', ms = 6000): void {
  if (!box) {
    box = document.createElement('div')
    box.setAttribute('role', 'alert')
    Object.assign(box.style, {
      position: 'fixed', left: '50%', top: '12px', transform: 'translateX(-50%)', zIndex: '2147483647',
      maxWidth: 'calc(100% - 24px)', padding: '8px 14px', borderRadius: '10px', fontSize: '13px',
      lineHeight: '1.4', boxShadow: '0 6px 20px rgba(0,0,0,.18)', pointerEvents: 'none',
      wordBreak: 'break-word',
    })
    document.body.appendChild(box)
  }
  box.textContent = text
  box.dataset.kind = kind
  box.style.background = kind === 'error' ? '#fff1f0' : '#f0f7ff'
  box.style.color = kind === 'error' ? '#a8071a' : '#0b3d91'
  box.style.border = `1px solid ${kind === 'error' ? '#ffa39e' : '#91caff'}`
  box.style.display = 'block'
  if (hideTimer) clearTimeout(hideTimer)
  hideTimer = setTimeout(() => box && (box.style.display = 'none'), ms)
}
