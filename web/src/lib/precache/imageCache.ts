// Images kept as data URLs for offline pages. Each image is fetched at most once per page load
// and again only when its copy is older than the asked age.
import { createImageCacheDatabase } from '@/lib/db/files';
import type { LazyDatabase } from '@/lib/db/lazy';
import { bytesToBase64 } from '@/lib/base64';

export const maxImageBytes = 3_145_728;
export const defaultImageAgeMs = 604_800_000;
export const defaultImageWorkers = 4;

/** Origin and path, without query or fragment; the text before "?" when it is not a URL. */
export function normaliseImageUrl(url: string): string {
  try {
    const u = new URL(url);
    return `${u.origin}${u.pathname}`;
  } catch {
    return url.split('?')[0];
  }
}

export class ImageCache {
  readonly memory = new Map<string, string>();
  readonly revalidated = new Set<string>();

  constructor(
    private readonly file: LazyDatabase = createImageCacheDatabase(),
    private readonly fetcher: typeof fetch = (...a) => fetch(...a),
    private readonly now: () => number = Date.now,
  ) {}

  async get(url: string | null | undefined): Promise<string | null> {
    if (!url) return null;
    const key = normaliseImageUrl(url);
    const hit = this.memory.get(key);
    if (hit) return hit;
    try {
      const db = await this.file.open();
      const rows = await db.select<{ data_url: string }>('SELECT data_url FROM cached_images WHERE url = $1', [key]);
      if (!rows.length) return null;
      this.memory.set(key, rows[0].data_url);
      db.execute('UPDATE cached_images SET last_accessed = $1 WHERE url = $2', [this.now(), key]).catch(() => {});
      return rows[0].data_url;
    } catch {
      return null;
    }
  }

  async cache(url: string | null | undefined, maxAge = defaultImageAgeMs): Promise<boolean> {
    // Only web addresses are fetched: a server's thumbnail may hold any scheme.
    if (!url || !/^https?:\/\//i.test(url.trim())) return false;
    const key = normaliseImageUrl(url);
    if (this.revalidated.has(key)) return true;
    try {
      const db = await this.file.open();
      const rows = await db.select<{ timestamp: number }>('SELECT timestamp FROM cached_images WHERE url = $1', [key]);
      if (rows.length && this.now() - Number(rows[0].timestamp) < maxAge) {
        this.revalidated.add(key);
        db.execute('UPDATE cached_images SET last_accessed = $1 WHERE url = $2', [this.now(), key]).catch(() => {});
        return true;
      }
      const res = await this.fetcher(url);
      if (!res.ok) {
        console.warn('[Images] not stored, status', res.status, url);
        return false;
      }
      const bytes = new Uint8Array(await res.arrayBuffer());
      if (bytes.length === 0 || bytes.length > maxImageBytes) {
        console.warn('[Images] not stored, size', bytes.length, url);
        return false;
      }
      const type = (res.headers.get('content-type') ?? '').split(';')[0].trim() || 'image/jpeg';
      const dataUrl = `data:${type};base64,${bytesToBase64(bytes)}`;
      const now = this.now();
      await db.execute(
        'INSERT OR REPLACE INTO cached_images (url, data_url, mime_type, file_size, timestamp, last_accessed) VALUES ($1, $2, $3, $4, $5, $6)',
        [key, dataUrl, type, bytes.length, now, now],
      );
      this.memory.set(key, dataUrl);
      this.revalidated.add(key);
      return true;
    } catch (e) {
      console.warn('[Images] not stored:', url, e);
      return false;
    }
  }

  async cacheMany(urls: (string | null | undefined)[], workers = defaultImageWorkers): Promise<number> {
    const list = urls.filter((u): u is string => Boolean(u));
    let next = 0;
    let stored = 0;
    const worker = async () => {
      while (next < list.length) {
        if (await this.cache(list[next++])) stored++;
      }
    };
    await Promise.all(Array.from({ length: Math.min(Math.max(1, workers), list.length) }, worker));
    return stored;
  }
}

export const imageCache = new ImageCache();

/** What an image element shows: the remote address online, the stored copy offline. */
export function cachedImageSource(url: string, online: boolean, cache: ImageCache = imageCache): Promise<string | null> {
  if (online) {
    void cache.cache(url);
    return Promise.resolve(url);
  }
  return cache.get(url);
}
