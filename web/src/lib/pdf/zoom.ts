// Zoom of the PDF viewer: 50 % to 300 %, buttons in 25 % steps, wheel and pinch in between.
export const minZoom = 0.5;
export const maxZoom = 3;
export const zoomStep = 0.25;

export const clampZoom = (z: number): number => Math.min(maxZoom, Math.max(minZoom, Math.round(z * 1000) / 1000));

export const zoomIn = (z: number) => clampZoom(z + zoomStep);
export const zoomOut = (z: number) => clampZoom(z - zoomStep);

/** Ctrl + wheel: 0.01 per unit of delta; a wheel turned up (negative delta) zooms in. */
export const wheelZoom = (z: number, deltaY: number) => clampZoom(z - deltaY * 0.01);

/** Two fingers: 0.005 per pixel the distance between them grew. */
export const pinchZoom = (z: number, distanceChange: number) => clampZoom(z + distanceChange * 0.005);

/** Width of a laid-out page: 95 % of the viewer less its padding, times the zoom. */
export const pageWidth = (viewerWidth: number, zoom: number) => Math.max(1, 0.95 * (viewerWidth - 32) * zoom);

export const zoomPercent = (z: number) => `${Math.round(z * 100)}%`;
