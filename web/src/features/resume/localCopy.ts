// A copy of the builder's latest state on this computer until the server holds it: a save that
// dies with the page (a reload or a window closed within the autosave's wait) is offered back on
// the next opening instead of being lost.
import type { Resume } from './model';

const prefix = 'resume-unsaved:';
export const localCopyKey = (userId: number, resumeId: string) => `${prefix}${userId}:${resumeId}`;

interface Stored {
  resume: Resume;
  at: number;
}

export interface LocalCopies {
  /** Keeps `resume` as the state the server does not hold yet. */
  keep(resume: Resume, now?: number): void;
  /** The kept state when it differs from `saved` (the server's); a copy equal to it is dropped. */
  offer(saved: Resume): { resume: Resume; at: number } | null;
  drop(): void;
}

export function localCopies(userId: number, resumeId: string, storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null): LocalCopies {
  const key = localCopyKey(userId, resumeId);
  const drop = () => {
    try {
      storage?.removeItem(key);
    } catch {
      // nothing kept
    }
  };
  return {
    keep(resume, now = Date.now()) {
      try {
        storage?.setItem(key, JSON.stringify({ resume, at: now } satisfies Stored));
      } catch (e) {
        console.warn('[Resume] could not keep a local copy:', e);
      }
    },
    offer(saved) {
      let kept: Stored | null = null;
      try {
        kept = JSON.parse(storage?.getItem(key) ?? 'null');
      } catch {
        kept = null;
      }
      const ok = kept && typeof kept === 'object' && kept.resume && typeof kept.resume === 'object' && (kept.resume as Resume).settings && typeof kept.at === 'number';
      if (!ok || JSON.stringify(kept!.resume) === JSON.stringify(saved)) {
        if (kept) drop();
        return null;
      }
      return { resume: kept!.resume, at: kept!.at };
    },
    drop,
  };
}
