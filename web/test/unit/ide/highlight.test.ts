import { describe, expect, it } from 'vitest';
import { darkPalette, lightPalette, type EditorPalette } from '@/components/editor/highlight';

// WCAG 2 relative luminance and contrast ratio.
function luminance(hex: string): number {
  const v = hex.replace('#', '');
  const full = v.length === 3 ? [...v].map((c) => c + c).join('') : v;
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(full.slice(i, i + 2), 16) / 255).map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const contrast = (a: string, b: string) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

describe('editor syntax colours', () => {
  it('the ratio is computed as WCAG gives it', () => {
    expect(contrast('#000000', '#ffffff')).toBeCloseTo(21, 5);
    expect(contrast('#777777', '#ffffff')).toBeCloseTo(4.48, 2);
  });

  it.each<[string, EditorPalette]>([
    ['light', lightPalette],
    ['dark', darkPalette],
  ])('every %s colour reads at AA on its background', (_name, palette) => {
    const weak = Object.entries(palette.colours)
      .map(([role, colour]) => [role, contrast(colour, palette.background)] as const)
      .filter(([, ratio]) => ratio < 4.5);
    expect(weak).toEqual([]);
  });
});

describe("the web lab's dark theme", () => {
  it('its line numbers and every syntax colour read at AA on the editor and on its current line', async () => {
    const { draculaGutter, draculaStyles, draculaSurfaces } = await import('@/components/editor/dracula');
    const colours = [['line numbers', draculaGutter], ...draculaStyles.map((s) => [String(s.tag), s.color ?? ''] as const)];
    const weak = colours.flatMap(([what, colour]) => draculaSurfaces.map((bg) => [what, colour, bg, contrast(colour, bg)] as const)).filter(([, , , r]) => r < 4.5);
    expect(weak).toEqual([]);
  });
});
