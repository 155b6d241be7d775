// Values kept in the native side's cache files, each stored with the time it was written.
import { invoke } from './bridge';

interface Stored<T> {
  data: T;
  timestamp: number;
}

export class DuzivevCache {
  static async saveData<T>(key: string, value: T): Promise<void> {
    const stored: Stored<T> = { data: value, timestamp: Date.now() };
    try {
      await invoke('save_cache_to_file', { key, value: JSON.stringify(stored) });
    } catch (e) {
      console.error(`[Cache] Failed to save ${key}:`, e);
      throw e;
    }
  }

  /**
   * The stored value, or null when there is none; a file that cannot be read or parsed throws,
   * for callers that must not take a failed read for an empty one before writing the key back.
   */
  static async readData<T = unknown>(key: string): Promise<T | null> {
    const text = await invoke<string | null>('load_cache_from_file', { key });
    if (text == null) return null;
    const stored = JSON.parse(text) as Stored<T>;
    return stored && typeof stored === 'object' ? (stored.data ?? null) : null;
  }

  /** The stored value, or null when missing, unreadable or older than maxAgeMs (then removed). */
  static async loadData<T = unknown>(key: string, maxAgeMs?: number): Promise<T | null> {
    try {
      const text = await invoke<string | null>('load_cache_from_file', { key });
      if (text == null) return null;
      const stored = JSON.parse(text) as Stored<T>;
      if (!stored || typeof stored !== 'object') return null;
      if (maxAgeMs !== undefined && maxAgeMs !== null) {
        const age = Date.now() - Number(stored.timestamp);
        if (!(age <= maxAgeMs)) {
          await DuzivevCache.deleteData(key);
          return null;
        }
      }
      return stored.data ?? null;
    } catch (e) {
      console.warn(`[Cache] Failed to load ${key}:`, e);
      return null;
    }
  }

  static async deleteData(key: string): Promise<void> {
    try {
      await invoke('delete_cache_file', { key });
    } catch (e) {
      console.warn(`[Cache] Failed to delete ${key}:`, e);
    }
  }

  static async getAllKeys(): Promise<string[]> {
    try {
      const keys = await invoke<string[] | null>('get_all_cache_keys');
      return Array.isArray(keys) ? keys : [];
    } catch (e) {
      console.warn('[Cache] Failed to list keys:', e);
      return [];
    }
  }

  static async clearAll(): Promise<void> {
    for (const key of await DuzivevCache.getAllKeys()) await DuzivevCache.deleteData(key);
  }
}
