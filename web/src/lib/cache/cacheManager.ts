// The facade over the response cache that the cache layer, stores and pages use.
import { connectivity, type ConnectivityMonitor } from './connectivity';
import { currentOwner, type Owner } from './owner';
import { sqliteCache, type CacheEntry, type SqliteCache, type UrlPattern, isFresh } from './sqliteCache';

export const cacheEvents = ['updated', 'invalidated', 'cleared', 'cache:updated', 'cache:cleared', 'cache:error'] as const;
export type CacheEvent = (typeof cacheEvents)[number];
type Listener = (payload: any) => void;
export const refreshDebounceMs = 500;

/** Cached URLs a successful write makes wrong. */
export function relatedPatterns(url: string): string[] {
  const path = url.split('?')[0];
  if (path.includes('/admin/attendence')) return [];
  if (path.includes('/teacher/lecture')) return ['/teacher/lecture/new'];
  const out = [path];
  if (path.includes('/user/student')) out.push('/students', '/admin/categories/divisions');
  if (path.includes('/resume')) out.push('/admin/resume');
  if (path.includes('/coursesv2/')) {
    out.push('/student/coursesv2/dashboard', '/student/coursesv2/subjects');
  } else {
    if (path.includes('/courses')) out.push('/courses', '/my_courses');
    if (path.includes('/instructor')) out.push('/instructors');
    if (path.includes('/online_test')) out.push('/online_test', '/test_result');
    if (path.includes('/timetable')) out.push('/timetable');
    if (path.includes('/attendance')) out.push('/attendance');
  }
  return out;
}

export class CacheManager {
  #listeners = new Map<CacheEvent, Set<Listener>>();
  #refreshTimers = new Map<string, ReturnType<typeof setTimeout>>();

  constructor(
    readonly cache: SqliteCache = sqliteCache,
    private readonly monitor: ConnectivityMonitor = connectivity,
    private readonly owner: () => Owner = currentOwner,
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
    await this.cache.clearByPattern(pattern);
    this.emit('invalidated', { pattern, type: 'pattern' });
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

  /** After a successful write while online, drops the cached answers it changed. */
  async invalidateRelatedCaches(url: string, method: string): Promise<void> {
    if (method.toUpperCase() === 'GET' || !this.monitor.isOnline()) return;
    try {
      for (const p of relatedPatterns(url)) await this.cache.clearByPattern(p);
    } catch (e) {
      console.error('[Cache] invalidation failed:', e);
    }
  }

  destroy(): void {
    for (const t of this.#refreshTimers.values()) clearTimeout(t);
    this.#refreshTimers.clear();
    this.#listeners.clear();
  }
}

export const cacheManager = new CacheManager();
