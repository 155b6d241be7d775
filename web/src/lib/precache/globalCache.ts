// The first-run download of "/setup": class, subject and lesson answers kept whole, keyed by
// their path under the API base.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { apiBase } from '@/lib/config';
import { createGlobalCacheDatabase } from '@/lib/db/files';
import type { LazyDatabase } from '@/lib/db/lazy';

export interface PrecacheProgress {
  current: number;
  total: number;
  currentEndpoint: string;
  status: 'downloading' | 'complete' | 'error';
  error?: string;
}

export class GlobalCache {
  constructor(
    private readonly file: LazyDatabase = createGlobalCacheDatabase(),
    private readonly now: () => number = Date.now,
  ) {}

  async set(endpoint: string, data: unknown): Promise<void> {
    const db = await this.file.open();
    const now = this.now();
    await db.execute(
      'INSERT OR REPLACE INTO global_cache (endpoint, response_data, timestamp, last_checked) VALUES ($1, $2, $3, $4)',
      [endpoint, JSON.stringify(data ?? null), now, now],
    );
  }

  async get<T = unknown>(endpoint: string): Promise<T | null> {
    const db = await this.file.open();
    const rows = await db.select<{ response_data: string }>('SELECT response_data FROM global_cache WHERE endpoint = $1', [endpoint]);
    if (!rows.length) return null;
    await db.execute('UPDATE global_cache SET last_checked = $1 WHERE endpoint = $2', [this.now(), endpoint]);
    return JSON.parse(rows[0].response_data) as T;
  }

  async isInstalled(): Promise<boolean> {
    const db = await this.file.open();
    const rows = await db.select<{ value: string }>('SELECT value FROM global_cache_metadata WHERE key = $1', ['installed']);
    return rows[0]?.value === '1';
  }

  async markInstalled(): Promise<void> {
    const db = await this.file.open();
    await db.execute('INSERT OR REPLACE INTO global_cache_metadata (key, value) VALUES ($1, $2), ($3, $4)', [
      'installed',
      '1',
      'last_update',
      String(this.now()),
    ]);
  }
}

export const globalCache = new GlobalCache();

const listOf = (answer: any): any[] => (Array.isArray(answer?.data) ? answer.data : Array.isArray(answer) ? answer : []);
const idOf = (x: any) => (x && typeof x === 'object' ? (x.id ?? x.class_id ?? x.subject_id ?? x.sub_category_id) : x);

/** Runs the pre-cache; resolves when complete, rejects when the class list or the final mark fails. */
export async function runPrecache(
  onProgress: (p: PrecacheProgress) => void,
  cache: GlobalCache = globalCache,
  client: AxiosInstance = httpClient,
  api: string = apiBase,
): Promise<void> {
  let done = 0;
  const get = async (endpoint: string) => (await client.get(`${api}${endpoint}`)).data;
  try {
    onProgress({ current: 0, total: 1, currentEndpoint: '/student_dash/classes', status: 'downloading' });
    const answer = await get('/student_dash/classes');
    await cache.set('/student_dash/classes', answer);
    const classes = listOf(answer);
    done = 1;

    const subjects: { classId: unknown; subject: any }[] = [];
    for (const c of classes) {
      const endpoint = `/student_dash/courses/subject-explore?class=${encodeURIComponent(String(idOf(c)))}`;
      onProgress({ current: done, total: classes.length + 1, currentEndpoint: endpoint, status: 'downloading' });
      try {
        const a = await get(endpoint);
        await cache.set(endpoint, a);
        for (const s of listOf(a)) subjects.push({ classId: idOf(c), subject: s });
        done++;
      } catch (e) {
        console.warn('[Setup] skipped', endpoint, e);
      }
    }

    const total = classes.length + 1 + subjects.length;
    for (const { classId, subject } of subjects) {
      const endpoint = `/student_dash/courses/course?class=${encodeURIComponent(String(classId))}&subject=${encodeURIComponent(String(idOf(subject)))}`;
      onProgress({ current: done, total, currentEndpoint: endpoint, status: 'downloading' });
      try {
        const a = await get(endpoint);
        await cache.set(endpoint, a);
        const sections = a?.data?.sections ?? a?.data?.section;
        for (const s of Array.isArray(sections) ? sections : []) {
          if (s?.id === undefined || s?.id === null) continue;
          const lesson = `/course/lesson/${encodeURIComponent(String(s.id))}`;
          try {
            await cache.set(lesson, await get(lesson));
          } catch (e) {
            console.warn('[Setup] lesson skipped', lesson, e);
          }
        }
      } catch (e) {
        console.warn('[Setup] subject skipped', endpoint, e);
      }
      done++;
    }

    await cache.markInstalled();
    onProgress({ current: done, total, currentEndpoint: 'Complete', status: 'complete' });
  } catch (e: any) {
    const message = String(e?.message ?? e);
    onProgress({ current: done, total: 0, currentEndpoint: 'Error', status: 'error', error: message });
    throw e;
  }
}
