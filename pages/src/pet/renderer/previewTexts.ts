// Texts of the skin page's live preview tiles.
import type { PoseName } from '../skins'

export type PreviewPose = PoseName | 'walk'

export const WALK_TILE_TITLE = '原地模拟走动'

export function walkTileHint(hasWalkSheet: boolean): string {
  return hasWalkSheet ? '空闲四帧肢体走动 · 不跑屏' : '空闲物理踏步微摆 · 不跑屏'
}
