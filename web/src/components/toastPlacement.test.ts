import { describe, expect, it } from 'vitest';
import { placeToasts, type Box } from './toastPlacement';

const box = (left: number, top: number, right: number, bottom: number): Box => ({ left, top, right, bottom });
// the page's area at 1,024 × 700 beside a 280 px sidebar and below a 60 px header
const area = box(296, 68, 1008, 684);

describe('toast placement', () => {
  it.each([
    ['nothing in the way: the top right', [], { left: 648, top: 68 }],
    ['a page action at the top right: below it', [box(801, 84, 1000, 120)], { left: 648, top: 128 }],
    ['a control only to the left: still the top right', [box(304, 84, 600, 120)], { left: 648, top: 68 }],
    [
      'the right column full of row actions: the free spot beside them at the top',
      Array.from({ length: 12 }, (_, i) => box(700, 80 + i * 50, 1000, 110 + i * 50)),
      { left: 332, top: 68 },
    ],
  ])('%s', (_, controls, spot) => {
    expect(placeToasts(area, 360, 80, controls)).toEqual(spot);
  });

  it('the spot found covers no control, kept 8 px apart', () => {
    const controls = [box(296, 68, 1008, 100), box(600, 140, 1008, 200), box(296, 300, 700, 340)];
    const { left, top } = placeToasts(area, 360, 150, controls);
    for (const c of controls) {
      const apart = left + 360 + 8 <= c.left || c.right + 8 <= left || top + 150 + 8 <= c.top || c.bottom + 8 <= top;
      expect(apart, JSON.stringify(c)).toBe(true);
    }
    expect({ left, top }).toEqual({ left: 648, top: 348 });
  });

  it('with no free spot the stack keeps to the top right', () => {
    expect(placeToasts(area, 360, 80, [box(0, 0, 1024, 700)])).toEqual({ left: 648, top: 68 });
    expect(placeToasts(box(16, 16, 200, 684), 360, 80, [])).toEqual({ left: 16, top: 16 });
  });
});
