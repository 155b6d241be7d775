// Reading the placement server's loosely typed replies: numbers, lists and safe addresses.

export type Row = Record<string, unknown>;

export const isObject = (v: unknown): v is Row => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** A finite number, or null for absent, empty or unreadable values. */
export function num(v: unknown): number | null {
  if (v === null || v === undefined || v === '' || typeof v === 'boolean') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
}

/** The list of a reply: the body itself, its `data`, or its `data.data`; objects only. */
export function rowsOf(body: unknown): Row[] {
  let list: unknown = body;
  for (let i = 0; i < 2 && !Array.isArray(list); i++) list = isObject(list) ? list.data : undefined;
  return Array.isArray(list) ? list.filter(isObject) : [];
}

/** The record of a reply: its `data` when that is an object (or a one-row list), else the body. */
export function recordOf(body: unknown): Row | null {
  const data = isObject(body) ? body.data : undefined;
  if (Array.isArray(data)) return data.find(isObject) ?? null;
  if (isObject(data)) return data;
  if (Array.isArray(body)) return body.find(isObject) ?? null;
  return isObject(body) && Object.keys(body).length ? body : null;
}

export const text = (v: unknown): string => (v === null || v === undefined ? '' : String(v));

/** An http(s) address, normalised; null for anything else (javascript:, data:, paths). */
export function webAddress(value: unknown): string | null {
  if (typeof value !== 'string' || !/^https?:\/\//i.test(value.trim())) return null;
  try {
    const u = new URL(value.trim());
    return u.protocol === 'http:' || u.protocol === 'https:' ? u.href : null;
  } catch {
    return null;
  }
}
