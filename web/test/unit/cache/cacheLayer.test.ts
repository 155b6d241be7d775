import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import axios, { type AxiosInstance } from 'axios';
import { installTestBridge } from '../support/bridge';
import { startFakeServer } from '../../fake-server/server.mjs';
import { installCacheLayer } from '@/lib/cache/cacheLayer';
import { CacheManager } from '@/lib/cache/cacheManager';
import { ConnectivityMonitor, connectivity } from '@/lib/cache/connectivity';
import { SqliteCache } from '@/lib/cache/sqliteCache';
import { RequestQueue } from '@/lib/cache/requestQueue';
import { setCacheNotifier } from '@/lib/cache/notices';
import { Database } from '@/lib/db/sql';
import type { Owner } from '@/lib/cache/owner';

connectivity.dispose();

let fake: Awaited<ReturnType<typeof startFakeServer>>;
let api: string;
let client: AxiosInstance;
let monitor: ConnectivityMonitor;
let manager: CacheManager;
let owner: Owner;
let notices: string[];

beforeAll(async () => {
  fake = await startFakeServer();
  api = fake.apiBase;
});
afterAll(() => fake.close());

beforeEach(async () => {
  await installTestBridge();
  fake.log.length = 0;
  fake.setDown(false);
  owner = { userId: 301, roleId: 3 };
  notices = [];
  setCacheNotifier((_, m) => notices.push(m));
  monitor = new ConnectivityMonitor();
  manager = new CacheManager(new SqliteCache({ owner: () => owner, useFile: () => true }), monitor, () => owner);
  client = axios.create({ baseURL: api, adapter: 'http' });
  installCacheLayer(client, { manager, monitor, queue: new RequestQueue(), owner: () => owner, api, sapi: `${fake.origin}/sapi/v1` });
  let n = 0;
  fake.route('GET /api/v1/courses', () => ({ status: 200, body: { data: [`c${++n}`] } }));
  fake.route('POST /api/v1/student/coursesv2/progress', () => ({ status: 200, body: { ok: true } }));
  fake.route('POST /api/v1/notes', () => ({ status: 200, body: { ok: true } }));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  monitor.dispose();
  manager.destroy();
});

const hits = (path: string, method = 'GET') => fake.requests(method, path).length;

