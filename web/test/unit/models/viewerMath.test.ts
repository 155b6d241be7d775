// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  adjustShininess,
  adjustStandard,
  cameraStart,
  clipPlanes,
  distanceBounds,
  flightEase,
  flightOffset,
  lightIntensities,
  parseHotspots,
  zoomStep,
} from '@/features/models/viewerMath';

const stored = { initial_camera_position_x: 1, initial_camera_position_y: 2, initial_camera_position_z: 4, mobile_camera_scale: 1.5 };
const none = { initial_camera_position_x: null, initial_camera_position_y: null, initial_camera_position_z: null, mobile_camera_scale: 1.5 };

describe('camera start', () => {
  it.each([
    ['stored, narrow 640 px', stored, 'm.glb', 640, [1.5, 3, 6]],
    ['stored, 641 px', stored, 'm.glb', 641, [1, 2, 4]],
    ['stored without a scale', { ...stored, mobile_camera_scale: null }, 'm.glb', 320, [1, 2, 4]],
    ['fallback car2 × 20', none, 'https://x/car2/a.glb', 1000, [0, 0, 40]],
    ['fallback car3 × 0.7', none, 'https://x/car3.glb', 1000, [0, 0, 1.4]],
    ['fallback otherwise × 1.2', none, 'https://x/heart.glb', 1000, [0, 0, 2.4]],
    ['one coordinate missing uses the fallback', { ...stored, initial_camera_position_z: null }, 'a.glb', 1000, [0, 0, 2.4]],
  ])('%s', (_, model, path, width, expected) => {
    cameraStart(model, 2, path, width).forEach((v, i) => expect(v).toBeCloseTo(expected[i]));
  });
});

describe('planes, bounds and zoom', () => {
  it('derives the planes and bounds from the size and start distance', () => {
    expect(clipPlanes(5)).toEqual({ near: 0.05, far: 500 });
    expect(distanceBounds(5, 12)).toEqual({ min: 0.25, max: 120 });
  });
  const bounds = { min: 1, max: 10 };
  it.each([
    [4, 'in', 3.4],
    [4, 'out', 4.6],
    [1.1, 'in', 1],
    [9.5, 'out', 10],
  ] as const)('from %d zooming %s gives %d', (d, dir, expected) => expect(zoomStep(d, dir, bounds)).toBeCloseTo(expected));
});

describe('flight', () => {
  it.each([
    [0, 0],
    [500, 0.5],
    [1000, 1],
    [1500, 1],
  ])('eases to %d ms as %d', (ms, expected) => expect(flightEase(ms)).toBeCloseTo(expected));
  it('comes to 0.3 of the offset on the first flight and keeps it later', () => {
    flightOffset([10, 0, -20], true).forEach((v, i) => expect(v).toBeCloseTo([3, 0, -6][i]));
    expect(flightOffset([10, 0, -20], false)).toEqual([10, 0, -20]);
  });
});

describe('lights and materials', () => {
  it.each([
    ['a model', 'https://x/engine.glb', [3, 2, 1.5], { roughness: 0.8, metalness: 0.2, envMapIntensity: 2.5 }],
    ['an anatomy model', 'https://x/anatomy/heart.glb', [1.5, 1, 0.7], { roughness: 0.7, metalness: 0.1, envMapIntensity: 1 }],
  ])('%s', (_, path, lights, material) => {
    expect(lightIntensities(path)).toEqual(lights);
    expect(adjustStandard({ roughness: 1, metalness: 0, envMapIntensity: 1 }, path)).toEqual(material);
  });
  it('keeps values already inside the limits', () => {
    expect(adjustStandard({ roughness: 0.3, metalness: 0.9, envMapIntensity: 1 }, 'a.glb')).toEqual({ roughness: 0.3, metalness: 0.9, envMapIntensity: 2.5 });
    expect([adjustShininess(10), adjustShininess(60)]).toEqual([30, 60]);
  });
});

describe('hotspots', () => {
  it.each([
    ['readable', '[{"id":1,"label":"Valve","position":[1000,-500,250]}]', [{ id: '1', label: 'Valve', position: [1, -0.5, 0.25] }]],
    ['unreadable JSON', '[{"id":', []],
    ['not an array', '{"id":1}', []],
    ['a position of two numbers', '[{"id":1,"label":"A","position":[1,2]}]', []],
    ['a position with text', '[{"id":1,"label":"A","position":[1,"2",3]}]', []],
    ['nothing', null, []],
  ])('%s', (_, text, expected) => expect(parseHotspots(text)).toEqual(expected));
});
