import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { mintToken } from '../../fake-server/server.mjs';
import { claimsOf, type FakeServer, useFakeApi } from '../support/fakeServer';

let server: FakeServer;
let signOut: typeof import('@/lib/auth/signOut');
let password: typeof import('@/lib/session/password');
let signIn: typeof import('@/lib/session/signIn');
let cache: typeof import('@/lib/cache/cacheManager');
let store: typeof import('@/lib/session/tokenStore');

useFakeApi((s) => (server = s), { interceptors: true });

beforeAll(async () => {
  signOut = await import('@/lib/auth/signOut');
  password = await import('@/lib/session/password');
  signIn = await import('@/lib/session/signIn');
  cache = await import('@/lib/cache/cacheManager');
  store = await import('@/lib/session/tokenStore');
});
beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  localStorage.clear();
});
afterEach(() => {
  server.setDown(false);
  store.clearAuthToken();
  vi.restoreAllMocks();
});

function deps(extra: Partial<import('@/lib/auth/signOut').SignOutDeps> = {}) {
  const seen: string[] = [];
  return {
    seen,
    deps: {
      clearUser: () => seen.push('user cleared'),
      goToSignIn: () => seen.push('sign-in'),
      toastError: (m: string) => seen.push(`toast: ${m}`),
      ...extra,
    },
  };
}

describe('sign-out', () => {
  it('direct: the server agrees; the user\'s cached answers, token and user go, other users keep theirs', async () => {
    const token = mintToken(claimsOf(1));
    store.setAuthToken(token, new Date(Date.now() + 3_600_000));
    await cache.cacheManager.cache.set(`${server.apiBase}/courses`, 'GET', { mine: true });
    await cache.cacheManager.cache.set(`${server.apiBase}/courses`, 'GET', { theirs: true }, undefined, { userId: 999, roleId: 3 });
    const { seen, deps: d } = deps();
    await signOut.directSignOut(d);
    expect(seen).toEqual(['user cleared', 'sign-in']);
    expect(server.requests('POST', '/api/v1/auth/logout').at(-1)!.headers.authorization).toBe(`Bearer ${token}`);
    expect(localStorage.getItem('token')).toBeNull();
    expect(await cache.cacheManager.cache.get(`${server.apiBase}/courses`, 'GET', { userId: 101, roleId: 1 })).toBeNull();
    expect((await cache.cacheManager.cache.get(`${server.apiBase}/courses`, 'GET', { userId: 999, roleId: 3 }))?.data).toEqual({ theirs: true });
  });

  it.each([
    ['server error', () => server.route('POST /api/v1/auth/logout', () => ({ status: 500, body: {} }))],
    ['server down', () => server.setDown(true)],
  ])('direct, %s: the user stays signed in with "Please try again later"', async (_n, arrange) => {
    arrange();
    store.setAuthToken(mintToken(claimsOf(1)), new Date(Date.now() + 3_600_000));
    const { seen, deps: d } = deps();
    await signOut.directSignOut(d);
    expect(seen).toEqual(['toast: Please try again later']);
    expect(localStorage.getItem('token')).not.toBeNull();
    server.route('POST /api/v1/auth/logout', () => ({ status: 200, body: {} }));
  });

  it.each([
    // [prep available, online, server down, expected]
    [false, true, true, ['toast: Please try again later']],
    [true, true, true, ['user cleared', 'sign-in']],
    [true, false, false, ['user cleared', 'sign-in']],
    [false, true, false, ['user cleared', 'sign-in']],
  ])('confirming: prep %s, online %s, down %s', async (prep, online, down, expected) => {
    store.setAuthToken(mintToken(claimsOf(3)), new Date(Date.now() + 3_600_000));
    server.setDown(down);
    const before = server.requests('POST', '/api/v1/auth/logout').length;
    const { seen, deps: d } = deps({ prepAvailable: async () => prep, isOnline: () => online });
    await signOut.confirmingSignOut(d);
    expect(seen).toEqual(expected);
    // offline with preparation: signed out here without asking the server
    if (prep && !online) expect(server.requests('POST', '/api/v1/auth/logout').length).toBe(before);
  });
});

describe('the "Sign out?" question\'s lines', () => {
  const lab = (files: Record<string, string>) =>
    JSON.stringify(Object.fromEntries(['index.html', 'style.css', 'style.scss', 'script.js'].map((n) => [n, { name: n, value: files[n] ?? '' }])));
  const labLine = 'An unsaved project in the web lab stays on this computer only, for the next time you sign in here.';
  const ideLine = 'Unsaved code in the IDE (1 editor) is deleted when you sign out.';
  it.each<[string, Record<string, string>, string[]]>([
    ['nothing kept', {}, []],
    ['an IDE draft', { 'ovx-ide-7-71': 'x' }, [ideLine]],
    ['typed lab files of this user', { 'OVXWebDevCode:7': lab({ 'index.html': '<p>typed</p>' }) }, [labLine]],
    ['both', { 'ovx-ide-7-71': 'x', 'OVXWebDevCode:7': lab({ 'index.html': '<p>typed</p>' }) }, [ideLine, labLine]],
    ["another user's typed lab files", { 'OVXWebDevCode:8': lab({ 'index.html': '<p>theirs</p>' }) }, []],
    ['a lab project as last saved', {
      'OVXWebDevCode:7': lab({ 'index.html': '<p>saved</p>' }), 'OVXWebDevCodeId:7': 'wd1',
      'OVXWebDevCodeSaved:7': JSON.stringify({ id: 'wd1', files: JSON.parse(lab({ 'index.html': '<p>saved</p>' })) }),
    }, []],
    ['the empty lab project', { 'OVXWebDevCode:7': lab({}) }, []],
  ])('%s', (_n, stored, lines) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    expect(signOut.unsavedWorkLines(localStorage, 7)).toEqual(lines);
  });
});

