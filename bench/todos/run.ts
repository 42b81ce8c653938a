// A toggle among 5,000 todos in the real program: from the control center's change (by id, on the
// newest copy, through the shared-record helper) until all four windows hold the new list.
// Run from the checkout root after `make build`: npx vite-node bench/todos/run.ts
import { App, labels } from '../../e2e/harness'

const COUNT = 5_000
const ROUNDS = 31
const GOAL_MS = 50

const app = await App.start()
try {
  // The todo page brings the todo store into the control center.
  await app.evaluate('settings', `window.__ruvoTest.host.emit('ruvo:open-tab', { tab: 'todos', subPage: 'todo' })`)
  const deadline = Date.now() + 15_000
  while (!(await app.evaluate<boolean>('settings', '!!window.__ruvoTest.todoStore'))) {
    if (Date.now() > deadline) throw new Error('the todo page did not load')
    await new Promise((r) => setTimeout(r, 100))
  }

  const base = Date.parse('2026-03-02T09:00:00+08:00')
  const list = Array.from({ length: COUNT }, (_, i) => ({
    id: `todo_${base + i}_bench`, title: `第 ${i + 1} 项：整理周报与交付物清单`, completed: i % 3 === 0,
    priority: ['high', 'medium', 'low'][i % 3], dueDate: '2026-03-02', dueTime: '15:00', createdAt: base + i,
  }))
  const text = JSON.stringify(list)
  await app.evaluate('settings', `window.__ruvoTest.LocalStore.set('ruvo.todos', ${JSON.stringify(text)})`)
  console.log(`${COUNT} todos, ${(text.length / 1024).toFixed(0)} KiB of JSON`)

  // Every window notes when its copy shows a new list.
  for (const label of labels) {
    await app.evaluate(label, `(() => { const t = window.__ruvoTest; t.todoSeen = [];
      t.LocalStore.subscribe('ruvo.todos', () => t.todoSeen.push(performance.timeOrigin + performance.now())); return true })()`)
  }
  await new Promise((r) => setTimeout(r, 1000))

  const spans: number[] = []
  const acks: number[] = []
  const perWindow = new Map<string, number[]>()
  for (let round = 0; round < ROUNDS; round++) {
    for (const label of labels) await app.evaluate(label, 'window.__ruvoTest.todoSeen.length = 0')
    const id = list[(round * 97) % COUNT].id
    const { start, acked } = await app.evaluate<{ start: number; acked: number }>(
      'settings',
      `(async () => { const t = window.__ruvoTest; const start = performance.timeOrigin + performance.now();
         await t.todoStore.changeTodos(t.LocalStore, t.host, (l) => t.todoStore.toggleTodo(l, ${JSON.stringify(id)}, Date.now()));
         return { start, acked: performance.timeOrigin + performance.now() } })()`,
    )
    acks.push(acked - start)
    let last = acked
    for (const label of labels) {
      if (label === 'settings') continue
      const end = Date.now() + 5000
      let seen: number[] = []
      while ((seen = await app.evaluate<number[]>(label, 'window.__ruvoTest.todoSeen')).length === 0) {
        if (Date.now() > end) throw new Error(`${label} never showed the toggle`)
        await new Promise((r) => setTimeout(r, 5))
      }
      last = Math.max(last, seen[0])
      perWindow.set(label, [...(perWindow.get(label) ?? []), seen[0] - start])
    }
    spans.push(last - start)
  }
  spans.sort((a, b) => a - b)
  const med = (xs: number[]) => xs.slice().sort((a, b) => a - b)[xs.length >> 1].toFixed(1)
  console.log(`  acknowledged in the control center: median ${med(acks)} ms; shown in ${[...perWindow].map(([l, xs]) => `${l} ${med(xs)} ms`).join(', ')}`)
  const median = spans[ROUNDS >> 1]
  console.log(`toggle until all four windows hold it, ${ROUNDS} rounds: median ${median.toFixed(1)} ms, `
    + `min ${spans[0].toFixed(1)} ms, p90 ${spans[Math.floor(ROUNDS * 0.9)].toFixed(1)} ms (goal < ${GOAL_MS} ms: ${median < GOAL_MS ? 'met' : 'missed'})`)
} finally {
  await app.stop()
}
