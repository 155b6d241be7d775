// @vitest-environment node
import { describe, expect, it, beforeAll, afterAll } from 'vitest';
import { startFakeServer, decodeToken } from '../fake-server/server.mjs';
import { userByRole } from '../fake-server/fixtures.mjs';

describe('fake platform server', () => {
  let s;
  beforeAll(async () => {
    s = await startFakeServer();
  });
  afterAll(() => s.close());

  const login = (identity, password) =>
    fetch(`${s.apiBase}/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ identity, password }) });

  it.each([
    ['learner@example.test', 'learner-pass', 200],
    ['learner@example.test', 'wrong', 401],
    ['nobody@example.test', 'x', 404],
  ])('login %s / %s -> %i', async (identity, password, status) => {
    expect((await login(identity, password)).status).toBe(status);
  });

  it('mints a token whose payload is the user without the password', async () => {
    const { token } = await (await login('learner@example.test', 'learner-pass')).json();
    const claims = decodeToken(token);
    expect(claims).toMatchObject({ user_id: 301, role_id: 3 });
    expect(claims.password).toBeUndefined();
    expect(claims.exp).toBeGreaterThan(Date.now() / 1000);
  });

  it('logs requests, answers preflights and can be taken down', async () => {
    const pre = await fetch(`${s.apiBase}/health`, { method: 'OPTIONS', headers: { Origin: 'http://o.test' } });
    expect(pre.status).toBe(204);
    expect(pre.headers.get('access-control-allow-origin')).toBe('http://o.test');
    expect((await fetch(`${s.apiBase}/health`)).status).toBe(200);
    expect(s.requests('GET', '/api/v1/health')).toHaveLength(1);
    s.setDown(true);
    await expect(fetch(`${s.apiBase}/health`)).rejects.toThrow();
    s.setDown(false);
  });

  it('lets a test replace one endpoint', async () => {
    s.route('GET /api/v1/health', () => ({ status: 503, body: { message: 'down' } }));
    expect((await fetch(`${s.apiBase}/health`)).status).toBe(503);
    expect(userByRole(6).issued_certificates).toEqual({ students: ['visible'] });
  });
});
