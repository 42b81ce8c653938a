import { describe, expect, it, vi } from 'vitest'
import { ListenerRegistry } from '../../src/host/listeners'

describe('ListenerRegistry', () => {
  it('delivers to every listener of the name and drops events nobody listens to', () => {
    const registry = new ListenerRegistry()
    const a = vi.fn()
    const b = vi.fn()
    registry.add('ruvo:x', a)
    registry.add('ruvo:x', b)
    registry.dispatch('ruvo:x', 1)
    registry.dispatch('ruvo:y', 2)
    expect(a.mock.calls).toEqual([[1]])
    expect(b.mock.calls).toEqual([[1]])
  })

  it('keeps a later listener when an old unlisten runs again', () => {
    const registry = new ListenerRegistry()
    const stopFirst = registry.add('ruvo:x', () => {})
    stopFirst()
    const second = vi.fn()
    registry.add('ruvo:x', second)
    stopFirst()
    registry.dispatch('ruvo:x', 'still here')
    expect(second).toHaveBeenCalledWith('still here')
  })

  it('goes on to the other listeners when one throws', () => {
    const registry = new ListenerRegistry()
    const after = vi.fn()
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {})
    registry.add('ruvo:x', () => {
      throw new Error('broken')
    })
    registry.add('ruvo:x', after)
    registry.dispatch('ruvo:x', 3)
    expect(after).toHaveBeenCalledWith(3)
    quiet.mockRestore()
  })
})
