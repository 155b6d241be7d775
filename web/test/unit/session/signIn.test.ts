import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { type FakeServer, useFakeApi } from '../support/fakeServer';
import { mintToken } from '../../fake-server/server.mjs';

let server: FakeServer;
let mod: typeof import('@/lib/session/signIn');
let store: typeof import('@/lib/session/tokenStore');

useFakeApi((s) => (server = s));

beforeAll(async () => {
  mod = await import('@/lib/session/signIn');
  store = await import('@/lib/session/tokenStore');
});
afterEach(() => {
  server.setDown(false);
  store.clearAuthToken();
});

describe('requestSignIn against the platform server', () => {
  it.each([
    ['learner', 'learner@example.test', 'learner-pass', 3],
    ['staff', 'admin@example.test', 'admin-pass', 1],
  ])('%s: token stored, payload returned', async (_name, identity, password, role) => {
    const result = await mod.requestSignIn(identity, password);
    expect(result.kind).toBe('signed_in');
    if (result.kind !== 'signed_in') return;
    expect(result.user.role_id).toBe(role);
    expect(localStorage.getItem('token')).toBe(result.token);
    expect(localStorage.getItem('token_expiry')).toBe(new Date(Number(result.user.exp) * 1000).toISOString());
    const sent = server.requests('POST', '/api/v1/auth/login').at(-1)!;
    expect(sent.body).toEqual({ identity, password });
    expect(sent.headers['content-type']).toContain('application/json');
  });

  it.each([
    ['unknown user', 'nobody@example.test', 'x', 'User with this Email does not exist.', 404],
    ['wrong password', 'learner@example.test', 'wrong', 'Password is incorrect. Please try again.', 401],
  ])('%s', async (_name, identity, password, message, status) => {
    expect(await mod.requestSignIn(identity, password)).toEqual({ kind: 'error', message, status });
    expect(localStorage.getItem('token')).toBeNull();
  });

  it.each([
    [500, { message: 'boom' }, { kind: 'error', message: 'An unexpected error occurred. Please try again later.', status: 500 }],
    [204, null, { kind: 'error', message: 'Login failed: Server returned empty response. Please check CORS configuration.', status: 204 }],
    [200, { token: 'not-a-token' }, { kind: 'bad_token' }],
    [200, { token: `h.${btoa('"text"')}.s` }, { kind: 'bad_token' }],
  ])('status %i %j', async (status, body, expected) => {
    localStorage.setItem('token', 'stale.x.y');
    server.route('POST /api/v1/auth/login', () => ({ status, body }));
    expect(await mod.requestSignIn('learner@example.test', 'learner-pass')).toEqual(expected);
    if (expected.kind === 'bad_token') expect(localStorage.getItem('token')).toBeNull();
  });

  it('server down: no message', async () => {
    server.setDown(true);
    expect(await mod.requestSignIn('learner@example.test', 'learner-pass')).toEqual({ kind: 'error', message: null });
  });
});

describe('afterSignInPath', () => {
  it.each([
    ['/app/online_test', 3, '/app/online_test'],
    [decodeURIComponent('%2Fapp%2Fonline_test'), 1, '/app/online_test'],
    ['//evil.example/x', 3, '/app'],
    ['https://evil.example/', 1, '/panel'],
    ['app/x', 3, '/app'],
    [undefined, 6, '/panel'],
    [['/panel/x', '/y'], 1, '/panel/x'],
  ])('redirect %j, role %i -> %s', (redirect, role, expected) => {
    expect(mod.afterSignInPath(redirect, role)).toBe(expected);
  });
});

describe('fetchIssuedCertificates', () => {
  it('role 6 gets the parsed table; roles below 6 and 100 ask nothing', async () => {
    // the server answers a signed-in user only
    const hr = mintToken({ user_id: 601, role_id: 6 });
    expect(await mod.fetchIssuedCertificates({ user_id: 601, role_id: 6 }, hr)).toEqual({ students: ['visible'] });
    expect(await mod.fetchIssuedCertificates({ user_id: 601, role_id: 6 }, 't.t.t')).toBeNull();
    const before = server.log.length;
    expect(await mod.fetchIssuedCertificates({ user_id: 301, role_id: 3 }, 't.t.t')).toBeNull();
    expect(await mod.fetchIssuedCertificates({ user_id: 1001, role_id: 100 }, 't.t.t')).toBeNull();
    expect(server.log.length).toBe(before);
  });
});
