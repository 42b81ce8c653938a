// The soft ground shadow under the pet: an ellipse that shrinks and fades as the pet lifts.
export const SHADOW_RGB = '15, 23, 42'

export interface ShadowShape {
  cx: number
  cy: number
  rx: number
  ry: number
  alpha: number
}

export function shadowShape(offsetX: number, shadowScale: number, shadowAlpha: number, width: number, height: number): ShadowShape {
  return {
    cx: width * (0.5 + 0.78 * offsetX),
    cy: 0.905 * height,
    rx: 0.22 * width * shadowScale,
    ry: 0.044 * height * shadowScale,
    alpha: shadowAlpha,
  }
}

/** Gradient stops along the radius: full alpha from 10 %, 0.45 of it at 62 %, none at the edge. */
export function shadowStops(alpha: number): [number, number][] {
  return [
    [0, alpha],
    [0.1, alpha],
    [0.62, 0.45 * alpha],
    [1, 0],
  ]
}
