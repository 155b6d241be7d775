import axios from 'axios';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { mintToken } from '../../fake-server/server.mjs';
import { userByRole } from '../../fake-server/fixtures.mjs';
import { type FakeServer, useFakeApi } from '../support/fakeServer';

let server: FakeServer;
let mod: typeof import('@/lib/session/sync');
let store: typeof import('@/lib/session/tokenStore');
let reach: typeof import('@/lib/api/reachability');

useFakeApi((s) => (server = s));

beforeAll(async () => {
  mod = await import('@/lib/session/sync');
  store = await import('@/lib/session/tokenStore');
  reach = await import('@/lib/api/reachability');
});
afterEach(() => {
  server.setDown(false);
  store.clearAuthToken();
  reach.resetReachability();
  vi.restoreAllMocks();
});

const { password: _p, issued_certificates: _c, ...learner } = userByRole(3);
const signIn = () => {
  const token = mintToken(learner) as string;
  store.setAuthToken(token, store.tokenExpiry(token));
  return token;
};

describe('syncSession against the platform server', () => {
  it('no token: skipped, nothing sent', async () => {
    const before = server.log.length;
    expect((await mod.syncSession()).outcome).toBe('skipped');
    expect(server.log.length).toBe(before);
  });

  it('offline mode of the connectivity monitor: skipped', async () => {
    signIn();
    expect((await mod.syncSession({ duzivevActive: () => true })).outcome).toBe('skipped');
  });

  it('not updated: unchanged, carries user and school, sends the bearer token', async () => {
    const token = signIn();
    const result = await mod.syncSession();
    expect(result).toMatchObject({ outcome: 'unchanged', user: { user_id: 301 }, school: { school_id: 11 } });
    const sent = server.requests('POST', '/api/v1/auth/sync').at(-1)!;
    expect(sent.headers.authorization).toBe(`Bearer ${token}`);
    expect(sent.body).toEqual({});
    expect(mod.applySessionSync(result, token)).toMatchObject({ user_id: 301, role_id: 3 });
  });

  it('updated with a real token: stored with its own expiry', async () => {
    signIn();
    const renewed = mintToken({ ...learner, exp: 4_000_000_000 }) as string;
    server.route('POST /api/v1/auth/sync', () => ({ status: 200, body: { updated: true, token: renewed, user: {}, school: {} } }));
    expect((await mod.syncSession()).outcome).toBe('updated');
    expect(localStorage.getItem('token')).toBe(renewed);
    expect(localStorage.getItem('token_expiry')).toBe(new Date(4_000_000_000_000).toISOString());
  });

  it.each([
    ['not a text', 42],
    ['two parts', 'a.b'],
    ['payload not an object', `h.${btoa('[1]')}.s`],
  ])('updated with a non-token (%s): unreachable, session left alone', async (_name, bad) => {
    const token = signIn();
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    server.route('POST /api/v1/auth/sync', () => ({ status: 200, body: { updated: true, token: bad } }));
    expect((await mod.syncSession()).outcome).toBe('unreachable');
    expect(log).toHaveBeenCalledWith('[Session Sync] Response was not a token — leaving the session alone');
    expect(localStorage.getItem('token')).toBe(token);
  });

  it.each([
    ['401', () => server.route('POST /api/v1/auth/sync', () => ({ status: 401, body: {} }))],
    ['server down', () => server.setDown(true)],
  ])('%s: unreachable and still signed in', async (_name, arrange) => {
    const token = signIn();
    arrange();
    expect((await mod.syncSession()).outcome).toBe('unreachable');
    expect(localStorage.getItem('token')).toBe(token);
    server.route('POST /api/v1/auth/sync', (req: unknown) => ({ status: 200, body: { updated: false } }));
  });

  it('applySessionSync without both user and school gives nothing', () => {
    expect(mod.applySessionSync({ outcome: 'unchanged', user: {} }, signIn())).toBeNull();
  });
});

describe('syncSession timing', () => {
  it('a server that never answers: unreachable within 3.5 s, the start goes on', async () => {
    signIn();
    let release!: () => void;
    const hold = new Promise<void>((r) => (release = r));
    server.route('POST /api/v1/auth/sync', async () => {
      await hold;
      return { status: 200, body: { updated: false } };
    });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const a = mod.syncSession();
      await vi.advanceTimersByTimeAsync(3500);
      expect((await a).outcome).toBe('unreachable');
    } finally {
      vi.useRealTimers();
      release();
      server.route('POST /api/v1/auth/sync', () => ({ status: 200, body: { updated: false } }));
    }
  });

  it('the caller stops waiting at 3,500 ms even if the request goes on; concurrent callers share it', async () => {
    signIn();
    const calls: unknown[] = [];
    // A transport whose request neither answers nor times out.
    const client = axios.create({ adapter: (config) => (calls.push(config), new Promise(() => {})) });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const a = mod.syncSession({ client });
      const b = mod.syncSession({ client });
      let settled = false;
      void a.then(() => (settled = true));
      await vi.advanceTimersByTimeAsync(3499);
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(settled).toBe(true);
      expect((await a).outcome).toBe('unreachable');
      expect((await b).outcome).toBe('unreachable');
      expect(calls).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('isServerReachable', () => {
  it('probes health once for concurrent callers and remembers the answer', async () => {
    const before = server.requests('GET', '/api/v1/health').length;
    const answers = await Promise.all([reach.isServerReachable(), reach.isServerReachable()]);
    expect(answers).toEqual([true, true]);
    expect(await reach.isServerReachable()).toBe(true);
    expect(server.requests('GET', '/api/v1/health').length).toBe(before + 1);
    expect(await reach.isServerReachable(true)).toBe(true);
    expect(server.requests('GET', '/api/v1/health').length).toBe(before + 2);
  });

  it.each([
    ['server down', () => server.setDown(true)],
    ['5xx', () => server.route('GET /api/v1/health', () => ({ status: 503, body: {} }))],
  ])('%s: false', async (_name, arrange) => {
    arrange();
    expect(await reach.isServerReachable(true)).toBe(false);
    server.route('GET /api/v1/health', () => ({ status: 200, body: { status: 'ok' } }));
  });

  it('browser offline: false without a probe, and the remembered answer is dropped', async () => {
    expect(await reach.isServerReachable(true)).toBe(true);
    const before = server.requests('GET', '/api/v1/health').length;
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    expect(await reach.isServerReachable()).toBe(false);
    vi.restoreAllMocks();
    expect(await reach.isServerReachable()).toBe(true);
    expect(server.requests('GET', '/api/v1/health').length).toBe(before + 1);
  });

  it('remembered for 20 s', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      await reach.isServerReachable(true);
      const before = server.requests('GET', '/api/v1/health').length;
      vi.setSystemTime(Date.now() + 19_999);
      await reach.isServerReachable();
      expect(server.requests('GET', '/api/v1/health').length).toBe(before);
      vi.setSystemTime(Date.now() + 2);
      await reach.isServerReachable();
      expect(server.requests('GET', '/api/v1/health').length).toBe(before + 1);
    } finally {
      vi.useRealTimers();
    }
  });
});
