// Where a learner stands in a contest attempt: the problem they are on and when the attempt's
// time runs out. Kept on this computer for the user and attempt, so a reload or a return opens
// the same problem with the time the attempt has left, not problem 1 with a fresh countdown.
import { userKey } from '@/lib/userStorage';
import { browserStorage } from '@/lib/workingCopy';

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface AttemptProgress {
  /** The problem index within the contest. */
  index: number;
  /** When the attempt's time runs out (ms since the epoch); null while its allowed time is not known. */
  deadline: number | null;
}

export const attemptProgressKey = (hackathonId: string, attempt: string, userId: string | number) =>
  userKey(`tamsket-contest-attempt:${hackathonId}:${attempt}`, userId);

export class AttemptProgressStore {
  readonly #key: string | null;

  /** Nothing is kept without an attempt and a user. */
  constructor(hackathonId: string, attempt: string, userId: string, private readonly storage: () => Store | null = browserStorage) {
    this.#key = attempt && userId ? attemptProgressKey(hackathonId, attempt, userId) : null;
  }

  read(): AttemptProgress | null {
    if (!this.#key) return null;
    try {
      const v: unknown = JSON.parse(this.storage()?.getItem(this.#key) ?? 'null');
      if (!v || typeof v !== 'object') return null;
      const r = v as Record<string, unknown>;
      const index = Number.isInteger(r.index) && (r.index as number) >= 0 ? (r.index as number) : 0;
      const deadline = typeof r.deadline === 'number' && Number.isFinite(r.deadline) ? r.deadline : null;
      return { index, deadline };
    } catch {
      return null;
    }
  }

  /** Changes the given fields; the others stay as kept. */
  write(change: Partial<AttemptProgress>): void {
    if (!this.#key) return;
    const next = { index: 0, deadline: null, ...this.read(), ...change };
    try {
      this.storage()?.setItem(this.#key, JSON.stringify({ v: 1, ...next }));
    } catch (e) {
      console.warn('Failed to save the contest attempt to localStorage:', e);
    }
  }

  /** The attempt ended. */
  remove(): void {
    if (!this.#key) return;
    try {
      this.storage()?.removeItem(this.#key);
    } catch {
      // nothing kept
    }
  }
}
