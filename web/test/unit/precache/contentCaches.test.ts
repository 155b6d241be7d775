import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge } from '../support/bridge';
import { type FakeServer, useFakeServer } from '../support/fakeServer';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import type { CacheManager } from '@/lib/cache/cacheManager';
import { ImageCache, maxImageBytes, normaliseImageUrl } from '@/lib/precache/imageCache';
import { CourseTreeCache } from '@/lib/precache/courseTreeCache';
import { SavedSubjects, NoDuzivevCopyError } from '@/lib/precache/savedSubjects';
import { DashboardSnapshot, NoDashboardSnapshotError, insightKey, snapshotKey } from '@/lib/precache/dashboardSnapshot';
import { LabsSnapshot, labsSnapshotKey } from '@/lib/precache/labsSnapshot';
import { checkSavedCourses } from '@/lib/precache/startup';
import { useCachedImage } from '@/lib/precache/useCachedImage';
import { act, renderHook, waitFor } from '@testing-library/react';
import { createCourseTreesDatabase, createImageCacheDatabase } from '@/lib/db/files';
import { LazyDatabase } from '@/lib/db/lazy';
import { Database } from '@/lib/db/sql';
import { cachedClient, serveCatalogue, type Catalogue } from './support';

connectivity.dispose();

let fake: FakeServer;
let monitor: ConnectivityMonitor;
let manager: CacheManager;
let client: ReturnType<typeof cachedClient>['client'];
let clock: number;
const day = 86_400_000;

useFakeServer((s) => (fake = s));

beforeEach(async () => {
  await installTestBridge();
  clock = Date.UTC(2026, 5, 10, 12);
  ({ monitor, manager, client } = cachedClient(fake, () => ({ userId: 201, roleId: 2 }), () => clock));
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  monitor.dispose();
  manager.destroy();
});

