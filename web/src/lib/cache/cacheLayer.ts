// The interceptors that make both HTTP clients offline-aware: answers from the cache, background
// refreshes, storing, invalidation after writes, and queueing writes made offline.
import { isAxiosError, type AxiosError, type AxiosInstance, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { apiBase, sapiBase } from '../config';
import { cacheManager as defaultManager, type CacheManager } from './cacheManager';
import { connectivity, type ConnectivityMonitor } from './connectivity';
import { cacheUrl, inCacheScope, isSecondary, rewriteToSecondary } from './key';
import { currentOwner, type Owner } from './owner';
import { persistedUser } from '@/lib/auth/currentUser';
import { throttledNotice } from './notices';
import { policyFor } from './policy';
import { isFresh, type CacheEntry } from './sqliteCache';
import { QueueFull, requestQueue as defaultQueue, type RequestQueue } from './requestQueue';
import { queryReads, type QueryReads } from './queryReads';

export const getTimeoutMs = 30_000;

/** Shown when a write cannot be sent or queued offline. */
export const offlineActionText = 'You are offline. This action requires internet connection.';

interface Flags {
  __skipCacheCheck__?: boolean;
  __noStore__?: boolean;
  __duzivevSync__?: boolean;
  __localHandled__?: boolean;
  __isBackgroundRefresh__?: boolean;
  /** Whom the request was made for; its answer is stored under that user. */
  __cacheOwner__?: Owner;
  __cacheKey__?: string;
  /** The manager's invalidation count when the read was sent. */
  __generation__?: number;
}
type Config = InternalAxiosRequestConfig & Flags;

export interface CachedMarker {
  __CACHED_RESPONSE__: true;
  data: unknown;
  config: Config;
  fromCache: true;
  isStale?: true;
  isDuzivev?: true;
}

export interface QueuedMarker {
  __QUEUED_REQUEST__: true;
  message: string;
  config: Config;
}

export interface CacheLayerOptions {
  manager?: CacheManager;
  monitor?: ConnectivityMonitor;
  queue?: RequestQueue;
  owner?: () => Owner;
  api?: string;
  sapi?: string;
  /** Hears every GET answer, for the queries that show it. */
  reads?: Pick<QueryReads, 'answered'>;
}

export interface CacheLayerHandle {
  remove(): void;
}

const installed = new WeakMap<AxiosInstance, CacheLayerHandle>();

function header(config: Config, name: string): unknown {
  const h: any = config.headers;
  if (!h) return undefined;
  if (typeof h.get === 'function') return h.get(name) ?? undefined;
  const key = Object.keys(h).find((k) => k.toLowerCase() === name.toLowerCase());
  return key ? h[key] : undefined;
}

function removeHeader(config: Config, name: string) {
  const h: any = config.headers;
  if (!h) return;
  if (typeof h.delete === 'function') h.delete(name);
  for (const k of Object.keys(h)) if (k.toLowerCase() === name.toLowerCase()) delete h[k];
}

function plainHeaders(config: Config): Record<string, unknown> {
  const h: any = config.headers;
  if (!h) return {};
  return typeof h.toJSON === 'function' ? h.toJSON() : { ...h };
}

function fullUrl(config: Config): string {
  return cacheUrl(config.url ?? '', null, config.baseURL);
}

function bodyObject(data: unknown): Record<string, unknown> | null {
  if (data && typeof data === 'object' && !(data instanceof FormData)) return data as Record<string, unknown>;
  if (typeof data === 'string') {
    try {
      const v = JSON.parse(data);
      return v && typeof v === 'object' ? v : null;
    } catch {
      return null;
    }
  }
  return null;
}

/** The persisted user record first, then the token's claims. */
function offlineUserId(owner: () => Owner): number {
  const id = Number(persistedUser()?.user_id);
  return Number.isFinite(id) && id > 0 ? id : owner().userId;
}

const isMarker = (e: unknown): e is CachedMarker => Boolean(e && typeof e === 'object' && (e as any).__CACHED_RESPONSE__);

function cachedAnswer(config: Config, entry: CacheEntry, extra: { isStale?: true; isDuzivev?: true } = {}): CachedMarker {
  return { __CACHED_RESPONSE__: true, data: entry.data, config, fromCache: true, ...extra };
}

function asResponse(config: Config, data: unknown, statusText: string): AxiosResponse {
  return { data, status: 200, statusText, headers: {}, config } as AxiosResponse;
}

/** Installs the cache layer on `client` once; a second install returns the first handle. */
export function installCacheLayer(client: AxiosInstance, options: CacheLayerOptions = {}): CacheLayerHandle {
  const existing = installed.get(client);
  if (existing) return existing;
  const manager = options.manager ?? defaultManager;
  const monitor = options.monitor ?? connectivity;
  const queue = options.queue ?? defaultQueue;
  const owner = options.owner ?? currentOwner;
  const api = options.api ?? apiBase;
  const sapi = options.sapi ?? sapiBase;
  const reads = options.reads ?? queryReads;
  const running = new Set<string>();

  const cacheable = (url: string) => inCacheScope(url, api, api.replace(/\/api\/v1$/, '')) && policyFor(url).category !== 'NO_CACHE';

  const refresh = (config: Config, key: string) => {
    if (running.has(key)) return;
    running.add(key);
    const again: any = { ...config, __isBackgroundRefresh__: true, __skipCacheCheck__: true };
    client
      .request(again)
      .catch(() => {})
      .finally(() => running.delete(key));
  };

  const onRequest = async (config: Config): Promise<Config> => {
    const sync = config.__duzivevSync__ === true || String(header(config, 'X-Duzivev-Sync')) === 'true';
    removeHeader(config, 'X-Duzivev-Sync');
    removeHeader(config, 'X-Original-Timestamp');

    const moved = rewriteToSecondary(fullUrl(config), api, sapi);
    if (moved !== fullUrl(config)) {
      config.url = moved;
      config.baseURL = undefined;
    }
    const url = fullUrl(config);
    const method = (config.method ?? 'get').toUpperCase();
    const online = monitor.isOnline();
    config.__cacheOwner__ = owner();

    if (method !== 'GET') {
      if (sync || online) return config;
      if (isSecondary(url, sapi)) throw new Error('You are offline. Connect to the internet and try again.');
      const userId = offlineUserId(owner);
      const body = bodyObject(config.data);
      const credentials = url.split('?')[0].includes('/auth/') || (body !== null && 'password' in body);
      if (userId > 0 && !credentials) {
        try {
          await queue.enqueue({
            user_id: userId,
            url: cacheUrl(url, config.params),
            method,
            headers: plainHeaders(config),
            body: config.data,
          });
          const marker: QueuedMarker = { __QUEUED_REQUEST__: true, message: 'Request queued for offline sync', config };
          throw marker;
        } catch (e) {
          if ((e as any)?.__QUEUED_REQUEST__) throw e;
          console.error(e instanceof QueueFull ? '[Cache] offline queue full' : '[Cache] offline write could not be queued:', e);
        }
      }
      throttledNotice('error', offlineActionText);
      throw new Error('Duzivev - request queued');
    }

    if (!config.timeout) config.timeout = getTimeoutMs;
    config.__generation__ = manager.generation;
    if (header(config, 'X-No-Cache') !== undefined) {
      removeHeader(config, 'X-No-Cache');
      return config;
    }
    if (config.__skipCacheCheck__ || config.__noStore__) return config;
    if (!cacheable(url)) return config;
    if (online && policyFor(url).networkFirst) return config;

    const key = cacheUrl(url, config.params);
    config.__cacheKey__ = key;
    let entry: CacheEntry | null = null;
    try {
      entry = await manager.cache.get(key, 'GET', config.__cacheOwner__);
    } catch (e) {
      console.error('[Cache] lookup failed:', e);
      return config;
    }
    if (entry && entry.data !== undefined && entry.data !== null) {
      if (!online) throw cachedAnswer(config, entry, { isDuzivev: true });
      if (isFresh(entry)) {
        manager.debouncedRefresh(key, () => refresh(config, key));
        throw cachedAnswer(config, entry);
      }
      setTimeout(() => refresh(config, key), 0);
      throw cachedAnswer(config, entry, { isStale: true });
    }
    if (!online) {
      throttledNotice('info', '🌐 This request requires internet connection');
      throw new Error('Duzivev and no cache available');
    }
    return config;
  };

  const onResponse = async (response: AxiosResponse): Promise<AxiosResponse> => {
    const config = response.config as Config;
    const method = (config.method ?? 'get').toUpperCase();
    if (method !== 'GET') {
      if (['POST', 'PUT', 'DELETE', 'PATCH'].includes(method)) await manager.invalidateRelatedCaches(fullUrl(config), method);
      return response;
    }
    const url = fullUrl(config);
    const key = config.__cacheKey__ ?? cacheUrl(url, config.params);
    reads.answered(key);
    if (config.__noStore__ || !cacheable(url)) return response;
    // sent before a write that changed it: the server's answer since then is another
    if (manager.endedSince(key, config.__generation__ ?? manager.generation)) return response;
    try {
      const who = config.__cacheOwner__ ?? owner();
      const changed = await manager.cache.hasDataChanged(key, response.data, 'GET', who);
      await manager.cache.set(key, 'GET', response.data, undefined, who);
      if (changed && config.__isBackgroundRefresh__) {
        const timestamp = Date.now();
        manager.emit('updated', { url: key, data: response.data, timestamp });
        manager.emit('cache:updated', { endpoint: key, fromBackground: true, data: response.data, timestamp });
      }
    } catch (e) {
      console.error('[Cache] response not stored:', e);
    }
    return response;
  };

  const onError = async (error: unknown): Promise<unknown> => {
    if (isMarker(error)) {
      reads.answered(error.config.__cacheKey__ ?? cacheUrl(fullUrl(error.config), error.config.params));
      return asResponse(error.config, error.data, error.isStale ? 'OK (Cached - Stale)' : 'OK (Cached)');
    }
    // the request step's own refusals (queued, offline) are final
    if (!isAxiosError(error)) throw error;
    const e = error as AxiosError & { config?: Config };
    const config = e?.config as Config | undefined;
    if (!config || e.response) throw error;
    const method = (config.method ?? 'get').toUpperCase();
    const url = fullUrl(config);
    const cached = async () => {
      if (method !== 'GET' || config.__noStore__) return null;
      try {
        const key = config.__cacheKey__ ?? cacheUrl(url, config.params);
        const entry = await manager.cache.get(key, 'GET', config.__cacheOwner__);
        if (!entry || entry.data === undefined || entry.data === null) return null;
        reads.answered(key);
        return entry;
      } catch {
        return null;
      }
    };
    if (monitor.isOnline()) {
      const entry = await cached();
      if (entry) return asResponse(config, entry.data, 'OK (Cached - Network Error)');
      throw error;
    }
    if (config.__noStore__) throw error;
    if (method === 'GET') {
      const entry = await cached();
      if (entry) return asResponse(config, entry.data, 'OK (Cached - Duzivev)');
      throttledNotice('info', '🌐 This request requires internet connection');
    } else {
      throttledNotice('error', '🌐 This action requires internet connection');
    }
    throw error;
  };

  const req = client.interceptors.request.use(onRequest as any);
  const res = client.interceptors.response.use(onResponse, onError);
  const handle = {
    remove() {
      client.interceptors.request.eject(req);
      client.interceptors.response.eject(res);
      installed.delete(client);
    },
  };
  installed.set(client, handle);
  return handle;
}
