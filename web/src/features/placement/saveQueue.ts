// The runner's queue of answer marks: one waiting entry per (attachment, question), the newest
// answer winning, sent one at a time in insertion order. It lives in storage so a reload or a new
// window sends what was waiting; an entry leaves only once the server confirmed it. Every page of
// the attempt shares that storage, so each change is made to the list as stored, never over it.

export interface QueueEntry {
  attachmentId: string;
  questionId: string;
  /** The chosen option ids joined by ","; empty for none. */
  answered: string;
  /** Grows with every put, so a confirmation of an older answer never removes a newer one. */
  seq: number;
}

export type MarkFailure =
  | { kind: 'ended'; timeUp: boolean }
  | { kind: 'drop' }
  | { kind: 'offline' }
  | { kind: 'error' };

export type QueueStatus = 'idle' | 'saving' | 'retrying' | 'offline';

export const offlineRetryMs = 5_000;
export const errorRetryMs = 10_000;

export const queueKey = (attemptId: string | number) => `pp_runner_queue:${attemptId}`;

interface ReplyError {
  response?: { status?: number; data?: unknown };
}

/** What a failed mark means for the queue. */
export function markFailure(e: unknown): MarkFailure {
  const res = (e as ReplyError | null)?.response;
  if (!res) return { kind: 'offline' };
  const status = Number(res.status);
  if (status === 409) {
    const data = res.data && typeof res.data === 'object' ? (res.data as Record<string, unknown>) : {};
    return { kind: 'ended', timeUp: data.code === 'TIME_UP' };
  }
  if (status === 400 || status === 404 || status === 422) return { kind: 'drop' };
  return { kind: 'error' };
}

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface SaveQueueOptions {
  storage: Store;
  key: string;
  /** Sends one mark; resolves with the server's `tqa_id` (or undefined). */
  send: (entry: QueueEntry) => Promise<unknown>;
  onSaved?: (entry: QueueEntry, tqaId: unknown) => void;
  /** The server says the attempt is over; the queue is already empty, `unsent` answers were in it. */
  onEnded?: (timeUp: boolean, unsent: number) => void;
  onStatus?: (status: QueueStatus) => void;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (id: unknown) => void;
}

const sameSlot = (a: Pick<QueueEntry, 'attachmentId' | 'questionId'>, b: Pick<QueueEntry, 'attachmentId' | 'questionId'>) =>
  a.attachmentId === b.attachmentId && a.questionId === b.questionId;

/** The stored list; null when storage cannot be read at all. */
function readEntries(storage: Store, key: string): QueueEntry[] | null {
  let raw: string | null;
  try {
    raw = storage.getItem(key);
  } catch {
    return null;
  }
  try {
    const v: unknown = JSON.parse(raw ?? '[]');
    if (!Array.isArray(v)) return [];
    return v
      .filter((x) => x && typeof x === 'object')
      .map((x) => ({ attachmentId: String(x.attachmentId), questionId: String(x.questionId), answered: String(x.answered ?? ''), seq: Number(x.seq) || 0 }));
  } catch {
    return [];
  }
}

export class SaveQueue {
  /** The list as last read or written: what an unreadable storage falls back to. */
  private known: QueueEntry[] = [];
  /** The last write failed: `known` holds answers storage does not. */
  private unwritten = false;
  private seq = 0;
  private running: Promise<void> | null = null;
  private timer: unknown = null;
  private stopped = false;
  private paused = false;
  private status: QueueStatus = 'idle';
  private readonly o: Required<Pick<SaveQueueOptions, 'setTimer' | 'clearTimer'>> & SaveQueueOptions;

  constructor(options: SaveQueueOptions) {
    this.o = {
      setTimer: (fn, ms) => setTimeout(fn, ms),
      clearTimer: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
      ...options,
    };
    // what an earlier page left waiting
    this.list();
  }

  /** What waits, as stored now (another page of the attempt may have changed it). */
  private list(): QueueEntry[] {
    if (this.unwritten) return this.known;
    const stored = readEntries(this.o.storage, this.o.key);
    if (stored) this.known = stored;
    return this.known;
  }

