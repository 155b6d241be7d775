// The lab access key: sent as `key` on lab addresses that lead to the IDE. It is never logged.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { labFallbackKey } from '@/lib/config';

export const accessKeyMaxAgeMs = 10 * 60_000;

export interface AccessKeyDeps {
  client?: AxiosInstance;
  monitor?: Pick<ConnectivityMonitor, 'isOnline'>;
  url?: string;
  fallback?: string;
  now?: () => number;
}

function keyOf(body: unknown): string | null {
  const b = body as { key?: unknown; data?: { key?: unknown } } | null;
  const k = b?.key ?? b?.data?.key;
  return (typeof k === 'string' && k !== '') || typeof k === 'number' ? String(k) : null;
}

export class LabAccessKey {
  #kept: { key: string; at: number } | null = null;
  #pending: Promise<string | null> | null = null;
  private readonly d: Required<AccessKeyDeps>;

  constructor(d: AccessKeyDeps = {}) {
    this.d = {
      client: d.client ?? authorisedHttpClient,
      monitor: d.monitor ?? connectivity,
      url: d.url ?? apiUrl('GET /compiler/prewarm'),
      fallback: d.fallback ?? labFallbackKey,
      now: d.now ?? Date.now,
    };
  }

  /** The server's key (kept 10 minutes), else the fallback; offline always the fallback. */
  async get(): Promise<string> {
    if (!this.d.monitor.isOnline()) return this.d.fallback;
    const kept = this.#kept;
    if (kept && this.d.now() - kept.at < accessKeyMaxAgeMs) return kept.key;
    this.#pending ??= this.#ask().finally(() => {
      this.#pending = null;
    });
    return (await this.#pending) ?? this.d.fallback;
  }

  async #ask(): Promise<string | null> {
    let key: string | null = null;
    try {
      // kept out of the response cache: the key lives only in this object
      const res = await this.d.client.get(this.d.url, { __skipCacheCheck__: true, __noStore__: true } as object);
      key = res.status === 200 ? keyOf(res.data) : null;
    } catch {
      key = null;
    }
    // only a key is kept; without one the next address asks again
    if (key !== null) this.#kept = { key, at: this.d.now() };
    return key;
  }
}

export const labAccessKey = new LabAccessKey();
