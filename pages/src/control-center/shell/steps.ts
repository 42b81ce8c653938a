// Start-up and full-reload steps of the control center, run in list order. Another area adds
// its step with one line in the list where it belongs. A step may answer a clean-up function,
// called when the window's page goes away. A failing step is reported and the rest still run.
import type { ShellContext } from './shellContext'

export type StepResult = void | (() => void)

export interface ShellStep {
  id: string
  run(ctx: ShellContext): StepResult | Promise<StepResult>
}

export interface StepFailure {
  id: string
  message: string
}

export async function runSteps(steps: readonly ShellStep[], ctx: ShellContext, onFailure: (failure: StepFailure) => void): Promise<(() => void)[]> {
  const cleanups: (() => void)[] = []
  for (const step of steps) {
    try {
      const result = await step.run(ctx)
      if (typeof result === 'function') cleanups.push(result)
    } catch (e) {
      onFailure({ id: step.id, message: e instanceof Error ? e.message : String(e) })
    }
  }
  return cleanups
}
