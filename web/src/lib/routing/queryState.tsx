// Page state kept in the address's query, on the pages router. The adapter sits around the page
// in its layout; pages read and write one key each through `useQueryState`.
import { useRouter } from 'next/router';
import { createContext, useCallback, useContext, useEffect, useMemo, useReducer, useRef, type ReactNode } from 'react';

export type QueryHistory = 'replace' | 'push';

export interface QueryWriteOptions {
  /** "replace" (default) rewrites the current history entry, "push" adds one. */
  history?: QueryHistory;
  /** Shallow (default) changes the address without running the page's data fetching again. */
  shallow?: boolean;
  /** Scroll to the top after the change; off by default. */
  scroll?: boolean;
}

interface Adapter {
  /** The value the page should show now: the address, with writes the router has not taken yet. */
  read(key: string): string | null;
  /** The same, counting writes made since the last render. */
  latest(key: string): string | null;
  write(key: string, text: string | null, options: QueryWriteOptions): Promise<void>;
}

const AdapterContext = createContext<Adapter | null>(null);

function split(asPath: string) {
  const url = new URL(asPath, 'http://localhost');
  return { path: url.pathname, params: url.searchParams, hash: url.hash };
}

interface Pending {
  text: string | null;
  gen: number;
}

interface Batch {
  history: QueryHistory;
  shallow: boolean;
  scroll: boolean;
  entries: Map<string, number>;
  done: Promise<void>;
}

/** Address with every pending write applied. */
function withPending(asPath: string, pending: Map<string, Pending>): string {
  const { path, params, hash } = split(asPath);
  for (const [key, { text }] of pending) {
    if (text === null) params.delete(key);
    else params.set(key, text);
  }
  const search = params.toString();
  return `${path}${search ? `?${search}` : ''}${hash}`;
}

export function QueryStateAdapter({ children }: { children: ReactNode }) {
  const router = useRouter();
  const routerRef = useRef(router);
  routerRef.current = router;
  const pending = useRef(new Map<string, Pending>());
  const batch = useRef<Batch | null>(null);
  const gen = useRef(0);
  const [version, bump] = useReducer((n: number) => n + 1, 0);

  // While the router is on its way to another page, this page's address writes would cancel that
  // navigation; the page is being left, so they are dropped.
  const leaving = useRef(false);
  useEffect(() => {
    const events = router.events;
    if (!events) return;
    // "/x" and "/x/" are one page: the exported page's first address may lack the slash
    const pathOf = (url: string) => url.split(/[?#]/)[0].replace(/\/+$/, '') || '/';
    const start = (url: string) => {
      leaving.current = pathOf(url) !== pathOf(routerRef.current.asPath);
    };
    const end = () => {
      leaving.current = false;
    };
    events.on('routeChangeStart', start);
    events.on('routeChangeComplete', end);
    events.on('routeChangeError', end);
    return () => {
      events.off('routeChangeStart', start);
      events.off('routeChangeComplete', end);
      events.off('routeChangeError', end);
    };
  }, [router.events]);

  // An exported page opened with a query is not ready until the router has put that query in
  // place itself; a write before then would be undone by it, so writes wait for it.
  const readyWaiters = useRef<(() => void)[]>([]);
  useEffect(() => {
    if (!router.isReady) return;
    const waiting = readyWaiters.current;
    readyWaiters.current = [];
    waiting.forEach((go) => go());
  }, [router.isReady]);

  const flush = useCallback(async (b: Batch) => {
    if (!routerRef.current.isReady) await new Promise<void>((go) => readyWaiters.current.push(go));
    // later writes of this tick (or of the wait) joined the batch; the address is built once for all of them
    batch.current = null;
    const r = routerRef.current;
    const url = withPending(r.asPath, pending.current);
    try {
      if (!leaving.current) await (b.history === 'push' ? r.push : r.replace).call(r, url, undefined, { shallow: b.shallow, scroll: b.scroll });
    } catch (e) {
      console.error('[Query state] address not changed:', e);
    } finally {
      // the router has the address now (or refused it): it speaks for these keys again
      for (const [key, g] of b.entries) {
        if (pending.current.get(key)?.gen === g) pending.current.delete(key);
      }
      bump();
    }
  }, []);

  const write = useCallback(
    (key: string, text: string | null, o: QueryWriteOptions): Promise<void> => {
      const g = ++gen.current;
      pending.current.set(key, { text, gen: g });
      let b = batch.current;
      if (!b) {
        const fresh: Batch = { history: 'replace', shallow: true, scroll: false, entries: new Map(), done: Promise.resolve() };
        fresh.done = Promise.resolve().then(() => flush(fresh));
        batch.current = b = fresh;
      }
      if (o.history === 'push') b.history = 'push';
      if (o.shallow === false) b.shallow = false;
      if (o.scroll) b.scroll = true;
      b.entries.set(key, g);
      bump();
      return b.done;
    },
    [flush],
  );

  const latest = useCallback((key: string) => split(withPending(routerRef.current.asPath, pending.current)).params.get(key), []);

  // Until the router is ready the query is not known yet (as with router.query): the first
  // render then matches the exported HTML.
  const asPath = router.isReady ? router.asPath : router.asPath.replace(/\?[^#]*/, '');
  const adapter = useMemo<Adapter>(() => {
    const params = split(withPending(asPath, pending.current)).params;
    return { read: (key) => params.get(key), latest, write };
    // `version` marks a change of the pending writes
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [asPath, version, latest, write]);

  return <AdapterContext.Provider value={adapter}>{children}</AdapterContext.Provider>;
}

export interface QueryStateOptions<T> extends QueryWriteOptions {
  /** Shown while the key is absent or does not parse. */
  defaultValue?: T;
  /** Text of the address → value; null when it does not parse. */
  parse?: (text: string) => T | null;
  serialize?: (value: T) => string;
}

export type SetQueryState<T> = (next: T | null | ((current: T | null) => T | null)) => Promise<void>;

/** One query key as page state: [value, set]. Setting null removes the key from the address. */
export function useQueryState<T = string>(key: string, options: QueryStateOptions<T> & { defaultValue: T }): [T, SetQueryState<T>];
export function useQueryState<T = string>(key: string, options?: QueryStateOptions<T>): [T | null, SetQueryState<T>];
export function useQueryState<T = string>(key: string, options: QueryStateOptions<T> = {}): [T | null, SetQueryState<T>] {
  const adapter = useContext(AdapterContext);
  if (!adapter) throw new Error('useQueryState needs the QueryStateAdapter around the page');
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const adapterRef = useRef(adapter);
  adapterRef.current = adapter;

  const decode = (text: string | null, o: QueryStateOptions<T>): T | null => {
    if (text === null) return o.defaultValue ?? null;
    const v = o.parse ? o.parse(text) : (text as unknown as T);
    return v ?? o.defaultValue ?? null;
  };

  const value = decode(adapter.read(key), options);

  const set = useCallback<SetQueryState<T>>(
    (next) => {
      const o = optionsRef.current;
      const resolved = typeof next === 'function' ? (next as (c: T | null) => T | null)(decode(adapterRef.current.latest(key), o)) : next;
      const text = resolved === null || resolved === undefined ? null : o.serialize ? o.serialize(resolved) : String(resolved);
      return adapterRef.current.write(key, text, { history: o.history, shallow: o.shallow, scroll: o.scroll });
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [key],
  );

  return [value, set];
}

