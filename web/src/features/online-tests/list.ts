// The test list: asked of the native side, which answers from the server or from its own cache
// file, and read back from that file by the pages that work offline.
import { fetchTestV2 } from '@/lib/native/commands';
import { invoke } from '@/lib/native/bridge';
import { flattenList, type TestRow } from './testData';

export const testsListKey = (userId: string | number) => `${userId}-tests-list-v2`;

export interface ListAnswer {
  status: 'success' | 'failed';
  message: string | null;
  rows: TestRow[];
}

/** `fetch_test_v2` for this user; a rejected call reads as a failed answer with no rows. */
export async function fetchTests(a: { token: string; userId: string | number; site: string }): Promise<ListAnswer> {
  try {
    const r = await fetchTestV2({ token: a.token, userId: String(a.userId), serverUrl: a.site });
    return {
      status: r?.status === 'success' ? 'success' : 'failed',
      message: typeof r?.message === 'string' ? r.message : null,
      rows: flattenList(r?.data),
    };
  } catch (e) {
    return { status: 'failed', message: typeof e === 'string' ? e : String((e as Error)?.message ?? e), rows: [] };
  }
}

export type CachedList = { state: 'missing' } | { state: 'failed' } | { state: 'ok'; rows: TestRow[] };

/** The list as the native side last stored it ({data, timestamp}); a file that cannot be read or parsed is "failed". */
export async function readCachedTests(userId: string | number): Promise<CachedList> {
  let textValue: string | null;
  try {
    textValue = await invoke<string | null>('load_cache_from_file', { key: testsListKey(userId) });
  } catch {
    return { state: 'failed' };
  }
  if (textValue === null || textValue === undefined) return { state: 'missing' };
  try {
    const stored: unknown = JSON.parse(textValue);
    const data = stored && typeof stored === 'object' ? (stored as { data?: unknown }).data : undefined;
    if (data === null || data === undefined) return { state: 'missing' };
    return { state: 'ok', rows: flattenList(data) };
  } catch {
    return { state: 'failed' };
  }
}
