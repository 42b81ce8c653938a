// @vitest-environment happy-dom
// A tour holds a drawer out from outside it: the drawer's owner hears of it both ways.
import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { FakeHost, installFakeStore } from '../../../src/host/testing'
import { LocalStoreClient } from '../../../src/store/localStore'
import UiDrawer from '../../../src/shared/ui/UiDrawer.vue'
import { heldDrawers } from '../../../src/shared/ui/layers'

afterEach(() => heldDrawers.clear())

describe('a drawer held open by a tour', () => {
  it('slides out and reports update:open when held, and again when let go', async () => {
    const host = new FakeHost()
    installFakeStore(host)
    const store = new LocalStoreClient(host.client('settings'))
    await store.init()
    const drawer = mount(UiDrawer, { props: { title: '薪资设置', pinKey: 'ruvo.salary_drawer_pinned', store } })
    expect(drawer.classes()).not.toContain('is-open')

    heldDrawers.add('ruvo.salary_drawer_pinned')
    await flushPromises()
    expect(drawer.classes()).toContain('is-open')
    expect(drawer.emitted('update:open')).toEqual([[true]])

    // Hovering while held changes nothing the owner can see.
    await drawer.trigger('mouseenter')
    await drawer.trigger('mouseleave')
    expect(drawer.emitted('update:open')).toEqual([[true]])

    heldDrawers.delete('ruvo.salary_drawer_pinned')
    await flushPromises()
    expect(drawer.classes()).not.toContain('is-open')
    expect(drawer.emitted('update:open')).toEqual([[true], [false]])

    // Another drawer's hold is not this one's.
    heldDrawers.add('ruvo.report_archive_drawer_pinned')
    await flushPromises()
    expect(drawer.emitted('update:open')).toHaveLength(2)
    drawer.unmount()
  })
})
