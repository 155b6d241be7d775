// The 3D viewer's numbers: lights, materials, camera start, planes, orbit bounds, zoom steps,
// hotspot flights. Kept free of WebGL so they can be checked on their own.
import type { ModelRecord } from './catalogue';

export type Vec3 = [number, number, number];

export const narrowScreenPx = 640;
export const fieldOfView = 50;
export const flightMs = 1000;
export const autoRotateResumeMs = 3000;
export const controlSettings = { dampingFactor: 0.1, rotateSpeed: 0.7, zoomSpeed: 0.8, panSpeed: 0.8 } as const;
export const keyLightShadowMap = 2048;

const isAnatomy = (path: string) => path.includes('anatomy');

/** Intensities of the key, fill and rim lights. */
export function lightIntensities(path: string): Vec3 {
  return isAnatomy(path) ? [1.5, 1, 0.7] : [3, 2, 1.5];
}

export interface StandardValues {
  roughness: number;
  metalness: number;
  envMapIntensity: number;
}

/** A standard material's values after the viewer's adjustment. */
export function adjustStandard(m: StandardValues, path: string): StandardValues {
  if (isAnatomy(path)) return { roughness: 0.7, metalness: 0.1, envMapIntensity: 1 };
  return { roughness: Math.min(m.roughness, 0.8), metalness: Math.max(m.metalness, 0.2), envMapIntensity: 2.5 };
}

export const adjustShininess = (shininess: number) => Math.max(shininess, 30);

/** What a basic material is replaced with. */
export const basicReplacement = { roughness: 0.7, metalness: 0.3 } as const;

/** The camera's start: the stored position (scaled on narrow screens), else on the z axis by the model's size. */
export function cameraStart(model: Pick<ModelRecord, 'initial_camera_position_x' | 'initial_camera_position_y' | 'initial_camera_position_z' | 'mobile_camera_scale'>, size: number, path: string, width: number): Vec3 {
  const { initial_camera_position_x: x, initial_camera_position_y: y, initial_camera_position_z: z } = model;
  if (x !== null && y !== null && z !== null) {
    const scale = width <= narrowScreenPx && model.mobile_camera_scale ? model.mobile_camera_scale : 1;
    return [x * scale, y * scale, z * scale];
  }
  const factor = path.includes('car2') ? 20 : path.includes('car3') ? 0.7 : 1.2;
  return [0, 0, size * factor];
}

export const clipPlanes = (size: number) => ({ near: size / 100, far: size * 100 });

export const distanceBounds = (size: number, startDistance: number) => ({ min: size / 20, max: 10 * startDistance });

/** The orbit distance after "+" (in) or "-" (out), within the bounds. */
export function zoomStep(distance: number, direction: 'in' | 'out', bounds: { min: number; max: number }): number {
  const next = distance * (direction === 'in' ? 0.85 : 1.15);
  return Math.min(bounds.max, Math.max(bounds.min, next));
}

/** Cosine easing of a flight, 0 at the start and 1 at the end. */
export function flightEase(elapsedMs: number): number {
  const t = Math.min(1, Math.max(0, elapsedMs / flightMs));
  return (1 - Math.cos(Math.PI * t)) / 2;
}

/** The camera offset from the target at the end of a flight: the first flight comes closer. */
export function flightOffset(offset: Vec3, first: boolean): Vec3 {
  const k = first ? 0.3 : 1;
  return [offset[0] * k, offset[1] * k, offset[2] * k];
}

export const lerp3 = (a: Vec3, b: Vec3, t: number): Vec3 => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t];

export interface Hotspot {
  id: string;
  label: string;
  position: Vec3;
}

/** Hotspots from their JSON text; positions come in thousandths of a unit. Anything unreadable is left out. */
export function parseHotspots(text: string | null): Hotspot[] {
  if (!text) return [];
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(raw)) return [];
  const out: Hotspot[] = [];
  raw.forEach((h, i) => {
    if (!h || typeof h !== 'object') return;
    const { id, label, position } = h as { id?: unknown; label?: unknown; position?: unknown };
    if (!Array.isArray(position) || position.length !== 3 || !position.every((n) => typeof n === 'number' && Number.isFinite(n))) return;
    out.push({ id: String(id ?? i), label: typeof label === 'string' ? label : String(label ?? ''), position: [position[0] / 1000, position[1] / 1000, position[2] / 1000] });
  });
  return out;
}

export const playbackSpeeds = [0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2] as const;
