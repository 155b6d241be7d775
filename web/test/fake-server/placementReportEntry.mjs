// The entry report's two endpoints on the fake server. Like the platform, they answer 401 without
// a signed-in user and 403 to anyone but the student and placement staff.
import { decodeToken } from './server.mjs';

const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1${path}`;

/** A test of a topic; `score` adds the student's attempt. */
export const entryTest = (id, title, score) => ({ cta_id: id, cta_attachment_id: id * 10, title, ...(score === undefined ? {} : { Attempt: { ctaa_percentage: score } }) });

/**
 * data: { overview (the entry with its Rounds), ranking ({ average, rank }), staff (user ids that may
 * see any report), status (forces this status on both calls), hold (a promise both replies wait for) }. Returns the calls seen, each with
 * its path and query.
 */
export function installEntryReport(fake, data) {
  const calls = [];
  const answer = (body) => async (req, _body, _params, url) => {
    calls.push({ path: url.pathname, query: Object.fromEntries(url.searchParams) });
    await data.hold;
    if (data.status) return json(data.status, { message: 'Refused' });
    const auth = req.headers.authorization ?? '';
    const claims = auth.startsWith('Bearer ') ? decodeToken(auth.slice(7)) : null;
    if (!claims?.user_id) return json(401, { message: 'Unauthorized' });
    const allowed = String(claims.user_id) === url.searchParams.get('user_id') || (data.staff ?? []).includes(claims.user_id);
    return allowed ? json(200, { data: body }) : json(403, { message: 'Forbidden' });
  };
  fake.route(`GET ${sapi('/company/dashboard/details/company/overview')}`, answer(data.overview));
  fake.route(`GET ${sapi('/company/dashboard/details/company/ranking')}`, answer(data.ranking ?? {}));
  return calls;
}
