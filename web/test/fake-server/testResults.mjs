// The test result page's endpoints for the browser tests: one test (71) with three students (one
// graded, one still being graded, one without an attempt), extra attempts switched on, and a
// regrade job that reports progress once, then success; a real (not dry) run that succeeds gives
// the attempts the marks of `regraded`. Tests change `data` or re-route.
import { tokenUser } from './server.mjs';
import { badIds, isId } from './testEditor.mjs';

const json = (status, body) => ({ status, body });
const unauthorised = json(401, { message: 'Unauthorized' });

export function createTestResultData() {
  return {
    test: { ot_id: 71, ot_title: 'Algebra Quiz', ot_total_marks: 20, ot_passing_percentage: 40, ot_result_declared: 0 },
    attempts: [
      { user_id: 5, first_name: 'Asha', last_name: 'Rao', email: 'asha@example.test', roll_no: 'R1', category_name: 'Data Science', sub_category_name: 'Semester 1', ta_id: 900, attempt_ids: [900], ta_attempt_number: 1, ta_obtained_marks: 15, ta_total_marks: 20, ta_is_completed: 1, ta_is_evaluated: 1, ta_updated_at: '2026-03-01T09:30:00Z' },
      { user_id: 6, first_name: 'Ben', last_name: 'Okafor', email: 'ben@example.test', ta_id: 901, attempt_ids: [901], ta_attempt_number: 1, ta_obtained_marks: 4, ta_total_marks: 20, ta_is_completed: 1, ta_is_evaluated: 0, ta_updated_at: '2026-03-01T09:40:00Z' },
      { user_id: 7, first_name: 'Chen', last_name: 'Li', email: 'chen@example.test', attempt_ids: [] },
    ],
    extra: { enabled: true, maximum_attempts: 1, grants: [] },
    /** Status replies of the regrade job, one per poll; the last one repeats. */
    statusReplies: [
      { status: 'Processing', data: { checked: 1, total: 2 } },
      { status: 'Success', data: { checked: 2, total: 2, summary: { changed: 1, same_marks: 0, unchanged: 1, skipped: 0, failed: 0 }, changes: [{ name: 'Asha Rao', old_marks: 15, new_marks: 17 }] } },
    ],
    polls: 0,
    /** The marks the answer key now gives, by attempt id: what a real regrade writes. */
    regraded: { 900: 17 },
    /** The job the last start began: { dryRun, attemptId } */
    job: null,
  };
}

export function installTestResultRoutes(fake, data = createTestResultData()) {
  /** The attempts a run changes (all, or the one asked), with their marks before and after. */
  const changes = (attemptId) =>
    data.attempts
      .filter((a) => a.ta_id !== undefined && (!attemptId || a.ta_id === attemptId) && data.regraded[a.ta_id] !== undefined && data.regraded[a.ta_id] !== a.ta_obtained_marks)
      .map((a) => ({ a, name: `${a.first_name} ${a.last_name}`, old_marks: a.ta_obtained_marks, new_marks: data.regraded[a.ta_id] }));
  const apply = (list) => {
    for (const { a, new_marks } of list) Object.assign(a, { ta_obtained_marks: new_marks, ta_updated_at: new Date().toISOString() });
  };
  const routes = {
    'GET /api/v1/test/v2/details': (req) => (tokenUser(req) ? json(200, { data: data.test }) : unauthorised),
    'GET /api/v1/test/v2/attempts/': (req) => (tokenUser(req) ? json(200, { data: data.attempts, total: data.attempts.length }) : unauthorised),
    'GET /api/v1/test/v2/attempts/extra': () => json(200, data.extra),
    'POST /api/v1/test/v2/attempts/extra': (req, body) =>
      !isId(body?.test_id) || !Array.isArray(body.user_ids) || !body.user_ids.every(isId)
        ? badIds
        : json(200, { results: body.user_ids.map((id) => ({ user_id: id, status: 'granted', used: 1, allowed: 2 })) }),
    'DELETE /api/v1/test/v2/attempts/extra': () => json(200, { removed: true }),
    'PATCH /api/v1/test/v2/': (req, body) => {
      if (!isId(body?.ot_id)) return badIds;
      data.test.ot_result_declared = body.ot_result_declared ? 1 : 0;
      data.test.ot_updated_at = new Date().toISOString();
      return json(200, { message: 'updated' });
    },
    'POST /api/v1/test/v2/regrade/async': (req, body) => {
      if (!tokenUser(req)) return unauthorised;
      if (!isId(body?.test_id) || ('attempt_id' in body && !isId(body.attempt_id))) return badIds;
      if (body.test_id !== data.test.ot_id) return json(404, { message: 'Test not found' });
      data.polls = 0;
      data.job = { dryRun: body.dry_run !== false, attemptId: body.attempt_id ?? null };
      return json(200, { operation_id: 'op-1', total: 2 });
    },
    'GET /api/v1/test/v2/regrade/status': (req) => {
      if (!tokenUser(req)) return unauthorised;
      const r = data.statusReplies[Math.min(data.polls, data.statusReplies.length - 1)];
      data.polls++;
      // a real run's marks are written when the job is done
      if (r.status === 'Success' && data.job && !data.job.dryRun) {
        apply(changes(data.job.attemptId));
        data.job = null;
      }
      return json(200, r);
    },
    // the same run in one page, for a server without the job
    'POST /api/v1/test/v2/regrade': (req, body) => {
      if (!tokenUser(req)) return unauthorised;
      if (!isId(body?.test_id) || ('attempt_id' in body && !isId(body.attempt_id))) return badIds;
      if (body.test_id !== data.test.ot_id) return json(404, { message: 'Test not found' });
      const found = changes(body.attempt_id);
      const checked = data.attempts.filter((a) => a.ta_id !== undefined && (!body.attempt_id || a.ta_id === body.attempt_id)).length;
      if (body.dry_run === false) apply(found);
      return json(200, {
        total: checked,
        summary: { changed: found.length, same_marks: 0, unchanged: checked - found.length, skipped: 0, failed: 0 },
        changes: found.map(({ name, old_marks, new_marks }) => ({ name, old_marks, new_marks })),
        next_cursor: null,
      });
    },
    'GET /api/v1/school': () => json(200, { data: [{ id: 11, name: 'Fixture School' }] }),
    'GET /api/v1/classesbyschoolid': () => json(200, { classes: [{ id: 10, name: 'Data Science' }] }),
    'GET /api/v1/subjects/:id': () => json(200, { subjects: [{ id: 21, name: 'Semester 1' }] }),
  };
  for (const [k, h] of Object.entries(routes)) fake.route(k, h);
  return data;
}
