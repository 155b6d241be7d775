// Server-paged staff lists: the page, size, search and institute filter, the request they make,
// and the "Showing" line.
import { useCallback, useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { errorText } from '@/lib/api/errorText';

export const pageSizes = [10, 20, 30, 50] as const;
export const noMatchText = 'No results match your search query';
const searchDelayMs = 300;

/** "Showing {a} to {b} of {n} entries" (or another noun) for a 1-based page. */
export function showingText(page: number, size: number, total: number, noun = 'entries'): string {
  if (total <= 0) return `Showing 0 to 0 of 0 ${noun}`;
  const first = Math.min((page - 1) * size + 1, total);
  const last = Math.min(page * size, total);
  return `Showing ${first} to ${last} of ${total} ${noun}`;
}

export interface ListQuery {
  page: number;
  limit: number;
  /** Present only when something is typed. */
  search?: string;
  /** The institute filter, when one is chosen. */
  school?: string;
}

export interface ListPage<T> {
  rows: T[];
  total: number;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** Rows and total of a list reply: rows in `data` (or `data.data`), the total in one of the usual keys. */
export function listPage<T>(body: unknown, totalKeys: readonly string[] = []): ListPage<T> {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : outer;
  const rows = Array.isArray(outer.data) ? outer.data : Array.isArray(inner.data) ? inner.data : [];
  for (const holder of [outer, inner]) {
    for (const k of [...totalKeys, 'total', 'count', 'total_count']) {
      const n = Number(holder[k]);
      if (holder[k] !== undefined && Number.isFinite(n)) return { rows: rows as T[], total: n };
    }
  }
  return { rows: rows as T[], total: rows.length };
}

export interface ServerListOptions<T, P extends ListPage<T> = ListPage<T>> {
  /** Identifies the list in the query cache; the list query is appended. */
  key: readonly unknown[];
  fetch: (query: ListQuery) => Promise<P>;
  initialSize?: (typeof pageSizes)[number];
  /** False while the list cannot be asked for yet (its address lacks an id). */
  enabled?: boolean;
}

export interface ServerList<T, P extends ListPage<T> = ListPage<T>> {
  rows: T[] | undefined;
  /** The whole reply of the shown page, for lists whose reply carries more than rows (cards, sums). */
  data: P | undefined;
  total: number;
  page: number;
  size: number;
  search: string;
  school: string | null;
  loading: boolean;
  /** The failure wording of a load that failed, else null. */
  error: string | null;
  setPage(page: number): void;
  setSize(size: number): void;
  setSearch(text: string): void;
  setSchool(id: string | null): void;
  /** Loads the current page again (after "Retry" or a change). */
  reload(): void;
}

/** State and request of one server-paged list. */
export function useServerList<T, P extends ListPage<T> = ListPage<T>>({ key, fetch, initialSize = 10, enabled = true }: ServerListOptions<T, P>): ServerList<T, P> {
  const [page, setPage] = useState(1);
  const [size, setSizeState] = useState<number>(initialSize);
  const [search, setSearchText] = useState('');
  const [sent, setSent] = useState('');
  const [school, setSchoolState] = useState<string | null>(null);

  useEffect(() => {
    const t = setTimeout(() => setSent(search.trim()), searchDelayMs);
    return () => clearTimeout(t);
  }, [search]);

  const query: ListQuery = { page, limit: size, ...(sent ? { search: sent } : {}), ...(school ? { school } : {}) };
  const q = useQuery({
    queryKey: [...key, query],
    queryFn: () => fetch(query),
    enabled,
    keepPreviousData: true,
    retry: false,
    refetchOnWindowFocus: false,
  });
  const refetch = q.refetch;
  return {
    rows: q.data?.rows,
    data: q.data,
    total: q.data?.total ?? 0,
    page,
    size,
    search,
    school,
    loading: q.isLoading,
    error: q.isError ? errorText(q.error) : null,
    setPage,
    setSize: (n) => {
      setSizeState(n);
      setPage(1);
    },
    setSearch: (text) => {
      setSearchText(text);
      setPage(1);
    },
    setSchool: (id) => {
      setSchoolState(id);
      setPage(1);
    },
    reload: useCallback(() => void refetch(), [refetch]),
  };
}
