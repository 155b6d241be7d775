// The web lab's dark editor theme, drawn so that its line numbers, comments and every syntax
// colour read at 4.5:1 on the editor's background and on its highlighted line.
import { defaultSettingsDracula, draculaDarkStyle, draculaInit } from '@uiw/codemirror-theme-dracula';
import { over, readable } from '@/ui/palette';

const background = defaultSettingsDracula.background ?? '#282a36';
// the current line, a lighter tint of the background than the theme's own
const currentLine = over('#ffffff', 0.05, background);
/** The surfaces the editor's text is drawn on. */
export const draculaSurfaces = [background, currentLine];

const legible = (colour: string) => readable([colour], 0, draculaSurfaces, 4.5, 'lighter');

/** The theme's syntax colours, each made readable where it is not. */
export const draculaStyles = draculaDarkStyle.map((s) => ({ ...s, color: s.color ? legible(s.color) : s.color }));
export const draculaGutter = legible(defaultSettingsDracula.gutterForeground ?? '#6d8a88');

export const readableDracula = draculaInit({
  settings: { gutterForeground: draculaGutter, lineHighlight: currentLine },
  styles: draculaStyles,
});
