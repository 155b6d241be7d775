// Long server operations (imports, bulk uploads, plagiarism checks): polling their status until
// an end state, and a record in localStorage so a page opened later can pick the operation up.

export type PollResult<T> =
  | { status: 'ended'; result: T }
  | { status: 'timeout'; last: T | undefined }
  | { status: 'failed'; error: unknown }
  | { status: 'cancelled' };

export interface PollOptions<T> {
  /** One status request. */
  check: () => Promise<T>;
  /** The status of a reply; polling stops at one of `endStatuses`. */
  statusOf: (reply: T) => unknown;
  endStatuses: readonly unknown[];
  intervalMs: number;
  /** Gives up after this long, counted from the start. */
  timeLimitMs: number;
  onProgress?: (reply: T) => void;
  signal?: AbortSignal;
}

const sleep = (ms: number, signal?: AbortSignal) =>
  new Promise<void>((resolve) => {
    const t = setTimeout(resolve, ms);
    signal?.addEventListener('abort', () => {
      clearTimeout(t);
      resolve();
    }, { once: true });
  });

/** Asks at once, then every `intervalMs`, until an end status, the time limit, a failed request or abort. */
export async function pollOperation<T>(o: PollOptions<T>): Promise<PollResult<T>> {
  const started = Date.now();
  let last: T | undefined;
  for (;;) {
    if (o.signal?.aborted) return { status: 'cancelled' };
    try {
      last = await o.check();
    } catch (error) {
      return { status: 'failed', error };
    }
    if (o.signal?.aborted) return { status: 'cancelled' };
    o.onProgress?.(last);
    if (o.endStatuses.includes(o.statusOf(last))) return { status: 'ended', result: last };
    if (Date.now() - started + o.intervalMs > o.timeLimitMs) return { status: 'timeout', last };
    await sleep(o.intervalMs, o.signal);
  }
}

interface Stored<T> {
  savedAt: number;
  record: T;
}

export interface ResumableOperation<T> {
  readonly key: string;
  save(record: T): void;
  /** The record while it is at most `maxAgeMs` old; an older or unreadable one is removed. */
  load(): T | null;
  clear(): void;
}

/** A resumable operation under "tamsket.operation.{name}", kept for at most `maxAgeMs`. */
export function resumableOperation<T>(name: string, maxAgeMs: number, storage: Storage = localStorage, now: () => number = Date.now): ResumableOperation<T> {
  const key = `tamsket.operation.${name}`;
  const clear = () => {
    try {
      storage.removeItem(key);
    } catch {
      // storage unavailable: nothing kept
    }
  };
  return {
    key,
    save(record) {
      try {
        storage.setItem(key, JSON.stringify({ savedAt: now(), record } satisfies Stored<T>));
      } catch {
        // storage full or unavailable: the operation just cannot be resumed
      }
    },
    load() {
      let stored: Stored<T> | null = null;
      try {
        stored = JSON.parse(storage.getItem(key) ?? 'null');
      } catch {
        stored = null;
      }
      const age = stored && typeof stored.savedAt === 'number' ? now() - stored.savedAt : NaN;
      if (!stored || !(age >= 0 && age <= maxAgeMs)) {
        if (stored !== null || storage.getItem(key) !== null) clear();
        return null;
      }
      return stored.record;
    },
    clear,
  };
}
