// The learner's side of contests on the fake server: starting an attempt, the attempts of the
// result page and the topic tags of the problem list; the staff's create, update and delete of
// the contest records, which live with the contests.
import { stamp } from './users.mjs';

export function createHackathonAttempts() {
  return {
    /** hackathon id → [{ attachment_id, flag, created_at }] as GET /hackathon/details/{id} answers */
    attempts: new Map(),
    /** what GET /code/tags answers: [{ tag_id, tag }] */
    tags: [],
    /** the message of a start */
    startMessage: 'Hackathon started',
    /** hackathon id → the start reply's body, to answer one start differently */
    startReplies: new Map(),
    clear() {
      this.attempts.clear();
      this.tags = [];
      this.startReplies.clear();
    },
  };
}

/** `contests.failing` ("METHOD path" → status) makes these fail as it does the contest routes. */
export function hackathonRoutes(h, contests, user) {
  const unauthorised = { status: 401, body: { message: 'Unauthorized' } };
  const failed = (key) => {
    const status = contests.failing.get(key);
    return status ? { status, body: { message: `failed ${status}` } } : null;
  };
  let next = 1;
  return {
    'GET /api/v1/hackathon/user/:id': (req, body, params, url) => {
      if (!user(req)) return unauthorised;
      const failure = failed('GET /hackathon/user');
      if (failure) return failure;
      if (url.searchParams.get('flag') === 'ENDED') {
        // the attempt is over: the result page lists it ended, and a new start makes a new one
        const ended = (h.attempts.get(params.id) ?? []).find((a) => a.attachment_id === url.searchParams.get('attachment_id'));
        if (ended) ended.flag = 'ENDED';
        return { status: 200, body: { message: 'ok' } };
      }
      if (url.searchParams.get('flag') !== 'STARTED') return { status: 200, body: { message: 'ok' } };
      const given = h.startReplies.get(params.id);
      if (given) return { status: 200, body: given };
      const list = h.attempts.get(params.id) ?? [];
      // a started attempt is resumed, else a new one begins
      let attempt = list.find((a) => a.flag === 'STARTED');
      if (!attempt) {
        attempt = { attachment_id: `H${params.id}-${next++}`, flag: 'STARTED', created_at: new Date().toISOString() };
        h.attempts.set(params.id, [...list, attempt]);
      }
      return { status: 200, body: { message: h.startMessage, data: { attachment_id: attempt.attachment_id } } };
    },
    'GET /api/v1/hackathon/details/:id': (req, body, params) => {
      if (!user(req)) return unauthorised;
      const failure = failed('GET /hackathon/details');
      if (failure) return failure;
      const list = h.attempts.get(params.id) ?? [];
      return { status: 200, body: { Data: list, attempted_count: list.length, total_count: list.length } };
    },
    'GET /sapi/v1/code/tags': (req) => (user(req) ? { status: 200, body: { tags: h.tags } } : unauthorised),
    ...staffHackathonRoutes(contests, user),
  };
}

const contestFields = ['school_id', 'name', 'description', 'start_time', 'end_time', 'allowed_time', 'allowed_count', 'questions', 'question_list', 'is_active'];
const required = ['name', 'description', 'allowed_time', 'questions', 'question_list'];
const missing = (body) => required.some((k) => body?.[k] === undefined || body[k] === null || body[k] === '');

/** The staff's writes of contest records: kept in `contests.hackathons` as the list answers them. */
function staffHackathonRoutes(contests, user) {
  const unauthorised = { status: 401, body: { message: 'Unauthorized' } };
  const find = (id) => contests.hackathons.find((x) => String(x.id) === String(id));
  const nextId = () => Math.max(0, ...contests.hackathons.map((x) => Number(x.id) || 0)) + 1;
  return {
    'POST /api/v1/hackathon/create': (req, body) => {
      if (!user(req)) return unauthorised;
      if (missing(body)) return { status: 400, body: { message: 'Missing required fields' } };
      const now = stamp();
      const record = { id: nextId(), is_active: true, created_at: now, updated_at: now };
      for (const k of contestFields) if (k in body) record[k] = body[k];
      contests.hackathons.push(record);
      return { status: 200, body: { message: 'Hackathon created', data: record } };
    },
    'PATCH /api/v1/hackathon/update': (req, body) => {
      if (!user(req)) return unauthorised;
      if (body?.id === undefined || body.id === null) return { status: 400, body: { message: 'id is required' } };
      const record = find(body.id);
      if (!record) return { status: 404, body: { message: 'Hackathon not found' } };
      for (const k of contestFields) if (k in body) record[k] = body[k];
      record.updated_at = stamp();
      return { status: 200, body: { message: 'Hackathon updated', data: record } };
    },
    'DELETE /api/v1/hackathon/delete/:id': (req, body, params) => {
      if (!user(req)) return unauthorised;
      const at = contests.hackathons.findIndex((x) => String(x.id) === params.id);
      if (at < 0) return { status: 404, body: { message: 'Hackathon not found' } };
      contests.hackathons.splice(at, 1);
      return { status: 200, body: { message: 'Hackathon deleted' } };
    },
  };
}
