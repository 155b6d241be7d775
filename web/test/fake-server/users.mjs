// The calls every kind of user answers to (instructors, institute and franchise administrators,
// students, employees): one id space, GET/PATCH/DELETE /user/{id} and PATCH /user/status/{id},
// kept in the records of the kind that holds the id. Also the record clock and the passwords
// the server keeps and never answers.
const json = (status, body) => ({ status, body });

let last = 0;
/** The time of a change: now, and always later than the change before (two writes in one millisecond still move it). */
export function stamp() {
  last = Math.max(Date.now(), last + 1);
  return new Date(last).toISOString();
}

/** A record's first times, for fixtures made before any change. */
export const dated = (record, at = '2026-01-05T09:00:00.000Z') => ({ created_at: at, updated_at: at, ...record });

const passwords = new WeakMap();
/** Keeps a record's password where no answer reads it. */
export const keepPassword = (record, password) => {
  if (typeof password === 'string' && password) passwords.set(record, password);
};

export const blank = (v) => v === undefined || v === null || String(v).trim() === '';

/** The school of an id among `schools`, or null. */
export const schoolOf = (schools, id) => schools.find((s) => String(s.id) === String(id)) ?? null;

/**
 * Applies `body` to `record` as the server does: only the kind's `fields`, the password (of
 * records that have one) kept apart, `updated_at` moved. Answers the refusal (400) or null when
 * applied. `required` fields may not be sent blank; `check(name, value)` may refuse a value with a message.
 */
export function applyChange(record, body, { fields, required = [], check = () => null, password = true }) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) return json(400, { message: 'A JSON body is required' });
  const sent = Object.keys(body).filter((k) => fields.includes(k) || (password && k === 'password'));
  if (!sent.length) return json(400, { message: 'Nothing to update' });
  for (const k of sent) {
    if (required.includes(k) && blank(body[k])) return json(400, { message: `${k} is required` });
    const refused = check(k, body[k]);
    if (refused) return json(400, { message: refused });
  }
  if (sent.includes('password') && (typeof body.password !== 'string' || !body.password)) return json(400, { message: 'password must be text' });
  for (const k of sent) if (k !== 'password') record[k] = typeof body[k] === 'string' ? body[k].trim() : body[k];
  if (sent.includes('password')) keepPassword(record, body.password);
  record.updated_at = stamp();
  return null;
}

/** The active flag a status call sends: true/false or 1/0, else undefined. */
function activeOf(body) {
  const v = body?.active;
  if (v === true || v === 1 || v === '1') return 1;
  if (v === false || v === 0 || v === '0') return 0;
  return undefined;
}

/** A status call over `record`: the flag sent is kept and the version moves; anything else is refused. */
export function setActive(record, body) {
  const active = activeOf(body);
  if (active === undefined) return json(400, { message: 'active must be true or false' });
  record.active = active;
  record.updated_at = stamp();
  return json(200, { message: 'Status updated' });
}

/**
 * The user routes over `kinds`: [{ rows: () => array, key: 'id' | 'user_id', fields, required,
 * check }]. `fixtureUsers` are the accounts of the sign-in, who may change their own password;
 * `view(record)` is a record as answered (with what the server joins to it).
 */
export function userRoutes(kinds, fixtureUsers, user, view = (r) => r) {
  const find = (id) => {
    for (const kind of kinds) {
      const rows = kind.rows();
      const at = rows.findIndex((r) => String(r[kind.key]) === String(id));
      if (at >= 0) return { kind, rows, at, record: rows[at] };
    }
    return null;
  };
  const signedIn = (answer) => (req, body, params, url) => {
    const me = user(req);
    return me ? answer(me, body, params, url) : json(401, { message: 'Unauthorized' });
  };
  // a learner changes no one's record but their own
  const mayChange = (me, id) => String(me.user_id) === String(id) || Number(me.role_id) !== 3;
  return {
    'GET /api/v1/user/:id': signedIn((me, body, params) => {
      const hit = find(params.id);
      return hit ? json(200, { data: view(hit.record) }) : json(404, { message: 'User not found' });
    }),
    'PATCH /api/v1/user/:id': signedIn((me, body, params) => {
      if (!mayChange(me, params.id)) return json(403, { message: 'Forbidden' });
      const hit = find(params.id);
      if (!hit) {
        // an account of the sign-in changing its own password
        const own = String(me.user_id) === params.id && fixtureUsers.some((u) => String(u.user_id) === params.id);
        if (!own) return json(404, { message: 'User not found' });
        return typeof body?.password === 'string' && body.password ? json(200, { message: 'Password updated' }) : json(400, { message: 'No password' });
      }
      return applyChange(hit.record, body, hit.kind) ?? json(200, { message: 'User updated', data: view(hit.record) });
    }),
    'DELETE /api/v1/user/:id': signedIn((me, body, params) => {
      if (Number(me.role_id) === 3) return json(403, { message: 'Forbidden' });
      const hit = find(params.id);
      if (!hit) return json(404, { message: 'User not found' });
      hit.rows.splice(hit.at, 1);
      return json(200, { message: 'User deleted' });
    }),
    'PATCH /api/v1/user/status/:id': signedIn((me, body, params) => {
      if (Number(me.role_id) === 3) return json(403, { message: 'Forbidden' });
      const hit = find(params.id);
      if (!hit) return json(404, { message: 'User not found' });
      return setActive(hit.record, body);
    }),
  };
}
