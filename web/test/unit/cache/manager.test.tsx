import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, act, fireEvent } from '@testing-library/react';
import { installTestBridge } from '../support/bridge';
import { CacheManager } from '@/lib/cache/cacheManager';
import { relatedPatterns } from '@/lib/cache/writeEffects';
import { ConnectivityMonitor, connectivity } from '@/lib/cache/connectivity';
import { SqliteCache } from '@/lib/cache/sqliteCache';
import { setCacheNotifier, throttledNotice } from '@/lib/cache/notices';
import { announcesNewData, announcesUpdate } from '@/lib/cache/updateNotices';
import CacheUpdateNotice from '@/lib/cache/CacheUpdateNotice';

const api = 'https://api.example.test/api/v1';
let monitor: ConnectivityMonitor;
let manager: CacheManager;
let notices: [string, string][];
const owner = { userId: 301, roleId: 3 };

// this file's own monitors only
connectivity.dispose();

beforeEach(async () => {
  await installTestBridge();
  notices = [];
  setCacheNotifier((type, message) => notices.push([type, message]));
  monitor = new ConnectivityMonitor();
  manager = new CacheManager(new SqliteCache({ owner: () => owner, useFile: () => true }), monitor, () => owner);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  monitor.dispose();
  manager.destroy();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('related caches', () => {
  it.each([
    ['/api/v1/admin/attendence/mark', []],
    ['/api/v1/teacher/lecture/5?x=1', ['/teacher/lecture/new']],
    ['/api/v1/user/student/4', ['/api/v1/user/student/4', '/students', '/admin/categories/divisions']],
    ['/api/v1/resume/summary', ['/api/v1/resume/summary', '/admin/resume']],
    ['/api/v1/student/coursesv2/progress', ['/api/v1/student/coursesv2/progress', '/student/coursesv2/dashboard', '/student/coursesv2/subjects']],
    ['/api/v1/courses/9', ['/api/v1/courses/9', '/courses', '/my_courses']],
    ['/api/v1/instructor/2', ['/api/v1/instructor/2', '/instructors']],
    ['/api/v1/online_test/3', ['/api/v1/online_test/3', '/online_test', '/test_result']],
    ['/api/v1/timetable', ['/api/v1/timetable', '/timetable']],
    ['/api/v1/attendance/x', ['/api/v1/attendance/x', '/attendance']],
  ])('%s', (url, patterns) => {
    expect(relatedPatterns(url)).toEqual(patterns);
  });

  it('a write while online drops the dashboard, subjects and its own URL; offline nothing', async () => {
    const urls = [`${api}/student/coursesv2/dashboard`, `${api}/student/coursesv2/subjects/3`, `${api}/student/coursesv2/progress?x=1`, `${api}/user/profile`];
    for (const u of urls) await manager.setCachedData(u, 'GET', { u });
    monitor.report(false);
    await manager.invalidateRelatedCaches(`${api}/student/coursesv2/progress`, 'POST');
    for (const u of urls) expect(await manager.hasCache(u)).toBe(true);
    monitor.report(true);
    await manager.invalidateRelatedCaches(`${api}/student/coursesv2/progress`, 'GET');
    expect(await manager.hasCache(urls[0])).toBe(true);
    await manager.invalidateRelatedCaches(`${api}/student/coursesv2/progress`, 'POST');
    expect(await Promise.all(urls.map((u) => manager.hasCache(u)))).toEqual([false, false, false, true]);
  });
});

describe('cacheManager', () => {
  it('events: unknown names refused, a throwing listener does not stop the others', async () => {
    const got: unknown[] = [];
    manager.on('cleared', () => {
      throw new Error('bad listener');
    });
    manager.on('cleared', (p) => got.push(p));
    manager.on('nope' as any, () => got.push('never'));
    await manager.clearAll();
    expect(got).toEqual([{ type: 'all' }]);
  });

  it('sign-out clears the user entries and IDE drafts, keeping other users', async () => {
    localStorage.setItem('ovx-ide-301-5', 'draft');
    localStorage.setItem('ovx-ide-3011-5', 'other user');
    await manager.setCachedData(`${api}/x`, 'GET', 1);
    const cleared: unknown[] = [];
    manager.on('cleared', (p) => cleared.push(p));
    await manager.cache.set(`${api}/x`, 'GET', 2, undefined, { userId: 302, roleId: 3 });
    await manager.clearUserData();
    expect(await manager.getCachedData(`${api}/x`)).toBeNull();
    expect(localStorage.getItem('ovx-ide-301-5')).toBeNull();
    expect(localStorage.getItem('ovx-ide-3011-5')).toBe('other user');
    expect(cleared).toEqual([{ type: 'userData' }]);
    expect((await manager.cache.get(`${api}/x`, 'GET', { userId: 302, roleId: 3 }))?.data).toBe(2);
  });

  it('getCachedData treats an empty body as none; isStale follows the life', async () => {
    await manager.setCachedData(`${api}/a`, 'GET', '');
    await manager.setCachedData(`${api}/b`, 'GET', { x: 1 }, 1);
    expect(await manager.getCachedData(`${api}/a`)).toBeNull();
    expect(await manager.hasCache(`${api}/a`)).toBe(true);
    expect(await manager.isStale(`${api}/nothing`)).toBe(true);
    await new Promise((r) => setTimeout(r, 5));
    expect(await manager.isStale(`${api}/b`)).toBe(true);
  });

  it('three refresh requests within 500 ms run one refresh', async () => {
    vi.useFakeTimers();
    const refresh = vi.fn();
    for (let i = 0; i < 3; i++) {
      manager.debouncedRefresh('/u', refresh);
      vi.advanceTimersByTime(200);
    }
    expect(refresh).not.toHaveBeenCalled();
    vi.advanceTimersByTime(300);
    expect(refresh).toHaveBeenCalledTimes(1);
    manager.debouncedRefresh('/u', refresh);
    manager.cancelRefresh('/u');
    vi.advanceTimersByTime(1000);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('invalidateByPattern announces itself', async () => {
    const got: unknown[] = [];
    manager.on('invalidated', (p) => got.push(p));
    await manager.setCachedData(`${api}/courses/1`, 'GET', 1);
    await manager.invalidateByPattern('/courses');
    expect(await manager.hasCache(`${api}/courses/1`)).toBe(false);
    expect(got).toEqual([{ pattern: '/courses', type: 'pattern' }]);
  });
});

describe('connectivity monitor', () => {
  it('follows window events, notifies once per change and tells every subscriber every report', () => {
    const seen: boolean[] = [];
    monitor.subscribe((v) => seen.push(v));
    window.dispatchEvent(new Event('offline'));
    window.dispatchEvent(new Event('duzivev'));
    window.dispatchEvent(new Event('online'));
    window.dispatchEvent(new Event('online'));
    expect(seen).toEqual([false, false, true, true]);
    expect(monitor.isOnline()).toBe(true);
    expect(notices).toEqual([
      ['warning', '📡 You are offline. Showing cached data.'],
      ['success', '🌐 Back online! Syncing data...'],
    ]);
  });

  it('polls the browser flag every 30 s', () => {
    vi.useFakeTimers();
    const m = new ConnectivityMonitor();
    const flag = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    vi.advanceTimersByTime(29_999);
    expect(m.isOnline()).toBe(true);
    vi.advanceTimersByTime(1);
    expect(m.isOnline()).toBe(false);
    flag.mockReturnValue(true);
    expect(m.forceCheck()).toBe(true);
    m.dispose();
  });
});

describe('notices', () => {
  it('the same text at most once per 5 s', () => {
    throttledNotice('info', 'a', 1000);
    throttledNotice('info', 'a', 5999);
    throttledNotice('info', 'b', 6000);
    throttledNotice('info', 'a', 6000);
    expect(notices).toEqual([
      ['info', 'a'],
      ['info', 'b'],
      ['info', 'a'],
    ]);
  });

  it.each([
    ['/api/v1/course/5/timeline', true, true],
    ['/api/v1/course/5/timeline/quiz', true, false],
    ['/api/v1/my_courses', true, true],
    ['/api/v1/quiz_result/my_courses', true, false],
    ['/api/v1/subjects/3', true, true],
    ['/api/v1/user/profile', true, true],
    ['/api/v1/checkIfEnrolled', true, true],
    ['/api/v1/course/lesson/5/timeline', false, false],
    ['/api/v1/my_courses/file.pdf', false, false],
    ['/api/v1/auth/user/profile', false, false],
    ['/api/v1/courses', false, false],
  ])('%s: updated %s, new data %s', (url, updated, newData) => {
    expect([announcesUpdate(url), announcesNewData(url)]).toEqual([updated, newData]);
  });

  it('CacheUpdateNotice shows the newest notice for 5 s, with Dismiss All when several wait', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const reload = vi.fn();
    render(<CacheUpdateNotice manager={manager} reload={reload} />);
    act(() => {
      manager.emit('cache:updated', { endpoint: `${api}/my_courses`, fromBackground: true });
      manager.emit('cache:updated', { endpoint: `${api}/my_courses`, fromBackground: false });
      manager.emit('cache:updated', { endpoint: `${api}/courses`, fromBackground: true });
    });
    expect(screen.getByRole('alert').textContent).toContain('New data available');
    expect(screen.queryByText('Dismiss All')).toBeNull();
    act(() => manager.emit('cache:error', { message: 'exceeded the storage quota' }));
    expect(screen.getByText('Storage limit reached. Some data may not be cached.')).toBeTruthy();
    fireEvent.click(screen.getByText('Dismiss All'));
    expect(screen.queryByRole('alert')).toBeNull();
    act(() => manager.emit('cache:updated', { endpoint: `${api}/user/profile`, fromBackground: true }));
    fireEvent.click(screen.getByText('Reload Now'));
    expect(reload).toHaveBeenCalledTimes(1);
    act(() => manager.emit('cache:updated', { endpoint: `${api}/user/profile`, fromBackground: true }));
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
