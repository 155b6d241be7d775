// Texts of the statement: constraints as bullets and examples as one line each.
const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

const decodeEscapes = (s: string) => s.replace(/\\u([0-9a-fA-F]{4})/g, (_, h: string) => String.fromCharCode(parseInt(h, 16)));

function cleanItem(raw: unknown): string {
  let s = decodeEscapes(typeof raw === 'string' ? raw : JSON.stringify(raw) ?? '').trim();
  s = s.replace(/^(?:[-*•]|\d+\.)\s*/, '').trim();
  const q = s[0];
  if (s.length >= 2 && (q === '"' || q === "'") && s[s.length - 1] === q) s = s.slice(1, -1).trim();
  return s;
}

/** One item per constraint, from a list, JSON text of a list or text split into lines. */
export function constraintItems(constraints: unknown): string[] {
  let list: unknown[];
  if (Array.isArray(constraints)) list = constraints;
  else if (typeof constraints === 'string') {
    let parsed: unknown = null;
    try {
      parsed = JSON.parse(constraints);
    } catch {
      // plain text
    }
    list = Array.isArray(parsed) ? parsed : constraints.split(/\r?\n/);
  } else return [];
  return list.map(cleanItem).filter(Boolean);
}

const asIs = (v: unknown) => (typeof v === 'string' ? v : JSON.stringify(v) ?? String(v));
const quoted = (v: unknown) => JSON.stringify(v) ?? String(v);

/** "name = value" pairs joined by ", " (text as it is, other values as JSON); any other input alike. */
export function exampleInputText(input: unknown): string {
  if (isObject(input)) return Object.entries(input).map(([k, v]) => `${k} = ${asIs(v)}`).join(', ');
  return asIs(input);
}

/** The same with text values in double quotes, as the result panels write arguments. */
export function argumentsText(input: unknown): string {
  if (isObject(input)) return Object.entries(input).map(([k, v]) => `${k} = ${quoted(v)}`).join(', ');
  return quoted(input);
}

/** An example's output as the statement writes it. */
export const exampleValueText = asIs;

/** A returned value as JSON with two-space indent. */
export const valueJson = (v: unknown): string => JSON.stringify(v, null, 2) ?? String(v);
