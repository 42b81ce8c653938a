// Texts the shell's parts share.
export const DRAWER_HINT = ' 鼠标移入自动滑出、移开自动收纳；点击拉手可固定常驻。 '
