// Staff dashboard figures kept for offline use. Keys turn date ranges into a window of days,
// so a key does not change from one day to the next.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { apiBase } from '@/lib/config';
import { getAuthToken } from '@/lib/auth/token';
import { cacheManager as defaultManager, type CacheManager } from '@/lib/cache/cacheManager';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';

export const snapshotPrefix = 'panel-dashboard-snapshot://';

export class NoDashboardSnapshotError extends Error {
  constructor(readonly key: string) {
    super('No offline copy of this dashboard data');
    this.name = 'NoDashboardSnapshotError';
  }
}

type Params = Record<string, unknown>;
const present = (v: unknown) => v !== undefined && v !== null && v !== '';

function days(from: unknown, to: unknown): number {
  const a = Date.parse(String(from));
  const b = Date.parse(String(to));
  if (!Number.isFinite(a) || !Number.isFinite(b)) return 0;
  return Math.max(0, Math.round((b - a) / 86_400_000));
}

export function snapshotKey(name: string, params: Params = {}): string {
  const p: Params = {};
  for (const [k, v] of Object.entries(params)) if (present(v)) p[k] = v;
  if ('from' in p && 'to' in p) p.window = `${days(p.from, p.to)}d`;
  delete p.from;
  delete p.to;
  const query = Object.keys(p)
    .sort()
    .map((k) => `${encodeURIComponent(k)}=${encodeURIComponent(String(p[k]))}`)
    .join('&');
  return `${snapshotPrefix}${name}${query ? `?${query}` : ''}`;
}

export const campusKey = (name: 'campus/schoollist' | 'campus/analytics', params: Params = {}) => snapshotKey(name, params);
export const insightKey = (insight: string, params: Params = {}) => snapshotKey(`posthog/${insight}`, params);

/** The insights warmed up, with how many days back `from` lies and their role filter. */
export const insights: { name: string; days: number; role: number | null }[] = [
  { name: 'dau', days: 0, role: 3 },
  { name: 'mau', days: 365, role: 3 },
  { name: 'heatmap', days: 182, role: 3 },
  { name: 'funnel', days: 90, role: null },
  { name: 'module_usage', days: 30, role: null },
  { name: 'hourly_activity', days: 30, role: 3 },
];

const utcDate = (d: Date) => d.toISOString().slice(0, 10);
const localDate = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

/** The analytics proxy's path for an insight, relative to the API base; empty parameters are left out. */
export function insightPath(insight: string, params: Params = {}): string {
  const query = Object.entries(params)
    .filter(([, v]) => present(v))
    .map(([k, v]) => `${k}=${encodeURIComponent(String(v))}`)
    .join('&');
  return `/admin/posthog/${insight}${query ? `?${query}` : ''}`;
}

/** `from` and `to` of an insight window of `daysBack` days ending today (`from` is today for 0). */
export function insightWindow(daysBack: number, now: number = Date.now()): { from: string; to: string } {
  const today = new Date(now);
  const back = new Date(now);
  back.setDate(back.getDate() - daysBack);
  return { from: daysBack === 0 ? utcDate(today) : localDate(back), to: utcDate(today) };
}

export interface DashboardSnapshotDeps {
  client?: AxiosInstance;
  manager?: CacheManager;
  monitor?: ConnectivityMonitor;
  api?: string;
  now?: () => number;
}

export class DashboardSnapshot {
  private readonly client: AxiosInstance;
  private readonly manager: CacheManager;
  private readonly monitor: ConnectivityMonitor;
  private readonly api: string;
  private readonly now: () => number;

  constructor(d: DashboardSnapshotDeps = {}) {
    this.client = d.client ?? httpClient;
    this.manager = d.manager ?? defaultManager;
    this.monitor = d.monitor ?? connectivity;
    this.api = d.api ?? apiBase;
    this.now = d.now ?? Date.now;
  }

  store(key: string, data: unknown): Promise<void> {
    return this.manager.setCachedData(key, 'GET', data, -1);
  }

  read<T = unknown>(key: string): Promise<T | null> {
    return this.manager.getCachedData<T>(key);
  }

  async storedAt(key: string): Promise<number | null> {
    return (await this.manager.getCacheEntry(key))?.timestamp ?? null;
  }

  async fetchOrSnapshot<T>(key: string | null, fetcher: () => Promise<T>): Promise<T> {
    if (!this.monitor.isOnline()) {
      const data = key ? await this.read<T>(key) : null;
      if (data === null || data === undefined) throw new NoDashboardSnapshotError(key ?? '');
      return data;
    }
    const data = await fetcher();
    if (key) await this.store(key, data).catch((e) => console.warn('[Dashboard] snapshot not stored:', e));
    return data;
  }

  async warmUp({ roleId, schoolId }: { roleId: number; schoolId: number }): Promise<void> {
    const r = Number(roleId);
    if (r === 3 || r === 5 || r === 10 || !this.monitor.isOnline()) return;
    const token = getAuthToken();
    const headers = token ? { Authorization: `Bearer ${token}` } : {};
    const get = (path: string) => this.client.get(`${this.api}${path}`, { headers }).then((res) => res.data);
    const keep = async (key: string, load: () => Promise<unknown>) => {
      try {
        await this.store(key, await load());
      } catch {
        // warm-up only
      }
    };
    await keep(campusKey('campus/schoollist'), () => get('/school?limit=-1'));
    const school = Number(schoolId);
    if (school > 0) await keep(campusKey('campus/analytics', { school_id: school }), () => get(`/admin/dashboard/analytics?id=${school}`));
    for (const i of insights) {
      const params: Params = insightWindow(i.days, this.now());
      if (i.role !== null) params.role_id = i.role;
      if (school > 0) params.school_id = school;
      await keep(insightKey(i.name, params), async () => (await get(insightPath(i.name, params)))?.data);
    }
  }
}

export const dashboardSnapshot = new DashboardSnapshot();
