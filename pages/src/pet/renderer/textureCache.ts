// Decoded pictures, at most 48. The least recently used one goes first, but never one of the
// three the pet is drawing now (still picture, pose sheet, walk sheet): evicting those left
// the pet blank until the next pose change, because nothing asks for them again.

export const TEXTURE_CACHE_LIMIT = 48

export interface CachedTexture {
  close(): void
}

export class TextureCache<T extends CachedTexture> {
  private readonly entries = new Map<string, T>()
  private protectedKeys = new Set<string>()

  constructor(readonly limit = TEXTURE_CACHE_LIMIT) {}

  get size(): number {
    return this.entries.size
  }

  keys(): string[] {
    return [...this.entries.keys()]
  }

  has(key: string): boolean {
    return this.entries.has(key)
  }

  /** Returns the entry and marks it as just used. */
  get(key: string): T | undefined {
    const entry = this.entries.get(key)
    if (entry !== undefined) {
      this.entries.delete(key)
      this.entries.set(key, entry)
    }
    return entry
  }

  /** The textures in use; they survive eviction. */
  protect(keys: Iterable<string | null | undefined>): void {
    this.protectedKeys = new Set([...keys].filter((k): k is string => typeof k === 'string'))
  }

  set(key: string, texture: T): void {
    const old = this.entries.get(key)
    if (old !== undefined && old !== texture) old.close()
    this.entries.delete(key)
    this.entries.set(key, texture)
    while (this.entries.size > this.limit) {
      const victim = [...this.entries.keys()].find((k) => k !== key && !this.protectedKeys.has(k))
      if (victim === undefined) break
      this.delete(victim)
    }
  }

  delete(key: string): void {
    const entry = this.entries.get(key)
    if (entry === undefined) return
    this.entries.delete(key)
    entry.close()
  }

  /** Frees everything (dispose, or a pixel-ratio change that needs new sizes). */
  clear(): void {
    for (const entry of this.entries.values()) entry.close()
    this.entries.clear()
  }
}
