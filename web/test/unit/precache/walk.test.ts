import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge } from '../support/bridge';
import { startFakeServer } from '../../fake-server/server.mjs';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import type { CacheManager } from '@/lib/cache/cacheManager';
import { CacheProgressTracker } from '@/lib/precache/progress';
import { CourseTreeCache } from '@/lib/precache/courseTreeCache';
import { ImageCache } from '@/lib/precache/imageCache';
import { LabsSnapshot, labsSnapshotKey } from '@/lib/precache/labsSnapshot';
import { CourseWalk } from '@/lib/precache/walk';
import { NetworkResumeService, prefetchEnrollmentStatus } from '@/lib/precache/network';
import { labIdsOfTree, loadCourseTree } from '@/lib/precache/trees';
import { afterLearnerSignIn } from '@/lib/precache/startup';
import { createCacheProgressDatabase, createCourseTreesDatabase, createImageCacheDatabase } from '@/lib/db/files';
import { LazyDatabase } from '@/lib/db/lazy';
import { cachedClient, serveCatalogue, type Catalogue } from './support';

connectivity.dispose();

let fake: Awaited<ReturnType<typeof startFakeServer>>;
let monitor: ConnectivityMonitor;
let manager: CacheManager;
let client: ReturnType<typeof cachedClient>['client'];
let progress: CacheProgressTracker;
let trees: CourseTreeCache;
let refreshLabs: ReturnType<typeof vi.fn>;
let catalogue: Catalogue;
let userId: number;

