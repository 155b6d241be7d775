// The facade over the response cache that the cache layer, stores and pages use.
import { apiBase, sapiBase } from '../config';
import { connectivity, type ConnectivityMonitor } from './connectivity';
import { currentOwner, type Owner } from './owner';
import { sqliteCache, type CacheEntry, type SqliteCache, type UrlPattern, isFresh, matches } from './sqliteCache';

// The write table (with the whole call inventory) is needed only once a write has succeeded.
let writeEffects: Promise<typeof import('./writeEffects')> | null = null;
const loadWriteEffects = () => (writeEffects ??= import('./writeEffects'));

export const cacheEvents = ['updated', 'invalidated', 'cleared', 'cache:updated', 'cache:cleared', 'cache:error'] as const;
export type CacheEvent = (typeof cacheEvents)[number];
type Listener = (payload: any) => void;
export const refreshDebounceMs = 500;
/** Longer than any read may take (the GET time-out is 30 s). */
const staleReadWindowMs = 120_000;

export class CacheManager {
  #listeners = new Map<CacheEvent, Set<Listener>>();
  #refreshTimers = new Map<string, ReturnType<typeof setTimeout>>();
  /** Counts invalidations; a read sent before one that covers it must not be stored after it. */
  #generation = 0;
  #ended: { pattern: UrlPattern; generation: number; at: number }[] = [];

  constructor(
    readonly cache: SqliteCache = sqliteCache,
    private readonly monitor: ConnectivityMonitor = connectivity,
    private readonly owner: () => Owner = currentOwner,
    /** The server bases whose paths the write table knows. */
    private readonly bases: string[] = [apiBase, sapiBase],
  ) {}

  async getCachedData<T = unknown>(url: string, method = 'GET'): Promise<T | null> {
    const e = await this.cache.get<T>(url, method);
    return e && e.data ? e.data : null;
  }

  getCacheEntry<T = unknown>(url: string, method = 'GET'): Promise<CacheEntry<T> | null> {
    return this.cache.get<T>(url, method);
  }

  hasCache(url: string, method = 'GET'): Promise<boolean> {
    return this.cache.has(url, method);
  }

  async isStale(url: string, method = 'GET'): Promise<boolean> {
    const e = await this.cache.get(url, method);
    return !e || !isFresh(e);
  }

  setCachedData(url: string, method: string, data: unknown, ttl?: number): Promise<void> {
    return this.cache.set(url, method, data, ttl);
  }

  deleteCached(url: string, method = 'GET'): Promise<void> {
    return this.cache.delete(url, method);
  }

  pruneOlderThan(time: number, patterns?: UrlPattern[]): Promise<number> {
    return this.cache.deleteOlderThan(time, patterns);
  }

  async invalidateByPattern(pattern: UrlPattern): Promise<void> {
    this.#noteEnded(pattern);
    await this.cache.clearByPattern(pattern);
    this.emit('invalidated', { pattern, type: 'pattern' });
  }

  /** The current invalidation count: a read takes it when it is sent. */
  get generation(): number {
    return this.#generation;
  }

  /** Whether an invalidation since `generation` covers `url`: an answer read before it is outdated. */
  endedSince(url: string, generation: number): boolean {
    return this.#ended.some((e) => e.generation > generation && matches(url, e.pattern));
  }

  #noteEnded(pattern: UrlPattern) {
    const now = Date.now();
    // a read in flight is bounded by its time-out; older records can answer nothing
    this.#ended = this.#ended.filter((e) => now - e.at < staleReadWindowMs);
    this.#ended.push({ pattern, generation: ++this.#generation, at: now });
  }

  /** Sign-out: the user's IDE drafts, then the user's entries. Other users keep theirs. */
  async clearUserData(): Promise<void> {
    const { userId } = this.owner();
    try {
      const prefix = `ovx-ide-${userId}-`;
      for (let i = localStorage.length - 1; i >= 0; i--) {
        const k = localStorage.key(i);
        if (k?.startsWith(prefix)) localStorage.removeItem(k);
      }
    } catch {
      // no storage
    }
    await this.cache.clearUserData(userId);
    this.emit('cleared', { type: 'userData' });
  }

  async clearAll(): Promise<void> {
    await this.cache.clearAllDataCaches();
    this.emit('cleared', { type: 'all' });
  }

  on(event: CacheEvent, listener: Listener): () => void {
    if (!(cacheEvents as readonly string[]).includes(event)) {
      console.warn(`[Cache] unknown event "${event}" refused`);
      return () => {};
    }
    let set = this.#listeners.get(event);
    if (!set) this.#listeners.set(event, (set = new Set()));
    set.add(listener);
    return () => this.off(event, listener);
  }

  off(event: CacheEvent, listener: Listener): void {
    this.#listeners.get(event)?.delete(listener);
  }

  emit(event: CacheEvent, payload: unknown): void {
    for (const l of [...(this.#listeners.get(event) ?? [])]) {
      try {
        l(payload);
      } catch (e) {
        console.error(`[Cache] listener of "${event}" failed:`, e);
      }
    }
  }

  /** Runs `action` 500 ms after the last call for the same URL. */
  debouncedRefresh(url: string, action: () => void): void {
    this.cancelRefresh(url);
    this.#refreshTimers.set(
      url,
      setTimeout(() => {
        this.#refreshTimers.delete(url);
        action();
      }, refreshDebounceMs),
    );
  }

  cancelRefresh(url: string): void {
    const t = this.#refreshTimers.get(url);
    if (t) clearTimeout(t);
    this.#refreshTimers.delete(url);
  }

  /**
   * After a successful write while online, drops every cached answer it touched (`touchedBy`):
   * in the file, in memory, and (through "invalidated") in the pages' queries.
   */
  async invalidateRelatedCaches(url: string, method: string): Promise<void> {
    if (method.toUpperCase() === 'GET' || !this.monitor.isOnline()) return;
    try {
      await this.dropTouched(url);
    } catch (e) {
      console.error('[Cache] invalidation failed:', e);
    }
  }

  /** Drops the cached answers a write of `url` touches, whether or not it is known to have landed. */
  async dropTouched(url: string): Promise<void> {
    const { touchedBy } = await loadWriteEffects();
    const patterns = touchedBy(url, this.bases);
    // all of them gone before anyone hears, so a refetch finds none of them
    for (const p of patterns) this.#noteEnded(p);
    for (const p of patterns) await this.cache.clearByPattern(p);
    for (const pattern of patterns) this.emit('invalidated', { pattern, type: 'pattern' });
  }

  destroy(): void {
    for (const t of this.#refreshTimers.values()) clearTimeout(t);
    this.#refreshTimers.clear();
    this.#listeners.clear();
  }
}

export const cacheManager = new CacheManager();
