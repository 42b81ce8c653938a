// The imported skins, listed at start and again on every "ruvo:skins-changed", so imports and
// deletions show at once. Listings may overlap: only the newest answer counts, and a failed
// one keeps the list we had.
import type { HostClient } from '../../host'
import type { CustomSkinPackage } from '../skins'

export const SKINS_CHANGED = 'ruvo:skins-changed'

export function isPackage(p: unknown): p is CustomSkinPackage {
  return typeof p === 'object' && p !== null && typeof (p as { id?: unknown }).id === 'string'
}

export class CustomSkinList {
  private packages: CustomSkinPackage[] = []
  private asked = 0
  private answered = 0
  private readonly off: () => void

  constructor(
    private readonly host: HostClient,
    private readonly changed: (list: readonly CustomSkinPackage[]) => void,
  ) {
    this.off = host.listen(SKINS_CHANGED, () => void this.refresh())
  }

  get list(): readonly CustomSkinPackage[] {
    return this.packages
  }

  async refresh(): Promise<void> {
    const ticket = ++this.asked
    let answer: unknown
    try {
      answer = await this.host.invoke<unknown>('list_custom_skins')
    } catch {
      return
    }
    // An older listing that answers late must not undo a newer one.
    if (ticket < this.answered || !Array.isArray(answer)) return
    this.answered = ticket
    this.packages = answer.filter(isPackage)
    this.changed(this.packages)
  }

  dispose(): void {
    this.off()
  }
}
