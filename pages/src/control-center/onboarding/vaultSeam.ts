// Where the tours meet the per-account vault. Until the vault exists the data is always ready
// and there is nothing to seal after a tour.
export interface VaultSeam {
  ready(): boolean
  save(): Promise<void>
}

export const vaultSeam: VaultSeam = {
  ready: () => true,
  save: async () => {},
}
