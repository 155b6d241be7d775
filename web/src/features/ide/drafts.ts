// Unsaved editor text in local storage. Keys: "ovx-ide-{user}-{language}" for the unsaved editor,
// "ovx-ide-{user}-p-{localId}" for an opened project, with ".base" and ".pending" beside them.
import { getAuthToken } from '@/lib/auth/token';
import { removeKeysWithPrefix } from '@/lib/workingCopy';
import { userIdOf } from './sync';
import { templateFor } from './languages';

export const languageDraftKey = (userId: number, languageId: number) => `ovx-ide-${userId}-${languageId}`;
export const projectDraftKey = (userId: number, localId: string) => `ovx-ide-${userId}-p-${localId}`;

/** The user id a key belongs to, or null for a key without an owner. */
export function draftOwner(key: string): number | null {
  const m = /^ovx-ide-(\d+)-/.exec(key);
  return m ? Number(m[1]) : null;
}

function writable(key: string, currentUser: () => number): boolean {
  const owner = draftOwner(key);
  return owner === null || owner === currentUser();
}

export interface ParkedDraft {
  code: string;
  base: string | null;
}

export class DraftStore {
  constructor(
    private readonly storage: () => Storage = () => localStorage,
    private readonly currentUser: () => number = () => userIdOf(getAuthToken()),
  ) {}

  get(key: string): string | null {
    try {
      return this.storage().getItem(key);
    } catch {
      return null;
    }
  }

  #set(key: string, value: string): void {
    if (!writable(key, this.currentUser)) return;
    try {
      this.storage().setItem(key, value);
    } catch (e) {
      console.warn('[IDE] Could not keep the draft:', e);
    }
  }

  #remove(key: string): void {
    try {
      this.storage().removeItem(key);
    } catch {
      // nothing to do
    }
  }

  write(key: string, code: string): void {
    this.#set(key, code);
  }

  base(key: string): string | null {
    return this.get(`${key}.base`);
  }

  setBase(key: string, fingerprint: string): void {
    this.#set(`${key}.base`, fingerprint);
  }

  remove(key: string): void {
    this.#remove(key);
    this.#remove(`${key}.base`);
  }

  parked(key: string): ParkedDraft | null {
    const raw = this.get(`${key}.pending`);
    if (raw === null) return null;
    try {
      const v = JSON.parse(raw);
      if (v && typeof v.code === 'string') return { code: v.code, base: typeof v.base === 'string' ? v.base : null };
    } catch {
      // unreadable: as if none
    }
    return null;
  }

  park(key: string, draft: ParkedDraft): void {
    this.#set(`${key}.pending`, JSON.stringify(draft));
    this.remove(key);
  }

  removeParked(key: string): void {
    this.#remove(`${key}.pending`);
  }

  /** Every key of one user, when the signed-in user changes to another. */
  removeUser(userId: number): void {
    let storage: Storage | null = null;
    try {
      storage = this.storage();
    } catch {
      return;
    }
    removeKeysWithPrefix(`ovx-ide-${userId}-`, storage);
  }
}

/** Not blank and not the language's template. */
export function meaningful(code: string | null | undefined, languageId: number): boolean {
  return !!code && code.trim() !== '' && code !== templateFor(languageId);
}

export const drafts = new DraftStore();
