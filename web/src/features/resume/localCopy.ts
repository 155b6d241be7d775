// The builder's latest state on this computer until the server holds it: a save that dies with the
// page (a reload or a window closed within the autosave's wait) is offered back on the next opening.
// The copy remembers the server version and the saved state it started from, so restoring it onto
// a résumé changed since (on another computer) only brings back the fields it changed.
import { WorkingCopy, browserStorage, threeWayMerge, type DocumentIdentity, type DraftRecord, type ServerState, type WorkingCopyOptions } from '@/lib/workingCopy';
import type { Resume } from './model';

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export const localCopyKey = (userId: number, resumeId: string) => `resume-unsaved:${userId}:${resumeId}`;

export const resumeIdentity = (resumeId: string): DocumentIdentity => ({ kind: 'resume', id: resumeId });

export type ResumeCopy = WorkingCopy<Resume>;

export type CopyOptions = Pick<WorkingCopyOptions<Resume>, 'storage' | 'target' | 'now' | 'debounceMs'>;

const isResume = (v: unknown): v is Resume => Boolean(v) && typeof v === 'object' && Boolean((v as Resume).settings);
const isPlainObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** A start no value equals: the shape of `v` with an empty object for every field. */
const unknownStart = (v: unknown): unknown =>
  isPlainObject(v) ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, unknownStart(x)])) : {};

/**
 * Copies kept before the copy knew its base ({resume, at}) are read as ones: when the server has
 * not changed since the copy was written it started from the server's state; otherwise where it
 * started is unknown, and every field it and the server disagree on is the learner's to choose.
 */
function upgradeOldCopy(store: Store | null, key: string, identity: DocumentIdentity, saved: ServerState<Resume>, changedAt: number | null) {
  if (!store) return;
  let old: { resume?: unknown; at?: unknown } | null = null;
  try {
    old = JSON.parse(store.getItem(key) ?? 'null');
  } catch {
    return;
  }
  if (!old || typeof old !== 'object' || 'v' in old || !isResume(old.resume) || typeof old.at !== 'number') return;
  const untouchedSince = changedAt !== null && old.at >= changedAt;
  const record: DraftRecord<Resume> = {
    v: 1,
    kind: identity.kind,
    id: identity.id,
    base: untouchedSince ? saved.version : null,
    original: untouchedSince ? saved.value : (unknownStart(old.resume) as Resume),
    value: old.resume,
    at: old.at,
  };
  try {
    store.setItem(key, JSON.stringify(record));
  } catch {
    // read as none
  }
}

/**
 * The copy of résumé `resumeId` opened at the server's state, with the kept copy to offer back
 * (null for none, or one equal to the server's state, which is dropped). `changedAt`: the
 * server's update time in ms.
 */
export function openResumeCopy(
  userId: number,
  resumeId: string,
  saved: ServerState<Resume>,
  changedAt: number | null,
  options: CopyOptions = {},
): { copy: ResumeCopy; offered: DraftRecord<Resume> | null } {
  const storage = options.storage ?? browserStorage;
  const copy = new WorkingCopy<Resume>({ key: localCopyKey(userId, resumeId), identity: resumeIdentity(resumeId), debounceMs: 300, ...options, storage });
  upgradeOldCopy(storage(), copy.key, copy.identity, saved, changedAt);
  const opened = copy.open(saved);
  return { copy, offered: opened.state === 'none' ? null : opened.draft };
}

export type RestoreResult =
  | { state: 'clean'; value: Resume }
  /** Both changed the same fields: `keepNewer` keeps the builder's value there, `useEdits` the copy's; each takes the other side's other changes. */
  | { state: 'conflict'; conflicts: string[]; keepNewer: Resume; useEdits: Resume };

/** The kept copy restored onto what the builder holds now (the server's state, or newer). */
export function restoreOnto(copy: DraftRecord<Resume>, current: Resume): RestoreResult {
  const keep = threeWayMerge(copy.original, copy.value, current);
  if (!keep.conflicts.length) return { state: 'clean', value: keep.merged };
  return { state: 'conflict', conflicts: keep.conflicts, keepNewer: keep.merged, useEdits: threeWayMerge(copy.original, current, copy.value).merged };
}

/**
 * What is typed while a kept copy is offered is kept beside it, one copy per opening of the
 * builder (so a second opening's typing never lands on the first's), until the offers are answered.
 */
const typedPrefix = (userId: number, resumeId: string) => `${localCopyKey(userId, resumeId)}:typed:`;

const typedIdentity = (resumeId: string, stamp: string): DocumentIdentity => ({ kind: 'resume-typed', id: `${resumeId}:${stamp}` });

/** A copy of the edits typed in this opening while an offer stands, started from the server's `saved` state. */
export function newTypedCopy(userId: number, resumeId: string, saved: ServerState<Resume>, stamp: string, options: CopyOptions = {}): ResumeCopy {
  const copy = new WorkingCopy<Resume>({
    key: `${typedPrefix(userId, resumeId)}${stamp}`,
    identity: typedIdentity(resumeId, stamp),
    debounceMs: 300,
    ...options,
    storage: options.storage ?? browserStorage,
  });
  copy.open(saved);
  return copy;
}

/** The copies typed under an earlier offer, oldest first, with the server's state opened; ones equal to it are dropped. */
export function openTypedCopies(
  userId: number,
  resumeId: string,
  saved: ServerState<Resume>,
  options: CopyOptions & { storage?: () => (Store & Pick<Storage, 'key' | 'length'>) | null } = {},
): { copy: ResumeCopy; offered: DraftRecord<Resume> }[] {
  const store = (options.storage ?? browserStorage)() as (Store & Pick<Storage, 'key' | 'length'>) | null;
  if (!store) return [];
  const prefix = typedPrefix(userId, resumeId);
  const stamps: string[] = [];
  try {
    for (let i = 0; i < store.length; i++) {
      const k = store.key(i);
      if (k?.startsWith(prefix)) stamps.push(k.slice(prefix.length));
    }
  } catch {
    return [];
  }
  const found = stamps.flatMap((stamp) => {
    const copy = new WorkingCopy<Resume>({ key: `${prefix}${stamp}`, identity: typedIdentity(resumeId, stamp), ...options, storage: () => store, target: null });
    const opened = copy.open(saved);
    return opened.state === 'none' ? [] : [{ copy, offered: opened.draft }];
  });
  return found.sort((a, b) => a.offered.at - b.offered.at);
}