// 3 MB images through jsdom's base64 and sql.js are slow on a busy machine
describe('image cache', { timeout: 60_000 }, () => {
  const images = () => new ImageCache(createImageCacheDatabase(() => clock), fetch, () => clock);
  const hits = (name: string) => fake.requests('GET', `/img/${name}`).length;

  beforeEach(() => {
    fake.route('GET /img/:name', (req, body, params) => {
      const sizes: Record<string, number> = { exact: maxImageBytes, over: maxImageBytes + 1, empty: 0, small: 10 };
      if (!(params.name in sizes)) return { status: 404, body: {} };
      return { status: 200, raw: Buffer.alloc(sizes[params.name], 7), type: params.name === 'small' ? 'image/webp' : '' };
    });
  });

  it('stores an image of exactly 3,145,728 bytes and refuses one byte more, empty and failed ones', async () => {
    const c = images();
    expect(await c.cache(`${fake.origin}/img/exact?v=1#x`)).toBe(true);
    expect(await c.cache(`${fake.origin}/img/over`)).toBe(false);
    expect(await c.cache(`${fake.origin}/img/empty`)).toBe(false);
    expect(await c.cache(`${fake.origin}/img/nothing`)).toBe(false);
    expect(await c.cache('')).toBe(false);
    const db = await Database.load('sqlite:cached_images.db');
    const rows = await db.select<{ url: string; mime_type: string; file_size: number }>('SELECT url, mime_type, file_size FROM cached_images');
    expect(rows).toEqual([{ url: `${fake.origin}/img/exact`, mime_type: 'image/jpeg', file_size: maxImageBytes }]);
    expect((await images().get(`${fake.origin}/img/exact?v=2`))!.startsWith('data:image/jpeg;base64,BwcH')).toBe(true);
  });

  it('fetches only http and https thumbnails', async () => {
    const asked: string[] = [];
    const c = new ImageCache(createImageCacheDatabase(() => clock), (input) => {
      asked.push(String(input));
      return fetch(input);
    }, () => clock);
    const refused = ['javascript:alert(1)', ' JavaScript:fetch("x")', 'data:image/png;base64,AAAA', 'file:///etc/passwd', 'blob:x', '//host/img/small', 'img/small'];
    for (const url of refused) expect(await c.cache(url)).toBe(false);
    expect(asked).toEqual([]);
    expect(await c.cache(`${fake.origin.replace('http:', 'HTTP:')}/img/small`)).toBe(true);
    expect(asked).toHaveLength(1);
  });

  it('does not fetch a copy of 6 days again; one of 8 days is; at most once per page load', async () => {
    expect(await images().cache(`${fake.origin}/img/small`)).toBe(true);
    clock += 6 * day;
    expect(await images().cache(`${fake.origin}/img/small`)).toBe(true);
    expect(hits('small')).toBe(1);
    clock += 2 * day;
    const page = images();
    expect(await page.cache(`${fake.origin}/img/small`)).toBe(true);
    expect(await page.cache(`${fake.origin}/img/small`)).toBe(true);
    expect(hits('small')).toBe(2);
    expect(await page.get(`${fake.origin}/img/small`)).toMatch(/^data:image\/webp;base64,/);
  });

  it('stores many images with at most the given number of downloads at once', async () => {
    let running = 0;
    let most = 0;
    const slow: typeof fetch = async (input) => {
      running++;
      most = Math.max(most, running);
      await new Promise((r) => setTimeout(r, 20));
      running--;
      return fetch(input);
    };
    const c = new ImageCache(createImageCacheDatabase(() => clock), slow, () => clock);
    const urls = ['small', 'exact', 'over', '', 'missing', 'small?x=2'].map((n) => (n ? `${fake.origin}/img/${n}` : n));
    for (let i = 0; i < 4; i++) urls.push(`${fake.origin}/img/small?copy=${i}`);
    expect(await c.cacheMany(urls, 2)).toBe(7);
    expect(most).toBeLessThanOrEqual(2);
  });

  it('pages show the remote image online, the stored copy offline or when the remote one fails', async () => {
    const c = images();
    const url = `${fake.origin}/img/small`;
    const online = renderHook(() => useCachedImage(url, c, monitor));
    await waitFor(() => expect(online.result.current.src).toBe(url));
    await vi.waitFor(async () => expect(await c.get(url)).toMatch(/^data:/));
    act(() => online.result.current.onError());
    await waitFor(() => expect(online.result.current.src).toMatch(/^data:image\/webp/));
    monitor.report(false);
    const offline = renderHook(() => useCachedImage(url, images(), monitor));
    await waitFor(() => expect(offline.result.current.src).toMatch(/^data:image\/webp/));
    const none = renderHook(() => useCachedImage(`${fake.origin}/img/other`, images(), monitor));
    await new Promise((r) => setTimeout(r, 50));
    expect(none.result.current.src).toBeNull();
  });

  it('normalises addresses and reads nothing when the file cannot be opened', async () => {
    expect(normaliseImageUrl('https://a.test/x/y.png?sig=1#f')).toBe('https://a.test/x/y.png');
    expect(normaliseImageUrl('/local/y.png?x')).toBe('/local/y.png');
    const broken = new ImageCache(new LazyDatabase('cached_images.db', async () => { throw new Error('no'); }), fetch, () => clock);
    expect(await broken.get(`${fake.origin}/img/small`)).toBeNull();
    expect(await broken.cache(`${fake.origin}/img/small`)).toBe(false);
  });
});

