// How an editor writes a server record it opened: from the version its edits started from, after
// a read of the server's current version, so that a save never silently lands on a newer one.
// Changes made elsewhere meanwhile are kept (the user's changed fields merged onto them, lists
// entry by entry); where both sides changed the same thing the user chooses.
import { changedAfterEditsText, threeWayMerge, type ServerState } from './workingCopy';

export type Merge<T> = (original: T, mine: T, theirs: T) => { merged: T; conflicts: string[] };

/** What the user chose for a conflict: the server's version, or these edits over it. */
export type Resolution = 'keepNewer' | 'useEdits';

export interface SaveRoadOptions<T> {
  /** The server's state the edits started from: its value and version (`updated_at`, or the saved text). */
  base: ServerState<T>;
  /** What the editor holds now. */
  value: T;
  /**
   * The server's current state, read past every cache; null when the record has no readable
   * current copy (it is then written as it stands). A failed read counts as none.
   */
  readCurrent: () => Promise<ServerState<T> | null>;
  /**
   * Sends `next`; `changed` names the top-level fields that differ from what the server holds
   * (all of them when nothing could be read), for endpoints that take a partial update. Answers
   * the state the server now holds, when the reply tells it.
   */
  write: (next: T, changed: string[], current: ServerState<T> | null) => Promise<ServerState<T> | void>;
  merge?: Merge<T>;
  /** Set once the user answered a conflict. */
  resolution?: Resolution;
}

export type SaveRoadResult<T> =
  /** Written (or nothing to write): `state` is what the server holds now, `value` what the editor now holds, `changed` what went. */
  | { status: 'saved'; state: ServerState<T>; value: T; changed: string[] }
  /** Not written: both sides changed `conflicts` (paths); `sections` are their top-level names. */
  | { status: 'conflict'; current: ServerState<T>; conflicts: string[]; sections: string[] }
  /** The user kept the server's version: nothing was written. */
  | { status: 'kept'; state: ServerState<T> };

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** Top-level fields of `next` that differ from `from` (every field of a value that is not an object). */
export function changedFields<T>(from: T, next: T): string[] {
  if (!from || !next || typeof from !== 'object' || typeof next !== 'object' || Array.isArray(from) || Array.isArray(next)) return same(from, next) ? [] : ['(whole)'];
  const a = from as Record<string, unknown>;
  const b = next as Record<string, unknown>;
  return [...new Set([...Object.keys(a), ...Object.keys(b)])].filter((k) => !same(a[k], b[k]));
}

/** The top-level names of conflict paths ("projects.1.name" → "projects"), in order, once each. */
export const conflictSections = (paths: string[]) => [...new Set(paths.map((p) => p.split('.')[0]))];

export async function saveOverBase<T>({ base, value, readCurrent, write, merge = threeWayMerge, resolution }: SaveRoadOptions<T>): Promise<SaveRoadResult<T>> {
  let current: ServerState<T> | null = null;
  try {
    current = await readCurrent();
  } catch {
    current = null;
  }
  let next = value;
  // changed elsewhere: its value moved from the base (a version alone may tick without a change)
  if (current && !same(current.value, base.value)) {
    if (resolution === 'keepNewer') return { status: 'kept', state: current };
    const m = merge(base.value, value, current.value);
    if (m.conflicts.length && resolution !== 'useEdits') return { status: 'conflict', current, conflicts: m.conflicts, sections: conflictSections(m.conflicts) };
    // these edits win where both changed; the server's other changes stay
    next = m.conflicts.length ? merge(base.value, current.value, value).merged : m.merged;
  }
  const changed = changedFields(current ? current.value : base.value, next);
  if (current && !changed.length) return { status: 'saved', state: current, value: current.value, changed };
  const written = await write(next, changed, current);
  const state = written ?? { value: next, version: current?.version ?? base.version };
  return { status: 'saved', state, value: next, changed };
}

/**
 * The conflict's words: "This {thing} was changed on {date} after these edits", and where. A
 * record whose versions carry no date (a note, a lab project) was "changed elsewhere since these edits".
 */
export function conflictText(thing: string, changedAt: Date | number | string | null, sections: string[], label: (section: string) => string = (s) => s): string {
  const where = sections.length ? ` (${sections.map(label).join(', ')})` : '';
  const what = changedAt === null ? `This ${thing} was changed elsewhere since these edits` : changedAfterEditsText(thing, changedAt);
  return `${what}${where}.`;
}

export const keepNewerLabel = 'Keep the newer version';
export const useEditsLabel = 'Use these edits';
