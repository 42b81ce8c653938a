// The tours' contents, bookkeeping and the rules for starting one by itself.
import { describe, expect, it } from 'vitest'
import { TOURS, TOUR_TITLES } from '../../../src/control-center/onboarding/tours'
import { createTours } from '../../../src/control-center/onboarding/tourController'
import { globalTourStarts, modulesWithDone, pageTourStarts, readBookkeeping, type Gate } from '../../../src/control-center/onboarding/tourRules'

describe('the tours', () => {
  it('have their scopes, step ids in order and the global badges', () => {
    expect(Object.fromEntries(Object.entries(TOURS).map(([k, steps]) => [k, steps.map((s) => s.id)]))).toEqual({
      global: ['host-group', 'salary-drawer', 'settings-llm', 'tasks-todos-report', 'tasks-secretary-knowledge', 'host-career-resume-jobs', 'side-skins-games', 'rank-law-footer'],
      secretary: ['sec-api-prerequisite', 'sec-memory-drawer', 'sec-quick-prompts', 'sec-session-compact'],
      todos_report: ['tr-todo-calendar', 'tr-report-top-design', 'tr-report-pipeline', 'tr-slide-copilot', 'tr-export-archive'],
      career: ['car-hero-metrics', 'car-create-import', 'car-ledger-privacy', 'car-goto-resume'],
      resume: ['res-templates-compact', 'res-quick-import', 'res-three-modes', 'res-ai-polish', 'res-hygiene-export'],
    })
    const badges = TOURS.global.map((s) => s.badge)
    expect(badges[0]).toBe('STEP 01 / 核心档案入口')
    expect(badges[7]).toBe('STEP 08 / 维权·防窥·客服')
    for (const [i, b] of badges.entries()) expect(b).toMatch(new RegExp(`^STEP 0${i + 1} / \\S+`))
    expect(TOUR_TITLES.global).toBe('全局功能总览 · 8 步引导')
  })

  it('navigate where the steps say', () => {
    const g = TOURS.global
    expect(g[1]).toMatchObject({ tabId: 'salary', openSalaryDrawer: true })
    expect(g[7]).toMatchObject({ tabId: 'law' })
    expect(TOURS.secretary[1].openMemoryDrawer).toBe(true)
    expect(TOURS.todos_report[0].todosSubPage).toBe('todo')
    for (const s of TOURS.todos_report.slice(1)) expect(s).toMatchObject({ todosSubPage: 'report', reportViewMode: 'slides' })
    expect(TOURS.todos_report[4].openReportArchiveDrawer).toBe(true)
  })
})

describe('bookkeeping', () => {
  it.each([
    ['missing', null, null, false, {}],
    ['not an object', '1', '[true]', true, {}],
    ['values other than true', '"1"', '{"career": "true", "resume": 1, "secretary": true}', false, { secretary: true }],
  ])('%s', (_n, done, modules, globalDone, expected) => {
    expect(readBookkeeping(done, modules)).toEqual({ globalDone, modules: expected })
  })

  it('keeps scopes it does not know when it writes', () => {
    expect(JSON.parse(modulesWithDone('{"future_page": true, "career": false}', 'career'))).toEqual({ future_page: true, career: true })
    expect(JSON.parse(modulesWithDone('garbage', 'resume'))).toEqual({ resume: true })
  })
})

describe('starting by itself', () => {
  const free: Gate = { locked: false, covered: false, vaultReady: true, showing: false }
  const fresh = readBookkeeping(null, null)
  const afterGlobal = readBookkeeping('1', null)

  it.each([
    ['fresh', fresh, free, true],
    ['done', afterGlobal, free, false],
    ['locked', fresh, { ...free, locked: true }, false],
    ['covered', fresh, { ...free, covered: true }, false],
    ['vault not ready', fresh, { ...free, vaultReady: false }, false],
    ['another showing', fresh, { ...free, showing: true }, false],
  ])('the general tour: %s', (_n, book, gate, expected) => {
    expect(globalTourStarts(book, gate)).toBe(expected)
  })

  it.each([
    ['still on the page', 'todos', afterGlobal, free, true],
    ['page left within 240 ms', 'salary', afterGlobal, free, false],
    ['general tour not done', 'todos', fresh, free, false],
    ['scope done', 'todos', readBookkeeping('1', '{"todos_report": true}'), free, false],
    ['locked', 'todos', afterGlobal, { ...free, locked: true }, false],
    ['covered', 'todos', afterGlobal, { ...free, covered: true }, false],
    ['vault not ready', 'todos', afterGlobal, { ...free, vaultReady: false }, false],
  ])('a page tour: %s', (_n, current, book, gate, expected) => {
    expect(pageTourStarts('todos_report', 'todos', current, book, gate)).toBe(expected)
  })
})

describe('the controller', () => {
  function memory(initial: Record<string, string> = {}) {
    const values = new Map(Object.entries(initial))
    return { values, get: (k: string) => values.get(k) ?? null, set: async (k: string, v: string) => void values.set(k, v) }
  }

  it('applies each step, walks, and marks the scope done on complete or skip', async () => {
    const store = memory({ 'ruvo.onboarding_modules_v1': '{"other": true}' })
    const applied: string[] = []
    const ended: string[] = []
    let saves = 0
    const tours = createTours(store, { ready: () => true, save: async () => void saves++ }, { apply: (s) => applied.push(s.id), allowed: () => true, ended: (s) => ended.push(s) })
    expect(tours.startTour('career')).toBe(true)
    expect(tours.startTour('resume')).toBe(false)
    tours.next()
    tours.prev()
    tours.prev()
    tours.goTo(3)
    expect(applied).toEqual(['car-hero-metrics', 'car-create-import', 'car-hero-metrics', 'car-goto-resume'])
    tours.next()
    await Promise.resolve()
    await Promise.resolve()
    expect(tours.scope.value).toBeNull()
    expect(JSON.parse(store.values.get('ruvo.onboarding_modules_v1')!)).toEqual({ other: true, career: true })
    expect(saves).toBe(1)
    expect(ended).toEqual(['career'])

    expect(tours.startTour('global')).toBe(true)
    expect(tours.startTour('resume', true)).toBe(true)
    expect(tours.scope.value).toBe('resume')
    await tours.skip()
    expect(store.values.get('ruvo.onboarding_done_v1')).toBeUndefined()
    tours.startTour('global')
    await tours.skip()
    expect(store.values.get('ruvo.onboarding_done_v1')).toBe('1')
  })

  it('does not start while not allowed (locked)', () => {
    const tours = createTours(memory(), { ready: () => true, save: async () => {} }, { apply: () => {}, allowed: () => false })
    expect(tours.startTour('global', true)).toBe(false)
  })
})
