import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import axios from 'axios';
import { installTestBridge } from '../support/bridge';
import { startFakeServer } from '../../fake-server/server.mjs';
import { GlobalCache, runPrecache, type PrecacheProgress } from '@/lib/precache/globalCache';
import { createGlobalCacheDatabase } from '@/lib/db/files';
import { Database } from '@/lib/db/sql';

let fake: Awaited<ReturnType<typeof startFakeServer>>;

beforeAll(async () => {
  fake = await startFakeServer();
});
afterAll(() => fake.close());

function serveSetupCatalogue(f: typeof fake) {
  f.route('GET /api/v1/student_dash/classes', () => ({ status: 200, body: { data: [{ id: 1 }, { id: 2 }] } }));
  f.route('GET /api/v1/student_dash/courses/subject-explore', (req, body, params, url) =>
    url.searchParams.get('class') === '2' ? { status: 500, body: {} } : { status: 200, body: { data: [{ id: 10 }, { id: 11 }] } },
  );
  f.route('GET /api/v1/student_dash/courses/course', (req, body, params, url) =>
    url.searchParams.get('subject') === '11'
      ? { status: 500, body: {} }
      : { status: 200, body: { data: { sections: [{ id: 100 }, { title: 'no id' }, { id: 101 }] } } },
  );
  f.route('GET /api/v1/course/lesson/:id', (req, body, params) => (params.id === '101' ? { status: 404, body: {} } : { status: 200, body: { lesson: params.id } }));
}

beforeEach(async () => {
  await installTestBridge();
  fake.log.length = 0;
  serveSetupCatalogue(fake);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('first-run pre-cache', () => {
  it('walks classes, subjects and lessons with progress, skipping what fails, and marks the installation', async () => {
    const cache = new GlobalCache(createGlobalCacheDatabase(), () => 1234);
    const seen: PrecacheProgress[] = [];
    expect(await cache.isInstalled()).toBe(false);
    await runPrecache((p) => seen.push(p), cache, axios.create({ adapter: 'http' }), fake.apiBase);
    expect(seen).toEqual([
      { current: 0, total: 1, currentEndpoint: '/student_dash/classes', status: 'downloading' },
      { current: 1, total: 3, currentEndpoint: '/student_dash/courses/subject-explore?class=1', status: 'downloading' },
      { current: 2, total: 3, currentEndpoint: '/student_dash/courses/subject-explore?class=2', status: 'downloading' },
      { current: 2, total: 5, currentEndpoint: '/student_dash/courses/course?class=1&subject=10', status: 'downloading' },
      { current: 3, total: 5, currentEndpoint: '/student_dash/courses/course?class=1&subject=11', status: 'downloading' },
      { current: 4, total: 5, currentEndpoint: 'Complete', status: 'complete' },
    ]);
    const db = await Database.load('sqlite:global_cache.db');
    const rows = await db.select<{ endpoint: string }>('SELECT endpoint FROM global_cache ORDER BY id');
    expect(rows.map((r) => r.endpoint)).toEqual([
      '/student_dash/classes',
      '/student_dash/courses/subject-explore?class=1',
      '/student_dash/courses/course?class=1&subject=10',
      '/course/lesson/100',
    ]);
    expect(await cache.get('/course/lesson/100')).toEqual({ lesson: '100' });
    expect(await cache.isInstalled()).toBe(true);
    expect(await db.select('SELECT value FROM global_cache_metadata WHERE key = $1', ['last_update'])).toEqual([{ value: '1234' }]);
  });

  it('fails when the class list cannot be fetched and stays not installed', async () => {
    fake.route('GET /api/v1/student_dash/classes', () => ({ status: 503, body: {} }));
    const cache = new GlobalCache(createGlobalCacheDatabase());
    const seen: PrecacheProgress[] = [];
    await expect(runPrecache((p) => seen.push(p), cache, axios.create({ adapter: 'http' }), fake.apiBase)).rejects.toThrow();
    expect(seen.at(-1)).toMatchObject({ current: 0, total: 0, currentEndpoint: 'Error', status: 'error' });
    expect(seen.at(-1)!.error).toMatch(/503/);
    expect(await cache.isInstalled()).toBe(false);
  });
});
