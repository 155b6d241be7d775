// Ties the pages' queries to the server addresses their last fetch read, so that a write that
// ends a cached answer, or a background refresh that brings a new one, reaches every query
// showing it. A query "read" every address answered while its fetch ran: with fetches side by
// side that is more than it read, which costs a refetch, never a stale screen.
import type { Query, QueryClient } from '@tanstack/react-query';
import type { CacheManager } from './cacheManager';
import { matches, type UrlPattern } from './sqliteCache';

export class QueryReads {
  /** Queries fetching now → the addresses answered since their fetch began. */
  #fetching = new Map<Query, Set<string>>();
  /** Each query's addresses of its last finished fetch. */
  #read = new Map<Query, Set<string>>();

  /** Called by the cache layer for every GET it answers, from the server or from its store. */
  answered(url: string): void {
    for (const urls of this.#fetching.values()) urls.add(url);
  }

  began(query: Query): void {
    this.#fetching.set(query, new Set());
  }

  ended(query: Query): void {
    const urls = this.#fetching.get(query);
    if (!urls) return;
    this.#fetching.delete(query);
    // a fetch that read nothing through the clients (a native call) keeps what it had
    if (urls.size) this.#read.set(query, urls);
  }

  removed(query: Query): void {
    this.#fetching.delete(query);
    this.#read.delete(query);
  }

  /** Queries whose last fetch, or the one running, read an address the pattern covers. */
  readers(pattern: UrlPattern): Query[] {
    const out = new Set<Query>();
    for (const map of [this.#read, this.#fetching]) for (const [q, urls] of map) for (const u of urls) if (matches(u, pattern)) out.add(q);
    return [...out];
  }
}

export const queryReads = new QueryReads();

/**
 * Follows `client`'s queries and the manager's events: an invalidated pattern marks the queries
 * that read it stale and refetches those on screen; a changed background answer does the same
 * for the queries that read exactly that address. Returns the removal.
 */
export function bindQueries(client: QueryClient, manager: CacheManager, reads: QueryReads = queryReads): () => void {
  const offCache = client.getQueryCache().subscribe((event) => {
    if (event.type === 'removed') return reads.removed(event.query);
    if (event.type !== 'updated') return;
    const t = event.action.type;
    if (t === 'fetch') reads.began(event.query);
    else if (t === 'success' || t === 'error') reads.ended(event.query);
  });
  const refetch = (queries: Query[]) => {
    for (const q of queries) void client.invalidateQueries({ queryKey: q.queryKey, exact: true }).catch(() => {});
  };
  const offInvalidated = manager.on('invalidated', (p: { pattern?: UrlPattern }) => {
    if (p?.pattern !== undefined) refetch(reads.readers(p.pattern));
  });
  const offUpdated = manager.on('updated', (p: { url?: string }) => {
    if (typeof p?.url === 'string') refetch(reads.readers(new RegExp(`^${p.url.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`)));
  });
  return () => {
    offCache();
    offInvalidated();
    offUpdated();
  };
}
