// @vitest-environment node
import { describe, expect, it, beforeAll, afterAll } from 'vitest';
import { startFakeServer, decodeToken, mintToken } from '../fake-server/server.mjs';
import { userByRole } from '../fake-server/fixtures.mjs';
import { installRunner, runnerTest } from '../fake-server/placementRunner.mjs';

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
  describe('answers in the real records\' shapes', () => {
    const auth = () => ({ Authorization: `Bearer ${mintToken({ user_id: 301, role_id: 3 })}`, 'Content-Type': 'application/json' });
    const get = async (path) => {
      const r = await fetch(`${s.origin}${path}`, { headers: auth() });
      return { status: r.status, body: await r.json() };
    };
    const post = async (path, body) => {
      const r = await fetch(`${s.origin}${path}`, { method: 'POST', headers: auth(), body: JSON.stringify(body) });
      return { status: r.status, body: await r.json() };
    };

    it('GET /admin/zede_model/{id}: one model record with every field, a missing one 404', async () => {
      const { status, body } = await get('/api/v1/admin/zede_model/61');
      expect(status).toBe(200);
      expect(Object.keys(body.data).sort()).toEqual(
        ['am_id', 'name', 'model_type', 'attachment_url', 'hotspots', 'has_animation', 'initial_camera_position_x', 'initial_camera_position_y', 'initial_camera_position_z', 'tone_mapping_exposure', 'mobile_camera_scale', 'hexcode'].sort(),
      );
      expect(body.data).toMatchObject({ am_id: 61, name: 'Human Heart', model_type: 'INTERNAL' });
      expect(JSON.parse(body.data.hotspots)[0]).toEqual({ id: 1, label: 'Left ventricle', position: [120, -340, 80] });
      // the list holds the same records
      expect((await get('/api/v1/zede/models?page=1&limit=10')).body.data[0]).toEqual(body.data);
      expect((await get('/api/v1/admin/zede_model/999')).status).toBe(404);
    });

    it("the default roadmap's playlist 9: its questions are in the bank and its counts agree", async () => {
      const roadmap = (await get('/sapi/v1/code/roadmaps/1')).body.data;
      const card = roadmap.playlists.find((p) => p.playlist_id === 9);
      const { status, body } = await get('/sapi/v1/code/playlists/9');
      expect(status).toBe(200);
      expect(body.playlist).toMatchObject({ playlist_id: 9, name: card.name });
      expect(body.progress).toEqual({ total: card.total, solved: card.solved });
      expect(body.questions).toHaveLength(card.total);
      expect(body.questions.filter((q) => q.solved)).toHaveLength(card.solved);
      for (const q of body.questions) {
        expect(Object.keys(q).sort()).toEqual(['difficulty', 'name', 'playlist_id', 'question_id', 'section_id', 'solved']);
        expect(body.sections.map((x) => x.section_id)).toContain(q.section_id);
        const problem = await get(`/sapi/v1/code/questions/${q.question_id}`);
        expect(problem.status).toBe(200);
        expect(problem.body.question).toMatchObject({ id: q.question_id, name: q.name });
      }
    });

    it('POST /plag/check/free gives an operation key whose status turns to a report; short texts are refused', async () => {
      const text = 'The quick brown fox jumps over the lazy dog near the river bank today.';
      expect((await post('/api/v1/plag/check/free', { text: 'too short', language: 'en' })).status).toBe(400);
      expect((await post('/api/v1/plag/check/free', { text })).status).toBe(400);
      const started = await post('/api/v1/plag/check/free', { text, language: 'en' });
      expect(started.status).toBe(200);
      expect(typeof started.body.op_key).toBe('string');
      const poll = () => get(`/sapi/v1/insert/excel/status?operation_id=${encodeURIComponent(started.body.op_key)}`);
      expect((await poll()).body).toEqual({ status: 'processing' });
      const done = (await poll()).body;
      expect(done.status).toBe('success');
      expect(done.result).toMatchObject({ similarity_score: 41.6, severity: 'medium', word_count: 14 });
      expect(done.result.matches[0]).toEqual({ title: 'River notes', url: 'https://a.example/river', similarity: 0.42 });
      expect((await get('/sapi/v1/insert/excel/status?operation_id=nope')).status).toBe(404);
      // the same status call still answers a course import's operation
      const imported = await post('/api/v1/admin/coursesv2/excel', {});
      expect((await get(`/sapi/v1/insert/excel/status?operation_id=${imported.body.data.operation_id}`)).body).toEqual({ status: 'Processing' });
    });

    it("the runner's mark route keeps the marks its active-attempt answer returns, and refuses marks of no running attempt", async () => {
      const state = installRunner(s, { running: true });
      const pid = runnerTest.placementId;
      const attachment = `${state.attempt.ppa_id}-31`;
      const mark = (question_id, answered, extra = {}) => post('/sapi/v1/theory/questions/mark', { attachment_type: 'PLACEMENT', attachment_id: attachment, question_id, answered, ...extra });
      expect((await mark(101, '1')).body).toEqual({ data: { tqa_id: 5101 } });
      await mark(102, '4,5');
      await mark(101, '2', { tqa_id: 5101 });
      const active = (await get(`/sapi/v1/placement/attempt/active/${pid}`)).body;
      expect(active.answers).toEqual({
        [attachment]: [
          { question_id: 102, answered: '4,5', tqa_id: 5102 },
          { question_id: 101, answered: '2', tqa_id: 5101 },
        ],
      });
      expect((await post('/sapi/v1/theory/questions/mark', { attachment_type: 'PLACEMENT', attachment_id: '1-31', question_id: 101, answered: '1' })).body).toMatchObject({ code: 'ATTEMPT_ENDED' });
      expect((await post('/sapi/v1/theory/questions/mark', { attachment_id: attachment, question_id: 101, answered: '1' })).status).toBe(400);
    });
  });
});
