// Last good answers of queries kept in local storage, so pages open with data at once and
// offline. One entry per query key: "rq:" + the key's parts joined by ":", "_" for an absent part.
import { useQuery, type QueryKey, type UseQueryOptions, type UseQueryResult } from '@tanstack/react-query';
import { useMemo } from 'react';

export const snapshotMaxAgeMs = 604_800_000;

export interface Snapshot<T> {
  data: T;
  savedAt: number;
}

const absent = (p: unknown) => p === undefined || p === null || p === '';

export function snapshotKey(queryKey: QueryKey): string {
  return `rq:${queryKey.map((p) => (absent(p) ? '_' : typeof p === 'object' ? JSON.stringify(p) : String(p))).join(':')}`;
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored answer, or null; an entry past its age is deleted here, an unreadable one ignored. */
export function readSnapshot<T = unknown>(queryKey: QueryKey, now: number = Date.now()): Snapshot<T> | null {
  const store = storage();
  if (!store) return null;
  const key = snapshotKey(queryKey);
  let value: unknown;
  try {
    const text = store.getItem(key);
    if (text === null) return null;
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object' || !('data' in value)) return null;
  const savedAt = (value as { savedAt?: unknown }).savedAt;
  if (typeof savedAt !== 'number' || !Number.isFinite(savedAt)) return null;
  if (now - savedAt > snapshotMaxAgeMs) {
    try {
      store.removeItem(key);
    } catch {
      // gone or not, it is not used
    }
    return null;
  }
  return { data: (value as { data: T }).data, savedAt };
}

/** Keeps an answer; a full or refused storage only leaves the snapshot absent. */
export function writeSnapshot(queryKey: QueryKey, data: unknown, now: number = Date.now()): void {
  try {
    storage()?.setItem(snapshotKey(queryKey), JSON.stringify({ data, savedAt: now }));
  } catch {
    // a snapshot is a convenience, never a reason to fail the page
  }
}

export type SnapshotQueryOptions<T> = Omit<UseQueryOptions<T, unknown, T, QueryKey>, 'initialData' | 'initialDataUpdatedAt'> & {
  queryKey: QueryKey;
  queryFn: () => Promise<T>;
};

/** A query that starts from its snapshot (dated by savedAt) and writes one after each success. */
export function useSnapshotQuery<T>(options: SnapshotQueryOptions<T>): UseQueryResult<T, unknown> {
  const { queryKey, queryFn, onSuccess, ...rest } = options;
  const hash = snapshotKey(queryKey);
  // read once per key: the query client holds the data from then on
  const snap = useMemo(() => (rest.enabled === false ? null : readSnapshot<T>(queryKey)), [hash, rest.enabled]);
  return useQuery<T, unknown, T, QueryKey>({
    ...rest,
    queryKey,
    queryFn: async () => {
      const data = await queryFn();
      writeSnapshot(queryKey, data);
      return data;
    },
    onSuccess,
    ...(snap ? { initialData: snap.data as Exclude<T, undefined>, initialDataUpdatedAt: snap.savedAt } : {}),
  });
}
