// Back online: ask the server again for the signed-in user's stale answers. The responses pass
// the cache layer of `client`, which stores them.
import type { AxiosInstance } from 'axios';
import { apiBase, siteOrigin } from '../config';
import { inCacheScope } from './key';
import type { SqliteCache } from './sqliteCache';

const refreshBatch = 6;

export async function refreshStaleEntries(client: AxiosInstance, cache: SqliteCache, api = apiBase, site = siteOrigin): Promise<number> {
  const entries = await cache.staleEntries();
  // pseudo-addresses of the stores' own snapshots are not server addresses
  const due = entries.filter((e) => /^https?:\/\//i.test(e.url) && inCacheScope(e.url, api, site));
  // a few at a time, so a long list does not flood the connection the moment it returns
  for (let i = 0; i < due.length; i += refreshBatch) {
    await Promise.all(
      due
        .slice(i, i + refreshBatch)
        .map((e) => client.get(e.url, { __isBackgroundRefresh__: true, __skipCacheCheck__: true } as Parameters<AxiosInstance['get']>[1]).catch(() => {})),
    );
  }
  return due.length;
}