describe('saved subjects', () => {
  let catalogue: Catalogue;
  let trees: CourseTreeCache;
  let saved: SavedSubjects;
  const subject = (id: number) => ({ sub_cat_id: id, class_id: 9, class_name: 'Class', name: `Subject ${id}`, thumbnail: '' });

  beforeEach(() => {
    catalogue = { subjects: { 1: [11, 12], 2: [12, 13] } };
    serveCatalogue(fake, catalogue);
    trees = new CourseTreeCache(createCourseTreesDatabase(), () => clock);
    saved = new SavedSubjects({ client, manager, monitor, trees, api: fake.apiBase, now: () => clock });
    fake.route('GET /api/v1/student/coursesv2/files', () => ({ status: 200, body: { data: ['file'] } }));
  });

  const storedTrees = async () =>
    (await (await Database.load('sqlite:course_trees_v2.db')).select<{ course_id: string }>('SELECT course_id FROM course_trees ORDER BY course_id')).map(
      (r) => r.course_id,
    );

  it('keeps a course tree another saved subject uses when a subject drops it', async () => {
    expect(await saved.saveSubject(201, subject(1))).toEqual({ saved: 1, failed: 0, partial: [] });
    await saved.saveSubject(201, subject(2));
    expect(await storedTrees()).toEqual(['11', '12', '13']);
    expect(saved.registry(201).map((s) => [s.sub_cat_id, s.class_id, s.course_ids])).toEqual([[1, '9', ['11', '12']], [2, '9', ['12', '13']]]);
    catalogue.subjects[1] = [];
    await saved.saveSubject(201, subject(1));
    expect(await storedTrees()).toEqual(['12', '13']);
    await saved.removeSavedSubject(201, 2);
    expect(await storedTrees()).toEqual([]);
    expect(await manager.hasCache(saved.coursesUrl(2))).toBe(false);
  });

  it('reports missing courses, reuses unchanged trees in "changed" mode and fetches file manifests', async () => {
    catalogue.subjects[3] = [99, 98];
    fake.route('GET /trees/:id', (req, body, params) =>
      params.id === '98'
        ? { status: 500, body: {} }
        : { status: 200, body: { revision: 'r1', title: 'T', tree: [{ content: { file_key: 'k' } }] } },
    );
    const r = await saved.saveSubject(201, subject(3));
    expect(r.partial).toEqual([{ sub_cat_id: 3, name: 'Subject 3', missingCourses: [{ course_id: 98, title: 'Course 98' }] }]);
    expect(await manager.hasCache(saved.filesUrl(99))).toBe(true);
    fake.log.length = 0;
    await saved.saveSubject(201, subject(3), 'changed');
    expect(fake.requests('GET', '/trees/99')).toHaveLength(0);
    expect(fake.requests('GET', '/trees/98')).toHaveLength(1);
  });

  it('a course whose tree did not reach the file is reported missing, not saved', async () => {
    saved = new SavedSubjects({ client, manager, monitor, trees: new CourseTreeCache(new LazyDatabase('no_trees.db', async () => {})), api: fake.apiBase, now: () => clock });
    const r = await saved.saveSubject(201, subject(1));
    expect(r.partial).toEqual([{ sub_cat_id: 1, name: 'Subject 1', missingCourses: [{ course_id: 11, title: 'Course 11' }, { course_id: 12, title: 'Course 12' }] }]);
    expect(saved.registry(201).map((s) => s.course_ids)).toEqual([[]]);
  });

  it('works offline from copies only, with the offline error', async () => {
    await saved.saveSubject(201, subject(1));
    monitor.report(false);
    expect(await saved.saveSubject(201, subject(2))).toEqual({ saved: 0, failed: 1, partial: [] });
    expect((await saved.fetchOrOffline(saved.coursesUrl(1))).data).toHaveLength(2);
    const err = await saved.fetchOrOffline(saved.coursesUrl(2)).catch((e) => e);
    expect(err).toBeInstanceOf(NoDuzivevCopyError);
    expect([err.name, err.message, err.url]).toEqual(['NoDuzivevCopyError', 'No offline copy for this request', saved.coursesUrl(2)]);
    expect(await saved.savedTree({ course_id: 11, tree_url: 'x' })).toMatchObject({ title: 'Tree 11', course_id: '11' });
    expect(await saved.refreshSavedSubject(201, 1)).toBe(false);
  });

  it('ages, staleness, version reset with its notice, and the 30-day sweep', async () => {
    await saved.saveSubject(201, subject(1));
    await saved.saveSubject(201, subject(2));
    clock += 25 * 3_600_000;
    const st = await saved.statuses(201, [1, 5]);
    expect(st).toEqual({ '1': { saved: true, age: 25 * 3_600_000, courses: 2 }, '5': { saved: false, age: null, courses: 0 } });
    expect([saved.isStale(st['1'].age), saved.isStale(86_400_000), saved.isStale(null)]).toEqual([true, false, false]);

    clock += 30 * day;
    await manager.setCachedData(saved.coursesUrl(2), 'GET', { data: [] }, -1);
    expect(await saved.retentionSweep(201)).toBe(1);
    expect(saved.registry(201).map((s) => s.sub_cat_id)).toEqual([2]);
    expect(await storedTrees()).toEqual(['12', '13']);

    const notices: string[] = [];
    await checkSavedCourses({ user_id: 201, role_id: 2 }, (t, m) => notices.push(m), saved);
    expect(notices).toEqual([]);
    expect(localStorage.getItem('panel_course_cache_version')).toBe('1');
    await saved.saveSubject(201, subject(1));
    localStorage.setItem('panel_course_cache_version', '0');
    await checkSavedCourses({ user_id: 201, role_id: 4 }, (t, m) => notices.push(m), saved);
    expect(notices).toEqual(['Saved courses were cleared by an app update — save the 1 subject you need again while online']);
    expect(saved.registry(201)).toEqual([]);
    expect(await storedTrees()).toEqual([]);
    expect(await manager.hasCache(saved.coursesUrl(1))).toBe(false);
  });
});

