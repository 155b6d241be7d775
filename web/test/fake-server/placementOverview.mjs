// The placement overview's endpoints on the fake server: rankings, interviews, the learner's entries
// in progress and finished, the new-results count and the active attempt of a remembered test.
// Every reply comes from the `data` handed to installOverview, so a test states what it needs.
import { installResumes } from './resume.mjs';

const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1${path}`;

/** An entry row of GET /company/my_test or /company/dashboard/completed. */
export const learningEntry = (id, name, extra = {}) => ({ com_id: id, com_name: name, com_module_type: 'COMPANY', com_type_name: 'Product', com_difficulty: 'Medium', ...extra });

/**
 * data: { resumes, rankings, cards, interviews, inProgress, completed, newCount, weakTopics, targets, stats, active }
 * (`active` answers GET /placement/attempt/active/:id). Returns the list of mark-all calls.
 */
export function installOverview(fake, data = {}) {
  const marks = [];
  installResumes(fake, data.resumes ?? []);
  fake.route(`GET ${sapi('/company/dashboard/rankings')}`, (req, body, params, url) =>
    json(200, url.searchParams.get('sort') ? { ...(data.rankings ?? { data: [] }), sort: url.searchParams.get('sort') } : data.rankings ?? { data: [], me: null }),
  );
  fake.route(`GET ${sapi('/aiinterview/dash/cards')}`, () => json(200, { data: data.cards ?? [] }));
  fake.route(`GET ${sapi('/aiinterview/dash/recent_interviews')}`, () => json(200, { data: data.interviews ?? [] }));
  fake.route(`GET ${sapi('/company/my_test')}`, () => json(200, { data: data.inProgress ?? [] }));
  fake.route(`GET ${sapi('/company/dashboard/completed')}`, () => json(200, { data: data.completed ?? [] }));
  fake.route(`GET ${sapi('/company/dashboard/count')}`, () => json(200, { data: { count: data.newCount ?? 0 } }));
  fake.route(`POST ${sapi('/company/dashboard/mark/all')}`, (req, body) => {
    marks.push(body);
    return json(200, { message: 'Marked' });
  });
  fake.route(`GET ${sapi('/company/dashboard/weak_topics')}`, () => json(200, { data: data.weakTopics ?? [] }));
  fake.route(`GET ${sapi('/company/target')}`, () => json(200, { data: data.targets ?? { company: null, role: null, subject: null } }));
  fake.route(`POST ${sapi('/company/my_test/stats')}`, (req, body) =>
    json(200, { data: (body?.company_ids ?? []).map((id) => ({ company_id: id, ...(data.stats?.[id] ?? { total_attachments: 4, user_attempted_attachments: 1, total_percentage: 50 }) })) }),
  );
  fake.route(`GET ${sapi('/placement/attempt/active/:id')}`, (req, body, params) =>
    json(200, data.active?.[params.id] ?? { attempt: null, answers: {}, ended: null, server_now: new Date().toISOString() }),
  );
  return marks;
}
