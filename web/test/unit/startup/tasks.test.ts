import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { mintToken } from '../../fake-server/server.mjs';
import type { StartupContext } from '@/lib/startup/context';
import { claimsOf, type FakeServer, useFakeApi } from '../support/fakeServer';

let server: FakeServer;
let core: typeof import('@/lib/startup/core');
let cache: typeof import('@/lib/cache/cacheManager');
let tokens: typeof import('@/lib/session/tokenStore');
let storeModule: typeof import('@/store');

useFakeApi((s) => (server = s), { interceptors: true });

beforeAll(async () => {
  core = await import('@/lib/startup/core');
  cache = await import('@/lib/cache/cacheManager');
  tokens = await import('@/lib/session/tokenStore');
  storeModule = await import('@/store');
});
beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  localStorage.clear();
});

function context() {
  const notices: string[] = [];
  let backOnline: () => void = () => {};
  const { store } = storeModule.makeStore();
  const ctx: StartupContext = {
    store,
    queryClient: {} as StartupContext['queryClient'],
    notify: (_t, m) => notices.push(m),
    isOnline: () => true,
    onReturnOnline: (l) => {
      backOnline = l;
      return () => (backOnline = () => {});
    },
  };
  return { ctx, notices, store, returnOnline: () => backOnline() };
}

const waitFor = async (check: () => boolean) => {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((r) => setTimeout(r, 10));
  expect(check()).toBe(true);
};

describe('start-up tasks', () => {
  it('session sync: a reply with user and school refreshes userData from the token', async () => {
    const token = mintToken(claimsOf(3));
    tokens.setAuthToken(token, new Date(Date.now() + 3_600_000));
    const { ctx, store } = context();
    await core.sessionSync.run(ctx);
    expect(store.getState().userData).toMatchObject({ user_id: 301, user_name: 'Lena Learner' });
    expect(server.requests('POST', '/api/v1/auth/sync').at(-1)!.headers.authorization).toBe(`Bearer ${token}`);
  });

  it('session sync: nothing without a token', async () => {
    tokens.clearAuthToken();
    const before = server.requests('POST', '/api/v1/auth/sync').length;
    const { ctx, store } = context();
    await core.sessionSync.run(ctx);
    expect(server.requests('POST', '/api/v1/auth/sync').length).toBe(before);
    expect(store.getState().userData).toEqual({});
  });

  it('cache features: back online, stale answers are asked for again and changed ones announced; clean-up unsubscribes', async () => {
    tokens.setAuthToken(mintToken(claimsOf(3)), new Date(Date.now() + 3_600_000));
    let version = 1;
    server.route('GET /api/v1/user/profile', () => ({ status: 200, body: { data: { v: ++version } } }));
    const stale = `${server.apiBase}/user/profile`;
    const fresh = `${server.apiBase}/categories`;
    await cache.cacheManager.cache.set(stale, 'GET', { data: { v: 1 } }, 0);
    await cache.cacheManager.cache.set(fresh, 'GET', { data: [] });
    await cache.cacheManager.cache.set('panel-dashboard-snapshot', 'GET', { data: 1 }, 0);
    await new Promise((r) => setTimeout(r, 5));
    const { ctx, notices, returnOnline } = context();
    const undo = core.cacheFeatures.run(ctx) as () => void;
    returnOnline();
    await waitFor(() => notices.includes('🔄 Updated with latest data'));
    const asked = server.requests('GET', '/api/v1/user/profile');
    expect(asked).toHaveLength(1);
    expect(asked[0].headers.authorization).toMatch(/^Bearer /);
    expect(server.requests('GET', '/api/v1/categories')).toHaveLength(0);
    expect((await cache.cacheManager.cache.get(stale, 'GET'))?.data).toEqual({ data: { v: 2 } });
    undo();
    cache.cacheManager.emit('updated', { url: stale });
    expect(notices.filter((n) => n === '🔄 Updated with latest data')).toHaveLength(1);
  });

  it('warm-up: the two course requests once per user per page lifetime', async () => {
    const count = () => server.requests('GET', '/api/v1/student/coursesv2/dashboard').length + server.requests('GET', '/api/v1/student/coursesv2/subjects').length;
    const start = count();
    tokens.setAuthToken(mintToken(claimsOf(4)), new Date(Date.now() + 3_600_000));
    const { ctx, store } = context();
    const undo = core.warmUp.run(ctx) as () => void;
    await waitFor(() => count() === start + 2);
    store.dispatch({ type: 'anything' });
    tokens.setAuthToken(mintToken(claimsOf(5)), new Date(Date.now() + 3_600_000));
    store.dispatch({ type: 'signed in as someone else' });
    await waitFor(() => count() === start + 4);
    store.dispatch({ type: 'again' });
    await new Promise((r) => setTimeout(r, 50));
    expect(count()).toBe(start + 4);
    expect(server.requests('GET', '/api/v1/student/coursesv2/dashboard').at(-1)!.headers.authorization).toMatch(/^Bearer /);
    undo();
  });
});
