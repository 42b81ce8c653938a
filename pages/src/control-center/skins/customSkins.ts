// The imported skin packages as the host lists them, re-read on "ruvo:skins-changed".
import { ref } from 'vue'
import type { HostClient } from '../../host'
import type { CustomSkinPackage } from '../../pet/skins'

export const SKINS_CHANGED = 'ruvo:skins-changed'

export function createCustomSkins(host: HostClient) {
  const list = ref<CustomSkinPackage[]>([])
  const error = ref<string | null>(null)

  async function refresh(): Promise<void> {
    try {
      const answer = await host.invoke<unknown>('list_custom_skins')
      // Keep only entries shaped like packages; their contents stay untrusted text.
      list.value = Array.isArray(answer)
        ? (answer.filter((p) => typeof p === 'object' && p !== null && typeof (p as { id?: unknown }).id === 'string') as CustomSkinPackage[])
        : []
      error.value = null
    } catch (e) {
      error.value = e instanceof Error ? e.message : String(e)
    }
  }

  function watchChanges(): () => void {
    return host.listen(SKINS_CHANGED, () => void refresh())
  }

  return { list, error, refresh, watchChanges }
}

export type CustomSkins = ReturnType<typeof createCustomSkins>
