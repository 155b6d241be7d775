// Writes made while offline, kept per user. Nothing here sends them again.
import { createRequestQueueDatabase } from '../db/files';
import type { LazyDatabase } from '../db/lazy';

export interface QueueRecord {
  user_id: number;
  url: string;
  method: string;
  headers: Record<string, string>;
  body?: unknown;
  timestamp: number;
  status: 'pending' | 'synced' | 'failed';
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
      if (list.filter((r) => r.status === 'pending').length >= maxPendingPerUser) throw new QueueFull();
      list.push(record);
      localStorage.setItem(this.storageKey(record.user_id), JSON.stringify(list));
      return;
    }
    const [{ n }] = await db.select<{ n: number }>("SELECT COUNT(*) AS n FROM request_queue WHERE user_id = $1 AND status = 'pending'", [record.user_id]);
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

  /** The user's pending writes, oldest first. */
  async pending(userId: number): Promise<QueueRecord[]> {
    let db;
    try {
      db = await this.database.open();
    } catch {
      return this.readStorage(userId).filter((r) => r.status === 'pending');
    }
    const rows = await db.select<any>("SELECT * FROM request_queue WHERE user_id = $1 AND status = 'pending' ORDER BY timestamp", [userId]);
    return rows.map((r) => ({ ...r, headers: JSON.parse(r.headers), body: r.body === null ? undefined : JSON.parse(r.body) }));
  }
}

export const requestQueue = new RequestQueue();
