// Stored GET responses per user, URL and method: the api_cache table with a memory layer.
import { hasBridge } from '../native/bridge';
import { createApiCacheDatabase } from '../db/files';
import type { LazyDatabase } from '../db/lazy';
import type { Database } from '../db/sql';
import { currentOwner, type Owner } from './owner';
import { policyFor, type CacheCategory } from './policy';

export interface CacheEntry<T = unknown> {
  userId: number;
  roleId: number;
  url: string;
  method: string;
  data: T;
  category: CacheCategory;
  timestamp: number;
  ttl: number;
  size: number;
  lastAccessed: number;
  version: string;
}

interface Row {
  id: number;
  user_id: number;
  role_id: number;
  url: string;
  method: string;
  response_data: string;
  category: CacheCategory;
  timestamp: number;
  ttl: number;
  size: number;
  last_accessed: number;
  version: string;
}

export const maxCacheBytes = 524_288_000;
export const sweepIntervalMs = 600_000;
export const memoryPreload = 1000;
const version = '2.0.0';

export function isFresh(entry: Pick<CacheEntry, 'ttl' | 'timestamp'>, now = Date.now()): boolean {
  return entry.ttl === -1 || now - entry.timestamp <= entry.ttl;
}

/** Same key count and equal values key by key, recursively; arrays compare as objects. */
export function sameData(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  const ka = Object.keys(a as object);
  const kb = Object.keys(b as object);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => Object.prototype.hasOwnProperty.call(b, k) && sameData((a as any)[k], (b as any)[k]));
}

const utf8Length = (text: string) => new TextEncoder().encode(text).length;
const memoryKey = (userId: number, method: string, url: string) => `${userId}:${method}:${url}`;

function fromRow(r: Row): CacheEntry {
  return {
    userId: r.user_id,
    roleId: r.role_id,
    url: r.url,
    method: r.method,
    data: JSON.parse(r.response_data),
    category: r.category,
    timestamp: r.timestamp,
    ttl: r.ttl,
    size: r.size,
    lastAccessed: r.last_accessed,
    version: r.version,
  };
}

export type UrlPattern = string | RegExp;
export const matches = (url: string, p: UrlPattern) => (typeof p === 'string' ? url.includes(p) : new RegExp(p.source, p.flags.replace('g', '')).test(url));

export interface SqliteCacheOptions {
  owner?: () => Owner;
  now?: () => number;
  /** Whether the file can be used at all; without the shell only memory is kept. */
  useFile?: () => boolean;
}

export class SqliteCache {
  readonly memory = new Map<string, CacheEntry>();
  readonly database: LazyDatabase;
  #sweep: ReturnType<typeof setInterval> | undefined;
  private readonly owner: () => Owner;
  private readonly now: () => number;
  private readonly useFile: () => boolean;

