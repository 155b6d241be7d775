// The report's interview and résumé endpoints on the fake server: quiet defaults, and
// `installReportTabs` for the data a test states.
import { installResumes } from './resume.mjs';

const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1${path}`;

/** Default answers: no interviews yet. `user(req)` is the signed-in user's claims or null. */
export function reportTabsRoutes(user) {
  const signedIn = (answer) => (req, body, params, url) => (user(req) ? answer(req, body, params, url) : json(401, { message: 'Unauthorized' }));
  return {
    [`GET ${sapi('/aiinterview/dash/timeline')}`]: signedIn(() => json(200, { data: [] })),
    [`GET ${sapi('/aiinterview/dash/skills')}`]: signedIn(() => json(200, { data: { skills: [], unlabelled: 0 } })),
  };
}

/**
 * data: { resumes, cards, timeline, skills, recent, rankings }. `fail` names endpoints
 * ('cards', 'timeline', 'skills', 'recent', 'resumes') that answer 500 while `fail[name]` is true.
 * Returns the requests seen per endpoint.
 */
export function installReportTabs(fake, data = {}, fail = {}) {
  const seen = { cards: [], timeline: [], skills: [], recent: [] };
  const answer = (name, body) => (req, _b, _p, url) => {
    seen[name]?.push(Object.fromEntries(url.searchParams));
    return fail[name] ? json(500, { message: 'down' }) : json(200, body);
  };
  installResumes(fake, data.resumes ?? []);
  if (fail.resumes !== undefined) {
    fake.route(`GET ${sapi('/admin/resume')}`, () => (fail.resumes ? json(500, { message: 'down' }) : json(200, { data: data.resumes ?? [] })));
  }
  fake.route(`GET ${sapi('/company/dashboard/rankings')}`, () => json(200, data.rankings ?? { data: [], me: null }));
  fake.route(`GET ${sapi('/aiinterview/dash/cards')}`, answer('cards', { data: data.cards ?? [] }));
  fake.route(`GET ${sapi('/aiinterview/dash/timeline')}`, answer('timeline', { data: data.timeline ?? [] }));
  fake.route(`GET ${sapi('/aiinterview/dash/skills')}`, answer('skills', { data: { skills: data.skills ?? [], unlabelled: 0 } }));
  fake.route(`GET ${sapi('/aiinterview/dash/recent_interviews')}`, answer('recent', { data: data.recent ?? [] }));
  return seen;
}