describe('password change', () => {
  const change = (over: Partial<import('@/lib/session/password').PasswordChange> = {}) => ({
    email: 'learner@example.test',
    userId: 301,
    current: 'learner-pass',
    next: 'new-secret',
    confirm: 'new-secret',
    ...over,
  });

  it.each([
    [{ current: '  ' }, 'All password fields are required'],
    [{ confirm: 'other-secret' }, 'New passwords do not match'],
    [{ next: 'abcde', confirm: 'abcde' }, 'New password must be at least 6 characters long'],
    [{ next: 'learner-pass', confirm: 'learner-pass' }, 'New password must be different from current password'],
  ])('%o is refused with "%s" and nothing is sent', async (over, message) => {
    const before = server.log.length;
    expect(await password.changePassword(change(over))).toEqual({ type: 'error', message });
    expect(server.log.length).toBe(before);
  });

  it('a wrong current password is refused after the proof', async () => {
    store.setAuthToken(mintToken(claimsOf(3)), new Date(Date.now() + 3_600_000));
    expect(await password.changePassword(change({ current: 'wrong-pass' }))).toEqual({ type: 'error', message: 'Current password is incorrect' });
    expect(server.requests('PATCH', '/api/v1/user/301')).toHaveLength(0);
  });

  it('the proof, then the change with the bearer token', async () => {
    const token = mintToken(claimsOf(3));
    store.setAuthToken(token, new Date(Date.now() + 3_600_000));
    expect(await password.changePassword(change())).toEqual({ type: 'success', message: 'Password updated successfully' });
    const patch = server.requests('PATCH', '/api/v1/user/301').at(-1)!;
    expect(patch.body).toEqual({ password: 'new-secret' });
    expect(patch.headers.authorization).toBe(`Bearer ${token}`);
  });

  it.each([
    [401, 'Current password is incorrect'],
    [500, 'An error occurred while updating the password'],
  ])('the change answered %i: "%s"', async (status, message) => {
    store.setAuthToken(mintToken(claimsOf(3)), new Date(Date.now() + 3_600_000));
    server.route('PATCH /api/v1/user/:id', () => ({ status, body: {} }));
    expect(await password.changePassword(change())).toEqual({ type: 'error', message });
  });
});

describe('a learner signing in after another learner', () => {
  it('empties the whole response cache only when the last cached learner was someone else', async () => {
    const manager = { clearAll: vi.fn(async () => {}) } as unknown as import('@/lib/cache/cacheManager').CacheManager;
    await signIn.learnerSignedIn(301, manager);
    await signIn.learnerSignedIn(301, manager);
    expect(manager.clearAll).not.toHaveBeenCalled();
    await signIn.learnerSignedIn(302, manager);
    expect(manager.clearAll).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem('last_cached_user_id')).toBe('302');
  });

  it("removes the previous learner's interview photo and answers", async () => {
    const manager = { clearAll: vi.fn(async () => {}) } as unknown as import('@/lib/cache/cacheManager').CacheManager;
    await signIn.learnerSignedIn(301, manager);
    localStorage.setItem('profile_image', 'data:image/jpeg;base64,AAAA');
    localStorage.setItem('final_answers', '["mine"]');
    await signIn.learnerSignedIn(301, manager);
    expect(localStorage.getItem('profile_image')).not.toBeNull();
    await signIn.learnerSignedIn(302, manager);
    expect([localStorage.getItem('profile_image'), localStorage.getItem('final_answers')]).toEqual([null, null]);
  });

  it('keeps the previous id when the clearing failed, so the next sign-in clears again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('last_cached_user_id', '301');
    const manager = { clearAll: async () => { throw new Error('disk'); } } as unknown as import('@/lib/cache/cacheManager').CacheManager;
    await signIn.learnerSignedIn(302, manager);
    expect(localStorage.getItem('last_cached_user_id')).toBe('301');
  });

  it('with the real cache: the other learner\'s entries are gone', async () => {
    await cache.cacheManager.cache.set(`${server.apiBase}/courses`, 'GET', { a: 1 }, undefined, { userId: 301, roleId: 3 });
    localStorage.setItem('last_cached_user_id', '301');
    await signIn.learnerSignedIn(302);
    expect(await cache.cacheManager.cache.get(`${server.apiBase}/courses`, 'GET', { userId: 301, roleId: 3 })).toBeNull();
  });
});
