// @vitest-environment node
import { describe, expect, it, beforeAll, afterAll } from 'vitest';
import { startFakeServer, decodeToken, mintToken } from '../fake-server/server.mjs';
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

  it.each([
    ['GET', '/api/v1/student-profile'],
    ['GET', '/api/v1/teacher/lecture/overall'],
    ['GET', '/api/v1/admin/purchase'],
    ['POST', '/api/v1/admin/dashboard/university_performance'],
    ['GET', '/sapi/v1/company/my_test'],
    ['GET', '/sapi/v1/code/roadmaps'],
  ])('a first screen\'s %s %s needs a signed-in user', async (method, path) => {
    const ask = (headers) => fetch(`${s.origin}${path}`, { method, headers: { 'Content-Type': 'application/json', ...headers }, ...(method === 'POST' ? { body: '{}' } : {}) });
    expect((await ask({})).status).toBe(401);
    expect((await ask({ Authorization: `Bearer ${mintToken({ user_id: 999 })}` })).status).toBe(401);
    expect((await ask({ Authorization: `Bearer ${mintToken({ user_id: 101, role_id: 1 })}` })).status).toBe(200);
  });

  it('keeps a leave it is sent and lists it first', async () => {
    const auth = { Authorization: `Bearer ${mintToken({ user_id: 301, role_id: 3 })}`, 'Content-Type': 'application/json' };
    const leave = { leave_reason: 'Exam at another campus', leave_user_id: 301, leave_start_date: '2030-01-02T12:00:00.000Z', leave_end_date: '2030-01-03T12:00:00.000Z' };
    expect((await fetch(`${s.apiBase}/student/leave`, { method: 'POST', headers: auth, body: JSON.stringify(leave) })).status).toBe(200);
    const { data } = await (await fetch(`${s.apiBase}/student/leave?limit=10&leave_user_id=301`, { headers: auth })).json();
    expect(data.leaves[0]).toMatchObject({ leave_reason: 'Exam at another campus', leave_start_date: leave.leave_start_date });
  });

  it('lets a test replace one endpoint', async () => {
    s.route('GET /api/v1/health', () => ({ status: 503, body: { message: 'down' } }));
    expect((await fetch(`${s.apiBase}/health`)).status).toBe(503);
    expect(userByRole(6).issued_certificates).toEqual({ students: ['visible'] });
  });
});
