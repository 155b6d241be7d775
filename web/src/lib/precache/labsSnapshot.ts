// The lab rows of the learner's courses, kept as one object so labs can be listed offline.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { apiBase } from '@/lib/config';
import { getAuthToken } from '@/lib/auth/token';
import { cacheManager as defaultManager, type CacheManager } from '@/lib/cache/cacheManager';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { builtInLabIds } from '@/features/labs/catalogue';
import { imageCache as defaultImages, type ImageCache } from './imageCache';

export const labsSnapshotKey = 'my-labs-snapshot://rows';
export const labIdsPerRequest = 100;

export interface LabsSnapshotDeps {
  client?: AxiosInstance;
  manager?: CacheManager;
  monitor?: ConnectivityMonitor;
  images?: ImageCache;
  api?: string;
}

export class LabsSnapshot {
  #chain: Promise<unknown> = Promise.resolve();
  private readonly client: AxiosInstance;
  private readonly manager: CacheManager;
  private readonly monitor: ConnectivityMonitor;
  private readonly images: ImageCache;
  private readonly api: string;

  constructor(d: LabsSnapshotDeps = {}) {
    this.client = d.client ?? httpClient;
    this.manager = d.manager ?? defaultManager;
    this.monitor = d.monitor ?? connectivity;
    this.images = d.images ?? defaultImages;
    this.api = d.api ?? apiBase;
  }

  private async read(): Promise<Record<string, any>> {
    const v = await this.manager.getCachedData<Record<string, any>>(labsSnapshotKey);
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  }

  /** Merges rows by id; merges run one after another. */
  merge(rows: any[]): Promise<void> {
    const thumbs = rows.map((r) => r?.thumbnail).filter((t) => typeof t === 'string' && /^https?:\/\//i.test(t));
    if (thumbs.length) void this.images.cacheMany(thumbs);
    const step = this.#chain.then(async () => {
      try {
        const snapshot = await this.read();
        for (const r of rows) if (r && r.id !== undefined && r.id !== null) snapshot[String(r.id)] = r;
        await this.manager.setCachedData(labsSnapshotKey, 'GET', snapshot, -1);
      } catch (e) {
        console.error('[Labs] snapshot not stored:', e);
      }
    });
    this.#chain = step;
    return step;
  }

  async labRows(ids: (number | string)[], signal?: AbortSignal): Promise<any[]> {
    if (!ids.length) return [];
    const fromSnapshot = async () => {
      const s = await this.read();
      return ids.map((id) => s[String(id)]).filter((r) => r !== undefined);
    };
    if (!this.monitor.isOnline()) return fromSnapshot();
    try {
      const token = getAuthToken();
      const res = await this.client.get(`${this.api}/labs`, {
        params: { lab_id: ids.join(','), limit: -1 },
        headers: token ? { Authorization: `Bearer ${token}` } : {},
        signal,
        __skipCacheCheck__: true,
        __noStore__: true,
      } as any);
      if (res.data?.status !== 'success') return [];
      const rows = Array.isArray(res.data?.data) ? res.data.data : [];
      await this.merge(rows);
      return rows;
    } catch (e: any) {
      if (signal?.aborted || e?.name === 'CanceledError' || e?.code === 'ERR_CANCELED') throw e;
      return fromSnapshot();
    }
  }

  async storeLabRows(ids: (number | string)[]): Promise<number> {
    // labs that ship with the interface have no server rows to keep
    const wanted = ids.filter((id) => !builtInLabIds.has(Number(id)));
    let stored = 0;
    for (let i = 0; i < wanted.length; i += labIdsPerRequest) {
      stored += (await this.labRows(wanted.slice(i, i + labIdsPerRequest))).length;
    }
    return stored;
  }
}

export const labsSnapshot = new LabsSnapshot();
