import {
  createTheme, DEFAULT_THEME, defaultVariantColorsResolver, parseThemeColor, type CSSVariablesResolver, type MantineColorShade, type MantineColorsTuple,
  type VariantColorsResolver,
} from '@mantine/core';
import { contrast, over, readable, type Scheme } from './palette';

// The logo's blue, lightest to darkest; shade 6 is the logo itself.
const brand: MantineColorsTuple = [
  '#eaf1ff', '#d4e2fe', '#a7c3f9', '#77a2f4', '#4f86f0', '#3674ee', '#2563eb', '#1a52cc', '#1246b5', '#003a9f',
];

const colors = { ...DEFAULT_THEME.colors, brand };
const primaryShade: { light: MantineColorShade; dark: MantineColorShade } = { light: 6, dark: 5 };

const { white, black } = DEFAULT_THEME;
/** The surfaces text is drawn on: the page, cards and inputs, hovered and striped rows. */
export const surfaces: Record<Scheme, string[]> = {
  light: [white, colors.gray[0], colors.gray[1]],
  dark: [colors.dark[7], colors.dark[8], colors.dark[6]],
};
/** Text: 4.5:1; control outlines (inputs, checkboxes, default buttons): 3:1. */
export const ratios = { text: 4.5, outline: 3 };

export interface SchemeColours {
  /** Dimmed text, also the inputs' placeholders. */
  dimmed: string;
  controlBorder: string;
  anchor: string;
  error: string;
  byColour: Record<string, { text: string; lightColor: string; outline: string; filled: string; filledHover: string; onFilled: string }>;
}

/** Each colour's roles in one scheme, read against that scheme's surfaces. */
export function schemeColours(scheme: Scheme): SchemeColours {
  const on = surfaces[scheme];
  const away = scheme === 'light' ? 'darker' : 'lighter';
  const ps = primaryShade[scheme];
  const byColour: SchemeColours['byColour'] = {};
  for (const [name, shades] of Object.entries(colors)) {
    // the light variant's tint (the hovered one is the stronger) over each surface
    const tinted = on.map((s) => (scheme === 'light' ? over(shades[ps], 0.12, s) : over(shades[Math.max(0, ps - 2)], 0.2, s)));
    const text = readable(shades, scheme === 'light' ? ps : 4, on, ratios.text, away);
    // a filled background keeps white text where a shade or two deeper is enough, else takes black
    let filled = ps;
    while (filled < Math.min(ps + 2, 9) && contrast(shades[filled], white) < ratios.text) filled += 1;
    const whiteReads = contrast(shades[filled], white) >= ratios.text && contrast(shades[Math.min(filled + 1, 9)], white) >= ratios.text;
    if (!whiteReads) filled = ps;
    byColour[name] = {
      text,
      lightColor: readable(shades, scheme === 'light' ? ps : Math.max(ps - 5, 0), tinted, ratios.text, away),
      outline: readable(shades, scheme === 'light' ? ps : Math.max(ps - 4, 0), on, ratios.text, away),
      filled: shades[filled],
      filledHover: shades[Math.min(filled + 1, 9)],
      onFilled: whiteReads ? white : black,
    };
  }
  return {
    dimmed: readable([scheme === 'light' ? colors.gray[6] : colors.dark[2]], 0, on, ratios.text, away),
    controlBorder: readable([scheme === 'light' ? colors.gray[5] : colors.dark[3]], 0, on, ratios.outline, away),
    anchor: readable(brand, scheme === 'light' ? 6 : 4, on, ratios.text, away),
    error: byColour.red.text,
    byColour,
  };
}

function schemeVariables(scheme: Scheme): Record<string, string> {
  const c = schemeColours(scheme);
  const out: Record<string, string> = {
    '--mantine-color-dimmed': c.dimmed,
    '--mantine-color-placeholder': c.dimmed,
    '--mantine-color-anchor': c.anchor,
    '--mantine-color-error': c.error,
    '--kit-control-border': c.controlBorder,
  };
  for (const [name, r] of Object.entries(c.byColour)) {
    out[`--mantine-color-${name}-text`] = r.text;
    out[`--mantine-color-${name}-light-color`] = r.lightColor;
    out[`--mantine-color-${name}-outline`] = r.outline;
    out[`--mantine-color-${name}-filled`] = r.filled;
    out[`--mantine-color-${name}-filled-hover`] = r.filledHover;
    out[`--kit-color-${name}-on-filled`] = r.onFilled;
  }
  return out;
}

/** The kit's colour variables: every text colour of the theme reads on the surfaces it is drawn on. */
export const cssVariablesResolver: CSSVariablesResolver = () => {
  // a white background is white in either scheme: it takes the light scheme's text colours
  const onWhite = Object.fromEntries(Object.entries(schemeColours('light').byColour).map(([name, r]) => [`--kit-color-${name}-on-white`, r.text]));
  return { variables: onWhite, light: schemeVariables('light'), dark: schemeVariables('dark') };
};

// Filled theme colours take the text colour that reads on them, white buttons the colour's text
// colour; default controls, the control outline.
const variantColorResolver: VariantColorsResolver = (input) => {
  const out = defaultVariantColorsResolver(input);
  const parsed = parseThemeColor({ color: input.color || input.theme.primaryColor, theme: input.theme });
  if (input.variant === 'filled' && parsed.isThemeColor && parsed.shade === undefined && !input.autoContrast) {
    return { ...out, color: `var(--kit-color-${parsed.color}-on-filled)` };
  }
  if (input.variant === 'default') return { ...out, border: '1px solid var(--kit-control-border)' };
  // on a white button, the colour as text
  if (input.variant === 'white' && parsed.isThemeColor && parsed.shade === undefined) return { ...out, color: `var(--kit-color-${parsed.color}-on-white)` };
  return out;
};

const controlNames = { first: 'First page', previous: 'Previous page', next: 'Next page', last: 'Last page' } as const;

/** The one theme every page is drawn with; colour scheme and direction come from the display settings. */
export const theme = createTheme({
  primaryColor: 'brand',
  primaryShade,
  colors: { brand },
  variantColorResolver,
  fontFamily:
    'system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, "Noto Sans", sans-serif, "Noto Color Emoji"',
  fontFamilyMonospace: 'ui-monospace, "DejaVu Sans Mono", "Liberation Mono", monospace',
  headings: { fontWeight: '650' },
  fontSizes: { xs: '0.75rem', sm: '0.875rem', md: '1rem', lg: '1.125rem', xl: '1.25rem' },
  spacing: { xs: '0.5rem', sm: '0.75rem', md: '1rem', lg: '1.5rem', xl: '2rem' },
  radius: { xs: '2px', sm: '4px', md: '8px', lg: '12px', xl: '16px' },
  defaultRadius: 'md',
  cursorType: 'pointer',
  components: {
    Button: { defaultProps: { radius: 'md' } },
    Card: { defaultProps: { withBorder: true, radius: 'md', padding: 'lg', shadow: 'xs' } },
    Modal: { defaultProps: { centered: true, radius: 'md' } },
    Tooltip: { defaultProps: { withArrow: true } },
    // an open menu holds only its items, and the keyboard starts on the first of them
    Menu: { defaultProps: { withInitialFocusPlaceholder: false } },
    TextInput: { defaultProps: { radius: 'md' } },
    PasswordInput: { defaultProps: { radius: 'md' } },
    // page arrows are icons: they are named, and the row of pages is a navigation landmark
    Pagination: {
      defaultProps: {
        role: 'navigation',
        getControlProps: (control: keyof typeof controlNames) => ({ 'aria-label': controlNames[control] }),
      },
    },
  },
});
