// Ids go back to the server in the type it sent them: a number stays a number, text stays text.

export type ServerId = number | string;

/** The id as the server sent it; anything that is not a finite number is kept as text. */
export const serverId = (v: unknown): ServerId => (typeof v === 'number' && Number.isFinite(v) ? v : v === null || v === undefined ? '' : String(v));