describe('dashboard snapshots', () => {
  it('keys turn dates into a window of days and sort the rest', () => {
    const a = insightKey('mau', { from: '2025-06-10', to: '2026-06-10', role_id: 3, school_id: 11, empty: '' });
    const b = insightKey('mau', { to: '2026-06-11', from: '2025-06-11', school_id: 11, role_id: 3 });
    expect(a).toBe('panel-dashboard-snapshot://posthog/mau?role_id=3&school_id=11&window=365d');
    expect(b).toBe(a);
    expect(snapshotKey('campus/schoollist')).toBe('panel-dashboard-snapshot://campus/schoollist');
    expect(snapshotKey('x', { from: 'bad', to: '2026-01-01' })).toBe('panel-dashboard-snapshot://x?window=0d');
    expect(snapshotKey('x', { from: '2026-01-05', to: '2026-01-01' })).toBe('panel-dashboard-snapshot://x?window=0d');
  });

  it('warms up the campus figures and insights, and serves them offline', async () => {
    fake.route('GET /api/v1/school', () => ({ status: 200, body: { data: ['s'] } }));
    fake.route('GET /api/v1/admin/dashboard/analytics', () => ({ status: 200, body: { data: { n: 1 } } }));
    fake.route('GET /api/v1/admin/posthog/:insight', (req, body, params) =>
      params.insight === 'funnel' ? { status: 500, body: {} } : { status: 200, body: { data: { insight: params.insight } } },
    );
    const snap = new DashboardSnapshot({ client, manager, monitor, api: fake.apiBase, now: () => clock });
    await snap.warmUp({ roleId: 1, schoolId: 11 });
    const mau = fake.requests('GET', '/api/v1/admin/posthog/mau')[0];
    expect(mau.query).toEqual({ from: '2025-06-10', to: '2026-06-10', role_id: '3', school_id: '11' });
    expect(fake.requests('GET', '/api/v1/admin/posthog/funnel')[0].query).toEqual({ from: '2026-03-12', to: '2026-06-10', school_id: '11' });
    monitor.report(false);
    const fetcher = vi.fn();
    expect(await snap.fetchOrSnapshot(insightKey('mau', { from: '2025-06-11', to: '2026-06-11', role_id: 3, school_id: 11 }), fetcher)).toEqual({ insight: 'mau' });
    expect(await snap.fetchOrSnapshot(snapshotKey('campus/analytics', { school_id: 11 }), fetcher)).toEqual({ data: { n: 1 } });
    const err = await snap.fetchOrSnapshot(insightKey('funnel', { from: '2026-03-12', to: '2026-06-10', school_id: 11 }), fetcher).catch((e) => e);
    expect(err).toBeInstanceOf(NoDashboardSnapshotError);
    expect((err as Error).message).toBe('No offline copy of this dashboard data');
    expect(fetcher).not.toHaveBeenCalled();

    fake.log.length = 0;
    monitor.report(true);
    for (const roleId of [3, 5, 10]) await snap.warmUp({ roleId, schoolId: 11 });
    expect(fake.log).toEqual([]);
  });
});

describe('my-labs snapshot', () => {
  it('merges rows one merge after another, reads them offline in the asked order, skips built-in labs', async () => {
    serveCatalogue(fake, { subjects: {} });
    const labs = new LabsSnapshot({ client, manager, monitor, api: fake.apiBase });
    await Promise.all([labs.merge([{ id: 5, name: 'a' }]), labs.merge([{ id: 6, name: 'b' }]), labs.merge([{ id: 5, name: 'c' }])]);
    expect(await manager.getCachedData(labsSnapshotKey)).toEqual({ '5': { id: 5, name: 'c' }, '6': { id: 6, name: 'b' } });
    const ids = Array.from({ length: 150 }, (_, i) => 100 + i);
    expect(await labs.storeLabRows([1, 36, ...ids])).toBe(150);
    expect(fake.requests('GET', '/api/v1/labs').map((r) => r.query.lab_id.split(',').length)).toEqual([100, 50]);
    expect(fake.requests('GET', '/api/v1/labs')[0].query.limit).toBe('-1');
    monitor.report(false);
    expect((await labs.labRows([6, 999, 5])).map((r) => r.id)).toEqual([6, 5]);
  });
});
