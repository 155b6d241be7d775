// Usage events waiting to be sent. Outside the shell, or once the file failed to open, the
// queue lives in local storage for the rest of the page load.
import { hasBridge } from '@/lib/native/bridge';
import { createEventQueueDatabase } from '@/lib/db/files';
import type { LazyDatabase } from '@/lib/db/lazy';
import { placeholders, type Database } from '@/lib/db/sql';

export const maxQueuedEvents = 10_000;
export const eventRetentionMs = 2_592_000_000;
export const maxSendAttempts = 5;
export const localQueueKey = 'analytics_event_queue';

export interface QueuedEvent {
  uuid: string;
  user_id: number;
  payload: Record<string, unknown>;
  created_at: number;
  retry_count: number;
}

interface Record_ {
  uuid: string;
  user_id: number;
  payload: string;
  created_at: number;
  retry_count: number;
}

function parsePayload(text: string): Record<string, unknown> {
  try {
    const v = JSON.parse(text);
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}

const toEvent = (r: Record_): QueuedEvent => ({
  uuid: String(r.uuid),
  user_id: Number(r.user_id),
  payload: parsePayload(String(r.payload)),
  created_at: Number(r.created_at),
  retry_count: Number(r.retry_count) || 0,
});

interface Backend {
  append(r: Record_): Promise<void>;
  next(userId: number, limit: number): Promise<QueuedEvent[]>;
  remove(uuids: string[]): Promise<void>;
  addAttempt(uuids: string[]): Promise<void>;
  prune(before: number): Promise<void>;
}

class SqlBackend implements Backend {
  constructor(private readonly db: Database) {}
  async append(r: Record_) {
    await this.db.execute(
      'INSERT OR IGNORE INTO event_queue (uuid, user_id, payload, created_at, retry_count) VALUES ($1, $2, $3, $4, 0)',
      [r.uuid, r.user_id, r.payload, r.created_at],
    );
  }
  async next(userId: number, limit: number) {
    const rows = await this.db.select<Record_>(
      'SELECT uuid, user_id, payload, created_at, retry_count FROM event_queue WHERE user_id = $1 AND retry_count < $2 ORDER BY created_at ASC, id ASC LIMIT $3',
      [userId, maxSendAttempts, limit],
    );
    return rows.map(toEvent);
  }
  async remove(uuids: string[]) {
    if (uuids.length) await this.db.execute(`DELETE FROM event_queue WHERE uuid IN (${placeholders(uuids.length)})`, uuids);
  }
  async addAttempt(uuids: string[]) {
    if (uuids.length) await this.db.execute(`UPDATE event_queue SET retry_count = retry_count + 1 WHERE uuid IN (${placeholders(uuids.length)})`, uuids);
  }
  async prune(before: number) {
    await this.db.execute('DELETE FROM event_queue WHERE created_at < $1', [before]);
    await this.db.execute('DELETE FROM event_queue WHERE id NOT IN (SELECT id FROM event_queue ORDER BY id DESC LIMIT $1)', [maxQueuedEvents]);
  }
}

class LocalBackend implements Backend {
  private read(): Record_[] {
    try {
      const v = JSON.parse(localStorage.getItem(localQueueKey) ?? '[]');
      return Array.isArray(v) ? v : [];
    } catch {
      return [];
    }
  }
  private write(list: Record_[]) {
    localStorage.setItem(localQueueKey, JSON.stringify(list.slice(-maxQueuedEvents)));
  }
  async append(r: Record_) {
    const list = this.read();
    if (list.some((x) => x.uuid === r.uuid)) return;
    list.push({ ...r, retry_count: 0 });
    this.write(list);
  }
  async next(userId: number, limit: number) {
    return this.read()
      .map((r, i) => ({ r, i }))
      .filter(({ r }) => Number(r.user_id) === userId && (Number(r.retry_count) || 0) < maxSendAttempts)
      .sort((a, b) => a.r.created_at - b.r.created_at || a.i - b.i)
      .slice(0, limit)
      .map(({ r }) => toEvent(r));
  }
  async remove(uuids: string[]) {
    const gone = new Set(uuids);
    this.write(this.read().filter((r) => !gone.has(r.uuid)));
  }
  async addAttempt(uuids: string[]) {
    const hit = new Set(uuids);
    this.write(this.read().map((r) => (hit.has(r.uuid) ? { ...r, retry_count: (Number(r.retry_count) || 0) + 1 } : r)));
  }
  async prune(before: number) {
    this.write(this.read().filter((r) => r.created_at >= before));
  }
}

export class EventQueue {
  #backend: Promise<Backend> | null = null;

  constructor(
    private readonly file: LazyDatabase = createEventQueueDatabase(),
    private readonly useFile: () => boolean = hasBridge,
    private readonly now: () => number = Date.now,
  ) {}

  private backend(): Promise<Backend> {
    if (!this.#backend) {
      this.#backend = this.useFile()
        ? this.file.open().then(
            (db) => new SqlBackend(db) as Backend,
            (e) => {
              console.warn('[Analytics] event file unavailable, using local storage:', e);
              return new LocalBackend();
            },
          )
        : Promise.resolve(new LocalBackend());
    }
    return this.#backend;
  }

  async append(uuid: string, userId: number, payload: unknown): Promise<void> {
    await (await this.backend()).append({ uuid, user_id: userId, payload: JSON.stringify(payload), created_at: this.now(), retry_count: 0 });
  }

  async next(userId: number, limit: number): Promise<QueuedEvent[]> {
    return (await this.backend()).next(userId, limit);
  }

  async remove(uuids: string[]): Promise<void> {
    await (await this.backend()).remove(uuids);
  }

  async addAttempt(uuids: string[]): Promise<void> {
    await (await this.backend()).addAttempt(uuids);
  }

  /** Events older than 30 days go, then all but the newest 10,000. */
  async prune(): Promise<void> {
    await (await this.backend()).prune(this.now() - eventRetentionMs);
  }
}

export const eventQueue = new EventQueue();
