// Syntax colours of the one code editor, a table per theme, each colour readable on its
// editor's background (WCAG AA for text: 4.5:1), which the library's default style is not
// everywhere on white and nowhere on a dark background.
import { HighlightStyle } from '@codemirror/language';
import { tags, type Tag } from '@lezer/highlight';

export type ColourRole =
  | 'meta' | 'keyword' | 'atom' | 'literal' | 'string' | 'escape' | 'definition' | 'local'
  | 'type' | 'className' | 'macro' | 'property' | 'comment' | 'invalid';

export interface EditorPalette {
  background: string;
  colours: Record<ColourRole, string>;
}

/** The editors' own backgrounds: CodeMirror's white, and the SQL lab's dark theme. */
export const lightPalette: EditorPalette = {
  background: '#ffffff',
  colours: {
    meta: '#404740', keyword: '#770088', atom: '#221199', literal: '#116644', string: '#aa1111', escape: '#b33000',
    definition: '#0000ff', local: '#3300aa', type: '#007a4d', className: '#116677', macro: '#225566',
    property: '#0000cc', comment: '#8a4a00', invalid: '#cc0000',
  },
};

export const darkPalette: EditorPalette = {
  background: '#1e1e2e',
  colours: {
    meta: '#bac2de', keyword: '#cba6f7', atom: '#fab387', literal: '#a6e3a1', string: '#f9e2af', escape: '#f5c2e7',
    definition: '#89b4fa', local: '#b4befe', type: '#94e2d5', className: '#89dceb', macro: '#74c7ec',
    property: '#89b4fa', comment: '#a6adc8', invalid: '#f38ba8',
  },
};

const tagsOf: Record<ColourRole, Tag | Tag[]> = {
  meta: tags.meta,
  keyword: tags.keyword,
  atom: [tags.atom, tags.bool, tags.url, tags.contentSeparator, tags.labelName],
  literal: [tags.literal, tags.inserted],
  string: [tags.string, tags.deleted],
  escape: [tags.regexp, tags.escape, tags.special(tags.string)],
  definition: tags.definition(tags.variableName),
  local: tags.local(tags.variableName),
  type: [tags.typeName, tags.namespace],
  className: tags.className,
  macro: [tags.special(tags.variableName), tags.macroName],
  property: tags.definition(tags.propertyName),
  comment: tags.comment,
  invalid: tags.invalid,
};

const shapes = [
  { tag: tags.link, textDecoration: 'underline' },
  { tag: tags.heading, textDecoration: 'underline', fontWeight: 'bold' },
  { tag: tags.emphasis, fontStyle: 'italic' },
  { tag: tags.strong, fontWeight: 'bold' },
  { tag: tags.strikethrough, textDecoration: 'line-through' },
];

function styleOf(palette: EditorPalette, themeType: 'light' | 'dark') {
  const roles = Object.keys(tagsOf) as ColourRole[];
  return HighlightStyle.define([...shapes, ...roles.map((r) => ({ tag: tagsOf[r], color: palette.colours[r] }))], { themeType });
}

/** Each applies only under an editor theme of its type. */
export const lightHighlight = styleOf(lightPalette, 'light');
export const darkHighlight = styleOf(darkPalette, 'dark');
