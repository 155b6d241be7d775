// Writes made while offline, kept per user; requestSync.ts sends them again.
import { createRequestQueueDatabase } from '../db/files';
import type { LazyDatabase } from '../db/lazy';

export interface QueueRecord {
  /** The row's id in the file, or the record's id in local storage. */
  id?: number;
  user_id: number;
  url: string;
  method: string;
  headers: Record<string, string>;
  body?: unknown;
  timestamp: number;
  /** "sending": handed to the network by a replay that has not seen the outcome yet. */
  status: 'pending' | 'sending' | 'synced' | 'failed';
  retry_count: number;
  last_error?: string;
}

/** Pending writes kept per user; beyond this an offline write is refused, not stored. */
export const maxPendingPerUser = 500;
const dropped = new Set(['authorization', 'x-duzivev-sync', 'x-original-timestamp']);

/** Header values as text, without credentials and without the sync headers. */
export function queueHeaders(headers: Record<string, unknown> | undefined | null): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(headers ?? {})) {
    if (dropped.has(k.toLowerCase()) || v === undefined || v === null || v === '') continue;
    if (typeof v === 'object') continue;
    out[k] = String(v);
  }
  return out;
}

const inStorage = Symbol('in local storage');
type StoredRecord = QueueRecord & { [inStorage]?: true };

export class QueueFull extends Error {
  constructor() {
    super('The offline queue is full');
  }
}

export class RequestQueue {
  readonly database: LazyDatabase = createRequestQueueDatabase();

  private storageKey(userId: number) {
    return `duzivev_queue_${userId}`;
  }

  private readStorage(userId: number): QueueRecord[] {
    try {
      const v = JSON.parse(localStorage.getItem(this.storageKey(userId)) ?? '[]');
      return Array.isArray(v) ? v : [];
    } catch {
      return [];
    }
  }

  async enqueue(input: Omit<QueueRecord, 'status' | 'retry_count' | 'timestamp' | 'headers'> & { headers?: Record<string, unknown>; timestamp?: number }): Promise<void> {
    const record: QueueRecord = {
      user_id: input.user_id,
      url: input.url,
      method: (input.method || 'POST').toUpperCase(),
      headers: queueHeaders(input.headers),
      body: input.body,
      timestamp: input.timestamp ?? Date.now(),
      status: 'pending',
      retry_count: 0,
    };
    let db;
    try {
      db = await this.database.open();
    } catch (e) {
      console.warn('[Cache] offline queue file unavailable, using local storage:', e);
    }
    if (!db) {
      const list = this.readStorage(record.user_id);
      if (list.filter(waiting).length >= maxPendingPerUser) throw new QueueFull();
      list.push({ id: list.reduce((n, r) => Math.max(n, Number(r.id) || 0), 0) + 1, ...record });
      localStorage.setItem(this.storageKey(record.user_id), JSON.stringify(list));
      return;
    }
    const [{ n }] = await db.select<{ n: number }>("SELECT COUNT(*) AS n FROM request_queue WHERE user_id = $1 AND status IN ('pending', 'sending')", [record.user_id]);
    if (n >= maxPendingPerUser) throw new QueueFull();
    await db.execute('INSERT INTO request_queue (user_id, url, method, headers, body, timestamp, status, retry_count) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)', [
      record.user_id,
      record.url,
      record.method,
      JSON.stringify(record.headers),
      record.body === undefined || record.body === null ? null : JSON.stringify(record.body),
      record.timestamp,
      'pending',
      0,
    ]);
  }

  /**
   * The user's writes not sent yet ("pending") or whose send never reported back ("sending"),
   * with fewer than `maxAttempts` attempts, oldest first: the file's rows and any kept in local
   * storage while the file could not be opened.
   */
  async pending(userId: number, maxAttempts = Infinity): Promise<QueueRecord[]> {
    const stored = this.readStorage(userId)
      .filter((r) => waiting(r) && r.retry_count < maxAttempts)
      .map((r) => ({ ...r, [inStorage]: true }));
    let db;
    try {
      db = await this.database.open();
    } catch {
      return stored;
    }
    const found = await db.select<any>("SELECT * FROM request_queue WHERE user_id = $1 AND status IN ('pending', 'sending') AND retry_count < $2 ORDER BY timestamp, id", [
      userId,
      Number.isFinite(maxAttempts) ? maxAttempts : Number.MAX_SAFE_INTEGER,
    ]);
    const rows: QueueRecord[] = found.map((r) => ({ ...r, headers: parseOr(r.headers, {}), body: r.body === null ? undefined : parseOr(r.body, r.body) }));
    return [...rows, ...stored].sort((a, b) => a.timestamp - b.timestamp);
  }

  /** Records the outcome of one send: "synced", or one more attempt with its error. */
  async mark(record: QueueRecord, outcome: { status: 'synced' } | { status: 'pending' | 'failed'; error: string }): Promise<void> {
    const retries = outcome.status === 'synced' ? record.retry_count : record.retry_count + 1;
    const error = outcome.status === 'synced' ? record.last_error ?? null : outcome.error;
    await this.#write(record, outcome.status, retries, error);
  }

  /** Written before the record goes out, so a send cut off by a reload is known at the next start. */
  markSending(record: QueueRecord): Promise<void> {
    return this.#write(record, 'sending', record.retry_count, record.last_error ?? null);
  }

  /**
   * A send that never reported back, settled by the user: "pending" to send it again (no attempt
   * counted), or "failed" with the reason it is not sent.
   */
  settle(record: QueueRecord, outcome: { status: 'pending' } | { status: 'failed'; error: string }): Promise<void> {
    return this.#write(record, outcome.status, record.retry_count, outcome.status === 'failed' ? outcome.error : record.last_error ?? null);
  }

  async #write(record: QueueRecord, status: QueueRecord['status'], retries: number, error: string | null): Promise<void> {
    if ((record as StoredRecord)[inStorage]) {
      const list = this.readStorage(record.user_id).map((r) =>
        r.id === record.id ? { ...r, status, retry_count: retries, ...(error === null ? {} : { last_error: error }) } : r,
      );
      localStorage.setItem(this.storageKey(record.user_id), JSON.stringify(list));
      return;
    }
    const db = await this.database.open();
    await db.execute('UPDATE request_queue SET status = $1, retry_count = $2, last_error = $3 WHERE id = $4', [status, retries, error, record.id ?? null]);
  }

  /** Deletes the user's synced records queued before `time`. */
  async deleteSyncedBefore(userId: number, time: number): Promise<void> {
    const list = this.readStorage(userId);
    const kept = list.filter((r) => !(r.status === 'synced' && r.timestamp < time));
    if (kept.length !== list.length) localStorage.setItem(this.storageKey(userId), JSON.stringify(kept));
    let db;
    try {
      db = await this.database.open();
    } catch {
      return;
    }
    await db.execute("DELETE FROM request_queue WHERE user_id = $1 AND status = 'synced' AND timestamp < $2", [userId, time]);
  }
}

function waiting(r: QueueRecord) {
  return r.status === 'pending' || r.status === 'sending';
}

function parseOr(text: unknown, fallback: unknown) {
  try {
    return typeof text === 'string' ? JSON.parse(text) : fallback;
  } catch {
    return fallback;
  }
}

export const requestQueue = new RequestQueue();
