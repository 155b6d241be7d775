// A new résumé waits in the tab's session storage until its first save. Before that save goes the
// draft is marked as being created, with the time stamp the save writes into its parts' ids
// ("{kind}-{time stamp}"): a reload while the save is on its way then looks for the résumé in the
// learner's list by that stamp and its name, and never creates a second one unless asked.
import { readSection } from './read';
import { resumeRows, type ResumeRecord } from './records';
import { writeSection } from './write';
import type { Resume } from './model';

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export const newDraftKey = (id: string) => `resume-draft:${id}`;

export interface NewDraft {
  resume: Resume;
  fileName: string;
  /** The stamp of a first save that was sent; null until one goes. */
  creating: number | null;
}

const sessionStore = (): Store | null => {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
};

function readStored(store: Store | null, id: string): Record<string, unknown> | null {
  try {
    const d = JSON.parse(store?.getItem(newDraftKey(id)) ?? 'null');
    return d && typeof d === 'object' && !Array.isArray(d) ? d : null;
  } catch {
    return null;
  }
}

export function readNewDraft(id: string, store: Store | null = sessionStore()): NewDraft | null {
  const d = readStored(store, id);
  if (!d) return null;
  const read = readSection(d.section);
  if (!read.ok) return null;
  const creating = typeof d.creating === 'number' && Number.isFinite(d.creating) ? d.creating : null;
  return { resume: read.resume, fileName: typeof d.file_name === 'string' ? d.file_name : `resume_${Date.now()}`, creating };
}

function update(id: string, store: Store | null, change: (d: Record<string, unknown>) => void): boolean {
  const d = readStored(store, id);
  if (!d) return false;
  change(d);
  try {
    store?.setItem(newDraftKey(id), JSON.stringify(d));
    return true;
  } catch {
    return false;
  }
}

/** The draft's latest content; its name, start time and creation mark stay. */
export const keepNewDraft = (id: string, resume: Resume, store: Store | null = sessionStore()) =>
  update(id, store, (d) => {
    d.section = writeSection(resume);
  });

/** Marks the draft as being created with `stamp`; false when the mark could not be kept. */
export const markCreating = (id: string, stamp: number, store: Store | null = sessionStore()) =>
  update(id, store, (d) => {
    d.creating = stamp;
  });

/** The server refused the first save: nothing was made, the mark goes. */
export const clearCreating = (id: string, store: Store | null = sessionStore()) =>
  update(id, store, (d) => {
    delete d.creating;
  });

export function dropNewDraft(id: string, store: Store | null = sessionStore()) {
  try {
    store?.removeItem(newDraftKey(id));
  } catch {
    // a draft left behind is only read again by its own address
  }
}

/** The résumé of the learner's list that a first save with `stamp` and `fileName` created. */
export function findCreated(list: unknown, fileName: string, stamp: number): ResumeRecord | null {
  for (const row of resumeRows(list)) {
    if (String(row.file_name ?? '') !== fileName || typeof row.section !== 'string') continue;
    let parts: unknown;
    try {
      parts = JSON.parse(row.section);
    } catch {
      continue;
    }
    if (!Array.isArray(parts)) continue;
    const stamped = parts.some((p) => p && typeof p === 'object' && typeof p.name === 'string' && p.id === `${p.name}-${stamp}`);
    if (stamped) return row;
  }
  return null;
}
