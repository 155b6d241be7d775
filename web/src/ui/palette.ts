import { darken, lighten, luminance, toRgba } from '@mantine/core';

// Readable colours for the theme: each of the kit's colour roles starts from the shade the kit
// would use and moves away from its backgrounds (along the palette, then past its end) until it
// reads at the ratio asked for against every surface it is drawn on.

export type Scheme = 'light' | 'dark';

/** WCAG contrast ratio of two opaque colours. */
export function contrast(a: string, b: string): number {
  const [x, y] = [luminance(a), luminance(b)];
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}

const hex = (c: string) => {
  const { r, g, b } = toRgba(c);
  return `#${[r, g, b].map((v) => Math.round(v).toString(16).padStart(2, '0')).join('')}`;
};

/** `top` at opacity `a` laid over the opaque `under`. */
export function over(top: string, a: number, under: string): string {
  const t = toRgba(top);
  const u = toRgba(under);
  const mix = (p: number, q: number) => Math.round(p * a + q * (1 - a));
  return hex(`rgb(${mix(t.r, u.r)}, ${mix(t.g, u.g)}, ${mix(t.b, u.b)})`);
}

const reads = (c: string, surfaces: string[], ratio: number) => surfaces.every((s) => contrast(c, s) >= ratio);

/**
 * The first colour from `shades[from]` on, toward the palette's end, that reads at `ratio` on
 * every surface; past the end, the last shade darkened (or lightened) a little at a time.
 */
export function readable(shades: readonly string[], from: number, surfaces: string[], ratio: number, toward: 'darker' | 'lighter'): string {
  const step = toward === 'darker' ? 1 : -1;
  let i = from;
  for (; i >= 0 && i < shades.length; i += step) if (reads(shades[i], surfaces, ratio)) return hex(shades[i]);
  const last = shades[i - step];
  for (let amount = 0.02; amount < 1; amount += 0.02) {
    const c = hex(toward === 'darker' ? darken(last, amount) : lighten(last, amount));
    if (reads(c, surfaces, ratio)) return c;
  }
  return toward === 'darker' ? '#000000' : '#ffffff';
}
