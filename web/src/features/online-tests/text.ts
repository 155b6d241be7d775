// Server texts of tests: character references decoded to plain text (never to markup), line
// breaks normalised.
import { decode } from 'he';

const reference = /&(#\d+|#x[0-9a-f]+|[a-z][a-z0-9]*);/i;

export function decodeTestText(value: unknown): string {
  let t = value === null || value === undefined ? '' : String(value);
  if (reference.test(t)) t = decode(t);
  if (/[\r\n]/.test(t)) {
    t = t.replace(/\r\n?/g, '\n').replace(/^[ \t]*\n/, '').replace(/\s+$/, '');
  }
  return t;
}

/** The title a test is shown with; one the server left empty still names it. */
export function testTitle(title: unknown): string {
  const t = decodeTestText(title);
  return t.trim() ? t : 'Untitled test';
}

/** Whether a text is shown with its line breaks kept. */
export const hasLineBreaks = (t: string): boolean => t.includes('\n');