describe('cache layer', () => {
  it('answers a fresh copy at once; three reads within 500 ms cause one refresh', async () => {
    const first = await client.get('/courses');
    expect([first.statusText, first.data]).toEqual(['OK', { data: ['c1'] }]);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    for (let i = 0; i < 3; i++) {
      const r = await client.get('/courses');
      expect([r.statusText, r.data]).toEqual(['OK (Cached)', { data: ['c1'] }]);
    }
    expect(hits('/api/v1/courses')).toBe(1);
    const updates: unknown[] = [];
    manager.on('cache:updated', (e) => updates.push(e));
    await vi.advanceTimersByTimeAsync(500);
    await vi.waitFor(() => expect(updates).toHaveLength(1));
    expect(hits('/api/v1/courses')).toBe(2);
    expect(updates[0]).toMatchObject({ endpoint: `${api}/courses`, fromBackground: true, data: { data: ['c2'] } });
    expect((await client.get('/courses')).data).toEqual({ data: ['c2'] });
  });

  it('sorts parameters into the key and keeps GETs bounded in time', async () => {
    fake.route('GET /api/v1/blog', (req, body, params, url) => ({ status: 200, body: { q: url.search } }));
    const r = await client.get('/blog', { params: { b: 2, a: 1 } });
    expect(r.config.timeout).toBe(30_000);
    const [row] = await (await Database.load('sqlite:cache.db')).select<{ url: string }>('SELECT url FROM api_cache');
    expect(row.url).toBe(`${api}/blog?a=1&b=2`);
  });

  it('a 500 is passed to the page though a copy exists; a network error gets the copy', async () => {
    await client.get('/courses');
    fake.route('GET /api/v1/courses', () => ({ status: 500, body: { message: 'boom' } }));
    await expect(client.get('/courses', { headers: { 'X-No-Cache': '1' } })).rejects.toMatchObject({ response: { status: 500 } });
    fake.route('GET /api/v1/courses', () => ({ status: 401, body: { message: 'Unauthorized' } }));
    await expect(client.get('/courses', { headers: { 'X-No-Cache': '1' } })).rejects.toMatchObject({ response: { status: 401 } });
    fake.setDown(true);
    const r = await client.get('/courses', { headers: { 'X-No-Cache': '1' } });
    expect([r.status, r.statusText, r.data]).toEqual([200, 'OK (Cached - Network Error)', { data: ['c1'] }]);
    await expect(client.get('/other', { headers: { 'X-No-Cache': '1' } })).rejects.toMatchObject({ code: expect.any(String) });
  });

  it('auth paths and other never-cached paths go to the server every time', async () => {
    fake.route('GET /api/v1/auth/refresh', () => ({ status: 200, body: { t: 1 } }));
    fake.route('GET /api/v1/teacher/lecture/overall', () => ({ status: 200, body: { t: 1 } }));
    for (let i = 0; i < 2; i++) {
      await client.get('/auth/refresh');
      await client.get('/teacher/lecture/overall');
    }
    expect([hits('/api/v1/auth/refresh'), hits('/api/v1/teacher/lecture/overall')]).toEqual([2, 2]);
    expect(await (await manager.cache.database.open()).select('SELECT url FROM api_cache')).toEqual([]);
  });

  it('offline: copies are served, a missing copy fails with a notice', async () => {
    await client.get('/courses');
    monitor.report(false);
    const r = await client.get('/courses');
    expect([r.statusText, r.data]).toEqual(['OK (Cached)', { data: ['c1'] }]);
    await expect(client.get('/blog')).rejects.toThrow('Duzivev and no cache available');
    expect(notices).toContain('🌐 This request requires internet connection');
    expect(hits('/api/v1/courses')).toBe(1);
  });

  it('an offline write of a signed-in user is queued without its credentials; credentials are never queued', async () => {
    monitor.report(false);
    notices.length = 0;
    const queued = await client.post('/notes', { text: 'hi' }, { headers: { Authorization: 'Bearer secret' }, params: { z: 1, a: 2 } }).catch((e) => e);
    expect(queued).toMatchObject({ __QUEUED_REQUEST__: true, message: 'Request queued for offline sync' });
    await client.post('/notes', { text: 'hi' }).catch(() => {});
    const rows = await (await Database.load('sqlite:duzivev_requests.db')).select<any>('SELECT user_id, url, method, headers, body FROM request_queue');
    expect(rows).toHaveLength(2);
    expect(rows[0]).toMatchObject({ user_id: 301, url: `${api}/notes?a=2&z=1`, method: 'POST', body: '{"text":"hi"}' });
    expect(rows[0].headers).not.toMatch(/secret|Authorization/i);
    for (const send of [() => client.post('/auth/sync', {}), () => client.patch('/user/me', { password: 'x' })]) {
      await expect(send()).rejects.toThrow('Duzivev - request queued');
    }
    expect(notices).toEqual(['You are offline. This action requires internet connection.']);
    owner = { userId: 0, roleId: 0 };
    await expect(client.post('/notes', {})).rejects.toThrow('Duzivev - request queued');
    expect(hits('/api/v1/notes', 'POST')).toBe(0);
  });

  it('a write while online drops the related copies; a sync write offline is sent', async () => {
    await client.get('/student/coursesv2/dashboard');
    await client.get('/student/coursesv2/subjects');
    await client.get('/courses');
    await client.post('/student/coursesv2/progress', {});
    expect(await manager.hasCache(`${api}/student/coursesv2/dashboard`)).toBe(false);
    expect(await manager.hasCache(`${api}/student/coursesv2/subjects`)).toBe(false);
    expect(await manager.hasCache(`${api}/courses`)).toBe(true);
    monitor.report(false);
    await client.post('/notes', {}, { headers: { 'X-Duzivev-Sync': 'true', 'X-Original-Timestamp': '5' } });
    const [sent] = fake.requests('POST', '/api/v1/notes');
    expect(sent.headers['x-duzivev-sync']).toBeUndefined();
    expect(sent.headers['x-original-timestamp']).toBeUndefined();
  });

  it('moves the secondary families to the secondary base', async () => {
    fake.route('GET /sapi/v1/newsletter', () => ({ status: 200, body: { ok: 1 } }));
    await client.post('/newsletter', {}).catch(() => {});
    expect(fake.requests('POST', '/sapi/v1/newsletter')).toHaveLength(1);
    monitor.report(false);
    await expect(client.post('/newsletter', {})).rejects.toThrow('You are offline. Connect to the internet and try again.');
  });

  it('an answer that arrives after another user signed in is filed under the user who asked', async () => {
    let release!: () => void;
    fake.route('GET /api/v1/my_courses', () => new Promise((r) => (release = () => r({ status: 200, body: { mine: 301 } }))));
    const pending = client.get('/my_courses');
    await vi.waitFor(() => expect(hits('/api/v1/my_courses')).toBe(1));
    owner = { userId: 302, roleId: 3 };
    release();
    await pending;
    expect(await manager.getCachedData(`${api}/my_courses`)).toBeNull();
    owner = { userId: 301, roleId: 3 };
    expect(await manager.getCachedData(`${api}/my_courses`)).toEqual({ mine: 301 });
  });

  it('is installed once per client and can be removed', async () => {
    const again = installCacheLayer(client);
    const plain = axios.create({ baseURL: api, adapter: 'http' });
    const h = installCacheLayer(plain, { manager, monitor, owner: () => owner, api });
    expect(installCacheLayer(plain)).toBe(h);
    expect(again).toBe(installCacheLayer(client));
    h.remove();
    await plain.get('/courses');
    await plain.get('/courses');
    expect(hits('/api/v1/courses')).toBe(2);
  });
});
