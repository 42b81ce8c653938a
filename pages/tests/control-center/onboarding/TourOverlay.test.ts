// @vitest-environment happy-dom
// The tour card against a page: which elements it spotlights, the centred card without any,
// and a click on the step's target moving on.
import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import TourOverlay from '../../../src/control-center/onboarding/TourOverlay.vue'
import { createTours } from '../../../src/control-center/onboarding/tourController'

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
})

function place(tour: string, rect: { left: number; top: number; width: number; height: number } | null, hidden = false) {
  const el = document.createElement('button')
  el.dataset.tour = tour
  if (hidden) el.style.visibility = 'hidden'
  el.getBoundingClientRect = () => {
    const r = rect ?? { left: 0, top: 0, width: 0, height: 0 }
    return { ...r, x: r.left, y: r.top, right: r.left + r.width, bottom: r.top + r.height, toJSON: () => r } as DOMRect
  }
  el.getClientRects = () => (rect ? ([el.getBoundingClientRect()] as unknown as DOMRectList) : ([] as unknown as DOMRectList))
  document.body.appendChild(el)
  return el
}

async function settle() {
  for (let i = 0; i < 5; i++) {
    await flushPromises()
    await new Promise((r) => setTimeout(r, 20))
  }
}

function setup() {
  const values = new Map<string, string>()
  const tours = createTours(
    { get: (k) => values.get(k) ?? null, set: async (k, v) => void values.set(k, v) },
    { ready: () => true, save: async () => {} },
    { apply: () => {}, allowed: () => true },
  )
  return tours
}

const hole = () => {
  const h = document.querySelector<HTMLElement>('.tour__hole')
  return h ? { left: h.style.left, top: h.style.top, width: h.style.width, height: h.style.height } : null
}

describe('the tour overlay', () => {
  it('skips hidden and zero-sized targets, falls back, and centres the card when nothing is visible', async () => {
    Object.defineProperty(window, 'innerWidth', { value: 1200, configurable: true })
    Object.defineProperty(window, 'innerHeight', { value: 800, configurable: true })
    const tours = setup()
    tours.startTour('global')
    tours.goTo(3) // "nav-todos", falling back to "nav-group-tasks"
    place('nav-todos', null)
    place('nav-todos', { left: 10, top: 10, width: 100, height: 30 }, true)
    const group = place('nav-group-tasks', { left: 10, top: 100, width: 200, height: 40 })
    wrapper = mount(TourOverlay, { props: { tours }, attachTo: document.body })
    await settle()
    expect(hole()).toEqual({ left: '4px', top: '93px', width: '213px', height: '54px' })
    expect(document.querySelector('[data-side]')!.getAttribute('data-side')).toBe('side')

    group.remove()
    window.dispatchEvent(new Event('resize'))
    await settle()
    expect(hole()).toBeNull()
    expect(document.querySelector('[data-side]')!.getAttribute('data-side')).toBe('centre')
  })

  it('a click on the step\'s target goes on after 150 ms, once', async () => {
    const tours = setup()
    tours.startTour('global')
    const target = place('nav-group-host', { left: 10, top: 100, width: 200, height: 40 })
    wrapper = mount(TourOverlay, { props: { tours }, attachTo: document.body })
    await settle()
    target.click()
    await new Promise((r) => setTimeout(r, 60))
    expect(tours.index.value).toBe(0)
    await new Promise((r) => setTimeout(r, 150))
    expect(tours.index.value).toBe(1)
    await new Promise((r) => setTimeout(r, 200))
    expect(tours.index.value).toBe(1)
  })

  it('keys inside a text field belong to the field', async () => {
    const tours = setup()
    tours.startTour('global')
    wrapper = mount(TourOverlay, { props: { tours }, attachTo: document.body })
    await settle()
    const input = document.createElement('input')
    document.body.appendChild(input)
    input.focus()
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }))
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    expect(tours.index.value).toBe(0)
    input.blur()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }))
    expect(tours.index.value).toBe(1)
  })
})
