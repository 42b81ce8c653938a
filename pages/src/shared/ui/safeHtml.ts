// The only way markup reaches the DOM: through DOMPurify, with scripts, handlers and styles out.
// Everything else (user, model, file and host text) is rendered as text.
import DOMPurify from 'dompurify'

export function sanitizeHtml(markup: string): string {
  return DOMPurify.sanitize(markup, { USE_PROFILES: { html: true }, FORBID_TAGS: ['style', 'form'], FORBID_ATTR: ['style'] })
}

/** Replaces the children of `element` with the cleaned markup. */
export function setSafeHtml(element: Element, markup: string): void {
  element.innerHTML = sanitizeHtml(markup)
}