  entries(): QueueEntry[] {
    return this.list().map((e) => ({ ...e }));
  }

  get size(): number {
    return this.list().length;
  }

  /** The answer waiting for a question, if any. */
  waiting(attachmentId: string, questionId: string): QueueEntry | undefined {
    return this.list().find((e) => sameSlot(e, { attachmentId, questionId }));
  }

  /** Queues an answer, replacing a waiting one of the same question in its place, and sends. */
  put(attachmentId: string, questionId: string, answered: string): void {
    if (this.stopped) return;
    const list = [...this.list()];
    this.seq = list.reduce((m, e) => Math.max(m, e.seq), this.seq) + 1;
    const entry: QueueEntry = { attachmentId, questionId, answered, seq: this.seq };
    const at = list.findIndex((e) => sameSlot(e, entry));
    if (at >= 0) list[at] = entry;
    else list.push(entry);
    this.store(list);
    void this.flush();
  }

  /** Tries now, e.g. when the connection came back. */
  retryNow(): Promise<void> {
    return this.flush();
  }

  /** Sends every waiting entry until the queue is empty or a failure stops it; joins a run already going. */
  flush(): Promise<void> {
    if (this.running) return this.running;
    if (this.stopped || this.paused) return Promise.resolve();
    this.running = this.drain().finally(() => {
      this.running = null;
    });
    return this.running;
  }

  private async drain(): Promise<void> {
    if (this.timer !== null) {
      this.o.clearTimer(this.timer);
      this.timer = null;
    }
    while (!this.stopped && !this.paused) {
      const entry = this.list()[0];
      if (!entry) break;
      this.setStatus('saving');
      let tqaId: unknown;
      try {
        tqaId = await this.o.send(entry);
      } catch (e) {
        const f = markFailure(e);
        if (f.kind === 'ended') {
          const unsent = this.size;
          this.clear();
          this.stopped = true;
          this.setStatus('idle');
          this.o.onEnded?.(f.timeUp, unsent);
          return;
        }
        if (f.kind === 'drop') {
          this.remove(entry);
          continue;
        }
        this.setStatus(f.kind === 'offline' ? 'offline' : 'retrying');
        this.timer = this.o.setTimer(() => {
          this.timer = null;
          void this.flush();
        }, f.kind === 'offline' ? offlineRetryMs : errorRetryMs);
        return;
      }
      this.remove(entry);
      this.o.onSaved?.(entry, tqaId);
    }
    this.setStatus('idle');
  }

  /** Forgets everything (the attempt ended) and stops sending. */
  clear(): void {
    this.store([]);
  }

  /** No more sending; the attempt is over. */
  stop(): void {
    this.stopped = true;
    this.pause();
  }

  /** No sending until `resume`, e.g. while the page is not mounted. */
  pause(): void {
    this.paused = true;
    if (this.timer !== null) this.o.clearTimer(this.timer);
    this.timer = null;
  }

  resume(): void {
    this.paused = false;
  }

  private remove(entry: QueueEntry) {
    // only this very answer: a newer one put while it was on its way stays
    this.store(this.list().filter((e) => !(sameSlot(e, entry) && e.seq === entry.seq)));
  }

  private store(list: QueueEntry[]) {
    this.known = list;
    try {
      if (list.length) this.o.storage.setItem(this.o.key, JSON.stringify(list));
      else this.o.storage.removeItem(this.o.key);
      this.unwritten = false;
    } catch (e) {
      // a full storage: the answers wait in this page only
      this.unwritten = true;
      console.warn('[Runner] answers could not be kept for a reload:', e);
    }
  }

  private setStatus(s: QueueStatus) {
    if (s === this.status) return;
    this.status = s;
    this.o.onStatus?.(s);
  }
}

/** The status line under the runner's header; null while nothing waits. */
export function queueStatusText(status: QueueStatus, waiting: number): string | null {
  if (status === 'offline') return "Duzivev · answers will save when you're back";
  if (status === 'retrying') return 'An answer is waiting to save · retrying';
  if (status === 'saving' || waiting > 0) return 'Saving…';
  return null;
}