  constructor(options: SqliteCacheOptions = {}) {
    this.owner = options.owner ?? currentOwner;
    this.now = options.now ?? Date.now;
    this.useFile = options.useFile ?? hasBridge;
    this.database = createApiCacheDatabase((db) => this.#afterOpen(db), this.now);
  }

  async #afterOpen(db: Database) {
    if (this.#sweep) clearInterval(this.#sweep);
    this.#sweep = setInterval(() => void this.sweep().catch((e) => console.error('[Cache] sweep failed:', e)), sweepIntervalMs);
    const rows = await db.select<Row>('SELECT * FROM api_cache ORDER BY last_accessed DESC LIMIT $1', [memoryPreload]);
    for (const r of rows) {
      try {
        this.memory.set(memoryKey(r.user_id, r.method, r.url), fromRow(r));
      } catch (e) {
        console.warn('[Cache] unreadable entry skipped:', r.url, e);
      }
    }
  }

  private db(): Promise<Database> | null {
    return this.useFile() ? this.database.open() : null;
  }

  /**
   * Stores a response. `owner` is whom the request was made for; a late answer is filed under
   * that user, never under whoever is signed in when it arrives.
   */
  async set(url: string, method: string, data: unknown, ttl?: number, owner: Owner = this.owner()): Promise<void> {
    if (!owner.userId) {
      console.warn('[Cache] no signed-in user; response not stored');
      return;
    }
    const policy = policyFor(url);
    const text = JSON.stringify(data) ?? 'null';
    const now = this.now();
    const entry: CacheEntry = {
      userId: owner.userId,
      roleId: owner.roleId,
      url,
      method,
      data,
      category: policy.category,
      timestamp: now,
      ttl: ttl ?? policy.ttl,
      size: utf8Length(text),
      lastAccessed: now,
      version,
    };
    const pending = this.db();
    if (pending) {
      const db = await pending;
      const [{ total, count }] = await db.select<{ total: number | null; count: number }>('SELECT SUM(size) AS total, COUNT(*) AS count FROM api_cache');
      if ((total ?? 0) > maxCacheBytes) {
        await db.execute('DELETE FROM api_cache WHERE id IN (SELECT id FROM api_cache ORDER BY last_accessed ASC LIMIT $1)', [Math.ceil(0.2 * count)]);
      }
      await db.execute(
        `INSERT OR REPLACE INTO api_cache (user_id, role_id, url, method, response_data, category, timestamp, ttl, size, last_accessed, version)
         VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)`,
        [entry.userId, entry.roleId, url, method, text, entry.category, now, entry.ttl, entry.size, now, version],
      );
    }
    this.memory.set(memoryKey(entry.userId, method, url), entry);
  }

  async get<T = unknown>(url: string, method = 'GET', owner: Owner = this.owner()): Promise<CacheEntry<T> | null> {
    if (!owner.userId) return null;
    const key = memoryKey(owner.userId, method, url);
    const now = this.now();
    const hit = this.memory.get(key);
    const pending = this.db();
    if (hit) {
      hit.lastAccessed = now;
      pending
        ?.then((db) => db.execute('UPDATE api_cache SET last_accessed = $1 WHERE user_id = $2 AND url = $3 AND method = $4', [now, owner.userId, url, method]))
        .catch(() => {});
      return hit as CacheEntry<T>;
    }
    if (!pending) return null;
    try {
      const db = await pending;
      const rows = await db.select<Row>('SELECT * FROM api_cache WHERE user_id = $1 AND url = $2 AND method = $3', [owner.userId, url, method]);
      if (!rows.length) return null;
      await db.execute('UPDATE api_cache SET last_accessed = $1 WHERE id = $2', [now, rows[0].id]);
      const entry = fromRow({ ...rows[0], last_accessed: now });
      this.memory.set(key, entry);
      return entry as CacheEntry<T>;
    } catch (e) {
      console.error('[Cache] lookup failed:', e);
      return null;
    }
  }

  /** The user's stored GET answers that are past their time to live (the file is opened first). */
  async staleEntries(owner: Owner = this.owner()): Promise<CacheEntry[]> {
    if (!owner.userId) return [];
    try {
      await this.db();
    } catch (e) {
      console.error('[Cache] cache.db not available:', e);
    }
    const now = this.now();
    return [...this.memory.values()].filter((e) => e.userId === owner.userId && e.method === 'GET' && !isFresh(e, now));
  }

  async has(url: string, method = 'GET'): Promise<boolean> {
    return (await this.get(url, method)) !== null;
  }

  async isStale(url: string, method = 'GET'): Promise<boolean> {
    const e = await this.get(url, method);
    return !e || !isFresh(e, this.now());
  }

  async hasDataChanged(url: string, data: unknown, method = 'GET', owner: Owner = this.owner()): Promise<boolean> {
    const e = await this.get(url, method, owner);
    return !e || !sameData(e.data, data);
  }

  async delete(url: string, method = 'GET'): Promise<void> {
    const { userId } = this.owner();
    this.memory.delete(memoryKey(userId, method, url));
    const pending = this.db();
    if (pending) await (await pending).execute('DELETE FROM api_cache WHERE user_id = $1 AND url = $2 AND method = $3', [userId, url, method]);
  }

  /** Deletes the user's entries that satisfy `pick`; returns how many went. */
  private async deleteWhere(userId: number, pick: (url: string, timestamp: number) => boolean): Promise<number> {
    const gone = new Set<string>();
    for (const [k, e] of this.memory) {
      if (e.userId === userId && pick(e.url, e.timestamp)) {
        this.memory.delete(k);
        gone.add(memoryKey(userId, e.method, e.url));
      }
    }
    const pending = this.db();
    if (!pending) return gone.size;
    const db = await pending;
    const rows = await db.select<{ id: number; url: string; method: string; timestamp: number }>(
      'SELECT id, url, method, timestamp FROM api_cache WHERE user_id = $1',
      [userId],
    );
    const doomed = rows.filter((r) => pick(r.url, r.timestamp));
    for (const r of doomed) {
      await db.execute('DELETE FROM api_cache WHERE id = $1', [r.id]);
      gone.add(memoryKey(userId, r.method, r.url));
    }
    return gone.size;
  }

  deleteOlderThan(time: number, patterns?: UrlPattern[]): Promise<number> {
    return this.deleteWhere(this.owner().userId, (url, ts) => ts < time && (!patterns?.length || patterns.some((p) => matches(url, p))));
  }

  clearByPattern(pattern: UrlPattern): Promise<number> {
    return this.deleteWhere(this.owner().userId, (url) => matches(url, pattern));
  }

  async clearByCategory(category: CacheCategory): Promise<void> {
    const { userId } = this.owner();
    for (const [k, e] of this.memory) if (e.userId === userId && e.category === category) this.memory.delete(k);
    const pending = this.db();
    if (pending) await (await pending).execute('DELETE FROM api_cache WHERE user_id = $1 AND category = $2', [userId, category]);
  }

  async clearUserData(userId = this.owner().userId): Promise<void> {
    for (const [k, e] of this.memory) if (e.userId === userId) this.memory.delete(k);
    const pending = this.db();
    if (pending) await (await pending).execute('DELETE FROM api_cache WHERE user_id = $1', [userId]);
  }

  async clearAllDataCaches(): Promise<void> {
    this.memory.clear();
    const pending = this.db();
    if (pending) await (await pending).execute('DELETE FROM api_cache');
  }

  /** Deletes expired rows and their memory copies. */
  async sweep(): Promise<void> {
    const now = this.now();
    const pending = this.db();
    if (pending) {
      const db = await pending;
      await db.execute('DELETE FROM api_cache WHERE ttl <> -1 AND timestamp + ttl < $1', [now]);
      await db.execute('INSERT OR REPLACE INTO cache_metadata (key, value) VALUES ($1, $2)', ['last_cleanup', String(now)]);
    }
    for (const [k, e] of this.memory) if (e.ttl !== -1 && e.timestamp + e.ttl < now) this.memory.delete(k);
  }

  getCacheStats() {
    const byCategory: Record<string, number> = {};
    let totalSize = 0;
    for (const e of this.memory.values()) {
      totalSize += e.size;
      byCategory[e.category] = (byCategory[e.category] ?? 0) + 1;
    }
    return { totalSize, entryCount: this.memory.size, byCategory };
  }

  async getCacheStatsFromDB() {
    const pending = this.db();
    if (!pending) return this.getCacheStats();
    const rows = await (await pending).select<{ category: string; n: number; size: number }>(
      'SELECT category, COUNT(*) AS n, SUM(size) AS size FROM api_cache GROUP BY category',
    );
    const byCategory: Record<string, number> = {};
    let totalSize = 0;
    let entryCount = 0;
    for (const r of rows) {
      byCategory[r.category] = r.n;
      entryCount += r.n;
      totalSize += r.size ?? 0;
    }
    return { totalSize, entryCount, byCategory };
  }

  /** Stops the sweep and forgets the memory copies; the file stays open in the shell. */
  destroy(): void {
    if (this.#sweep) clearInterval(this.#sweep);
    this.#sweep = undefined;
    this.memory.clear();
    this.database.reset();
  }
}

export const sqliteCache = new SqliteCache();
