// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DEFAULT_THEME, defaultCssVariablesResolver, mergeMantineTheme, toRgba } from '@mantine/core';
import { cssVariablesResolver, surfaces, theme } from './theme';
import { contrast, over } from './palette';

// What the pages get: Mantine's own variables with the kit's laid over them, per scheme.
const full = mergeMantineTheme(DEFAULT_THEME, theme);
const base = defaultCssVariablesResolver(full);
const kit = cssVariablesResolver(full);
const vars = (scheme: 'light' | 'dark') => ({ ...base.variables, ...base[scheme], ...kit.variables, ...kit[scheme] });

/** A variable's colour, following var() references; translucent ones laid over `under`. */
function colour(v: Record<string, string>, value: string, under = '#ffffff'): string {
  const ref = /^var\((--[\w-]+)\)$/.exec(value.trim());
  if (ref) return colour(v, v[ref[1]], under);
  const c = toRgba(value);
  return c.a < 1 ? over(`rgb(${c.r}, ${c.g}, ${c.b})`, c.a, under) : value;
}

const names = Object.keys(full.colors);

describe.each(['light', 'dark'] as const)('the kit colours in the %s scheme', (scheme) => {
  const v = vars(scheme);
  const get = (name: string, under?: string) => colour(v, `var(${name})`, under);
  const worst = (fg: (s: string) => string, bg: (s: string) => string) => Math.min(...surfaces[scheme].map((s) => contrast(fg(s), bg(s))));

  it.each([
    ['dimmed text', '--mantine-color-dimmed'],
    ['placeholders', '--mantine-color-placeholder'],
    ['body text', '--mantine-color-text'],
    ['links', '--mantine-color-anchor'],
    ['error messages', '--mantine-color-error'],
  ])('%s read at 4.5:1 on every surface', (_, name) => {
    expect(worst(() => get(name), (s) => s)).toBeGreaterThanOrEqual(4.5);
  });

  it('control outlines stand out at 3:1 on every surface', () => {
    expect(worst(() => get('--kit-control-border'), (s) => s)).toBeGreaterThanOrEqual(3);
  });

  it.each(names)('%s: its text, outline and light variant read at 4.5:1', (name) => {
    for (const role of ['text', 'outline']) expect(worst(() => get(`--mantine-color-${name}-${role}`), (s) => s), role).toBeGreaterThanOrEqual(4.5);
    for (const tint of ['light', 'light-hover']) {
      expect(worst(() => get(`--mantine-color-${name}-light-color`), (s) => get(`--mantine-color-${name}-${tint}`, s)), tint).toBeGreaterThanOrEqual(4.5);
    }
  });

  it.each(names)('%s: text on its filled variant reads at 4.5:1, hovered too', (name) => {
    const text = get(`--kit-color-${name}-on-filled`);
    for (const fill of ['filled', 'filled-hover']) expect(contrast(text, get(`--mantine-color-${name}-${fill}`)), fill).toBeGreaterThanOrEqual(4.5);
  });
});

it.each(names)('%s on a white button reads at 4.5:1 in either scheme', (name) => {
  for (const scheme of ['light', 'dark'] as const) expect(contrast(colour(vars(scheme), `var(--kit-color-${name}-on-white)`), '#ffffff'), scheme).toBeGreaterThanOrEqual(4.5);
});

it('the look stays the kit\'s: the logo blue still fills primary buttons, behind white text', () => {
  const v = vars('light');
  expect(colour(v, 'var(--mantine-primary-color-filled)')).toBe('#2563eb');
  expect(colour(v, 'var(--kit-color-brand-on-filled)')).toBe('#fff');
});
