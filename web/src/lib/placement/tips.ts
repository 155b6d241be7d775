// General tips of the day and the tip the catalogue shows. The overview chooses and stores the
// day's tip under "pp_tips:{user}"; the catalogue reads it back, else falls back to a general tip.

export type TipPart = 'practice' | 'interview' | 'resume';

/** Single advice sentences about the preparation features, one list per part. */
export const generalTips: Record<TipPart, readonly string[]> = {
  practice: ["Before a timed test, take that topic's practice set first: there's no timer, and every answer is explained."],
  interview: ['Take one AI mock interview every week to build confidence: feedback comes right after.'],
  resume: [],
};

export interface Tip {
  id: string;
  text: string;
  part: TipPart;
}

/** Unsigned 32-bit djb2 over UTF-16 code units, in base 36. */
export function djb2(textValue: string): string {
  let h = 5381;
  for (let i = 0; i < textValue.length; i++) h = (Math.imul(h, 33) + textValue.charCodeAt(i)) >>> 0;
  return h.toString(36);
}

export const generalTipId = (textValue: string) => `g:${djb2(textValue)}`;

const tipsOf = (part: TipPart): Tip[] => generalTips[part].map((t) => ({ id: generalTipId(t), text: t, part }));

/** Practice, interview, résumé, then the second of each, and so on; lists that run out are skipped. */
export function interleavedTips(): Tip[] {
  const lists = (['practice', 'interview', 'resume'] as TipPart[]).map(tipsOf);
  const out: Tip[] = [];
  for (let i = 0; lists.some((l) => i < l.length); i++) for (const l of lists) if (i < l.length) out.push(l[i]);
  return out;
}

/** Days from 1 January 1970 to the local calendar date of `now`. */
export function dayNumber(now: Date = new Date()): number {
  return Math.round(Date.UTC(now.getFullYear(), now.getMonth(), now.getDate()) / 86_400_000);
}

/** The general tip for a day: the interleaved list at day number mod its length. */
export function generalTipOfDay(day: number): Tip | null {
  const all = interleavedTips();
  return all.length ? all[((day % all.length) + all.length) % all.length] : null;
}

export const tipStoreKey = (userId: number | string) => `pp_tips:${userId}`;
export const tipStoreVersion = 7;

export interface TipStore {
  history?: Record<string, number>;
  today?: { day?: unknown; key?: unknown; text?: unknown; v?: unknown };
}

/** Today's stored text when it was stored today (and, given a key, for that key) by this version. */
export function storedTipText(store: TipStore | null, day: number, key?: string): string | null {
  const t = store?.today;
  if (!t || t.day !== day || t.v !== tipStoreVersion || typeof t.text !== 'string' || !t.text) return null;
  if (key !== undefined && t.key !== key) return null;
  return t.text;
}

/** The stored tips of a user; anything unreadable counts as absent. */
export function readTipStore(userId: number | string, storage: Pick<Storage, 'getItem'> | null = safeStorage()): TipStore | null {
  try {
    const v: unknown = JSON.parse(storage?.getItem(tipStoreKey(userId)) ?? 'null');
    return v && typeof v === 'object' ? (v as TipStore) : null;
  } catch {
    return null;
  }
}

function safeStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The catalogue's line: today's stored text, else the general tip of the day. */
export function catalogueTip(userId: number | string, now: Date = new Date(), storage?: Pick<Storage, 'getItem'> | null): string | null {
  const day = dayNumber(now);
  return storedTipText(readTipStore(userId, storage === undefined ? safeStorage() : storage), day) ?? generalTipOfDay(day)?.text ?? null;
}