// A server per test: background refreshes of one test must not land in the next one's log.
beforeEach(async () => {
  fake = await startFakeServer();
  await installTestBridge();
  userId = 301;
  ({ monitor, manager, client } = cachedClient(fake, () => ({ userId, roleId: 3 })));
  progress = new CacheProgressTracker(createCacheProgressDatabase());
  trees = new CourseTreeCache(createCourseTreesDatabase());
  refreshLabs = vi.fn(async () => {});
  catalogue = { subjects: { 1: [11, 12], 2: [21], 3: [31] }, labs: { 11: [50, 1, 51], 12: [51] } };
  serveCatalogue(fake, catalogue);
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(async () => {
  vi.restoreAllMocks();
  monitor.dispose();
  manager.destroy();
  await fake.close();
});

const walk = () =>
  new CourseWalk({
    client,
    manager,
    monitor,
    progress,
    trees,
    images: new ImageCache(createImageCacheDatabase()),
    labs: new LabsSnapshot({ client, manager, monitor, api: fake.apiBase }),
    api: fake.apiBase,
    claims: () => ({ user_id: userId, category_id: '[5]' }),
    refreshLabs,
  });
const treeRequests = () => fake.log.filter((r) => r.path.startsWith('/trees/')).map((r) => r.path.slice(7));
const subjectRequests = () => fake.requests('GET', '/api/v1/student/coursesv2/subject/courses').map((r) => Number(r.query.sub_category_id));

describe('learner course walk', { timeout: 60_000 }, () => {
  it('walks every subject, stores trees and lab rows, and marks the walk complete', async () => {
    await walk().run();
    expect(subjectRequests()).toEqual([1, 2, 3]);
    expect(await progress.getUserStatus(301)).toMatchObject({ total_courses: 3, cached_courses: 3, is_complete: true });
    expect(localStorage.getItem('cache_prefetch_version')).toBe('4');
    expect((await trees.get(12))?.title).toBe('Tree 12');
    expect(fake.requests('GET', '/api/v1/labs').map((r) => r.query.lab_id)).toEqual(['50,51']);
    expect(Object.keys((await manager.getCachedData<object>(labsSnapshotKey))!)).toEqual(['50', '51']);
    expect(refreshLabs).toHaveBeenCalledTimes(1);
    expect(fake.requests('GET', '/trees/11')[0].headers.authorization).toBeUndefined();
  });

  it('resumes after an interruption with only the subjects still missing', async () => {
    localStorage.setItem('cache_prefetch_version', '4');
    catalogue.failing = new Set([2]);
    await walk().run();
    expect(await progress.getUserStatus(301)).toMatchObject({ total_courses: 3, cached_courses: 2, is_complete: false });
    fake.log.length = 0;
    catalogue.failing.clear();
    await walk().run();
    expect(subjectRequests()).toEqual([2]);
    expect(await progress.getUserStatus(301)).toMatchObject({ cached_courses: 3, is_complete: true });
  });

  it('starts from scratch for another walk version and offline does nothing', async () => {
    await progress.markCourseCached(301, 1);
    localStorage.setItem('cache_prefetch_version', '3');
    catalogue.failing = new Set([3]);
    await walk().run();
    expect(subjectRequests()).toEqual([1, 2, 3]);
    expect(localStorage.getItem('cache_prefetch_version')).toBe('3');
    fake.log.length = 0;
    monitor.report(false);
    await walk().run();
    expect(fake.log).toEqual([]);
  });

  it('a complete walk runs again in refresh mode while the subject list is cached, in full after it was evicted', async () => {
    await walk().run();
    await progress.markCourseCached(999, 7);
    fake.log.length = 0;
    await walk().run();
    // answers of the response cache may serve the course lists; the trees are fetched again
    expect(treeRequests()).toEqual(['11', '12', '21', '31']);
    expect(await progress.getCachedCourses(999)).toEqual([7]);
    expect(await progress.getUserStatus(301)).toMatchObject({ cached_courses: 3, is_complete: true });

    await manager.invalidateByPattern('/student/coursesv2/subjects');
    fake.log.length = 0;
    await walk().run();
    expect(treeRequests()).toEqual(['11', '12', '21', '31']);
    expect(await progress.getCachedCourses(999)).toEqual([]);
  });

  it('runs one walk at a time', async () => {
    const w = walk();
    const first = w.run();
    expect(w.isRunning()).toBe(true);
    await w.run();
    await first;
    expect(subjectRequests()).toEqual([1, 2, 3]);
  });

  it('a failed subject list does not count as a finished walk', async () => {
    fake.route('GET /api/v1/student/coursesv2/subjects', () => ({ status: 500, body: {} }));
    await walk().run();
    expect(await progress.getUserStatus(301)).toMatchObject({ total_courses: 0, is_complete: false });
    expect(localStorage.getItem('cache_prefetch_version')).toBeNull();
  });

  it('a subject whose tree did not reach the file stays incomplete, and the next walk stores it', async () => {
    // a file without the trees table: every write fails in SQLite itself
    trees = new CourseTreeCache(new LazyDatabase('no_trees.db', async () => {}));
    await walk().run();
    expect(await progress.getUserStatus(301)).toMatchObject({ total_courses: 3, cached_courses: 0, is_complete: false });
    expect(localStorage.getItem('cache_prefetch_version')).toBeNull();
    trees = new CourseTreeCache(createCourseTreesDatabase());
    await walk().run();
    expect(await progress.getUserStatus(301)).toMatchObject({ cached_courses: 3, is_complete: true });
    expect((await new CourseTreeCache(createCourseTreesDatabase()).get(31))?.title).toBe('Tree 31');
  });
});

describe('course trees', () => {
  it('loads from the network online, falls back to the store, and completes stored trees', async () => {
    const online = await loadCourseTree(11, `${fake.origin.replace("127.0.0.1", "localhost")}/trees/11`, 'given', 'Given', { client, monitor, trees });
    expect(online).toMatchObject({ revision: 'r1', title: 'Tree 11', thumbnail: '' });
    // in the file by the time the tree is returned
    expect(await new CourseTreeCache(createCourseTreesDatabase()).get(11)).not.toBeNull();
    fake.setDown(true);
    const stored = await loadCourseTree(11, `${fake.origin.replace("127.0.0.1", "localhost")}/trees/11`, 'given', 'Given', { client, monitor, trees });
    expect(stored).toMatchObject({ course_id: '11', level: '', price: 0, is_free: false, outcomes: '[]', requirements: '[]', published_at: '' });
    expect(await loadCourseTree(77, `${fake.origin.replace("127.0.0.1", "localhost")}/trees/77`, 'r', 't', { client, monitor, trees })).toBeNull();
    expect(await loadCourseTree('', 'x', 'r', 't', { client, monitor, trees })).toBeNull();
  });

  it('lab ids follow position order depth-first without duplicates', () => {
    const tree = [
      { position: 3, attachments: [{ lab_id: 9 }] },
      { position: 1, attachments: [{ lab_id: 4 }, { lab_id: null }], children: [{ attachments: [{ lab_id: 6 }, { lab_id: 4 }] }] },
      { position: 2, children: [{ children: [{ attachments: [{ lab_id: 7 }] }] }] },
    ];
    expect(labIdsOfTree(tree)).toEqual([4, 6, 7, 9]);
  });
});

describe('resume service and sign-in', () => {
  it('resumes a cut-off walk 2 s after the connection returns; no status means no walk', async () => {
    const run = vi.fn(async () => {});
    let online = false;
    const s = new NetworkResumeService({ progress, walk: run, token: () => 't', browserOnline: () => online });
    await progress.updateUserStatus(301, 3, 1, false);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    try {
      s.startMonitoring(301);
      s.startMonitoring(302);
      online = true;
      window.dispatchEvent(new Event('online'));
      await vi.advanceTimersByTimeAsync(1_999);
      expect(run).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1);
      await vi.waitFor(() => expect(run).toHaveBeenCalledTimes(1));
      window.dispatchEvent(new Event('online'));
      await vi.advanceTimersByTimeAsync(2_000);
      expect(run).toHaveBeenCalledTimes(1);
      await progress.updateUserStatus(301, 3, 3, true);
      await vi.advanceTimersByTimeAsync(30_000);
      await vi.waitFor(() => expect(s.isActivelyMonitoring()).toBe(false));
    } finally {
      vi.useRealTimers();
    }
    const fresh = new NetworkResumeService({ progress, walk: run, token: () => 't', browserOnline: () => true });
    fresh.startMonitoring(555);
    await fresh.check();
    expect(run).toHaveBeenCalledTimes(1);
    expect(fresh.isActivelyMonitoring()).toBe(true);
    const signedOut = new NetworkResumeService({ progress, walk: run, token: () => null });
    signedOut.startMonitoring(301);
    await signedOut.check();
    expect(signedOut.isActivelyMonitoring()).toBe(false);
    fresh.stopMonitoring();
  });

  it('the enrolment answer comes from the secondary base and is kept for offline use', async () => {
    expect(await prefetchEnrollmentStatus(301, client, fake.apiBase, () => null)).toBe(false);
    const { mintToken } = await import('../../fake-server/server.mjs');
    const token = mintToken({ user_id: 301, role_id: 3 });
    expect(await prefetchEnrollmentStatus(301, client, fake.apiBase, () => token)).toBe(true);
    expect(fake.requests('GET', '/sapi/v1/checkIfEnrolled')).toHaveLength(1);
    monitor.report(false);
    expect(await prefetchEnrollmentStatus(301, client, fake.apiBase, () => token)).toBe(true);
    expect(fake.requests('GET', '/sapi/v1/checkIfEnrolled')).toHaveLength(1);
  });

  it('a second learner signing in empties the response cache and all walk progress before the walk', async () => {
    const { learnerSignedIn } = await import('@/lib/session/signIn');
    const order: string[] = [];
    const deps = {
      progress,
      resume: new NetworkResumeService({ progress }),
      prefetch: vi.fn(async () => true),
      walk: vi.fn(async () => void order.push(`walk ${await manager.hasCache(`${fake.apiBase}/courses`)}`)),
    };
    const signIn = async (id: number) => {
      const before = localStorage.getItem('last_cached_user_id');
      await learnerSignedIn(id, manager);
      await afterLearnerSignIn(id, before, deps);
    };
    await manager.setCachedData(`${fake.apiBase}/courses`, 'GET', { a: 1 });
    await progress.markCourseCached(301, 1);
    await signIn(301);
    expect(await progress.getCachedCourses(301)).toEqual([1]);
    await signIn(301);
    expect(await progress.getCachedCourses(301)).toEqual([1]);
    await signIn(302);
    expect(await manager.hasCache(`${fake.apiBase}/courses`)).toBe(false);
    expect(await progress.getCachedCourses(301)).toEqual([]);
    expect(localStorage.getItem('last_cached_user_id')).toBe('302');
    expect(order).toEqual(['walk true', 'walk true', 'walk false']);
    deps.resume.stopMonitoring();
  });
});
