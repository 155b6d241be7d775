// The staff pages' endpoints of the fake server: employees and roles kept in memory, multipart
// fields for the request log, and a stand-in for direct uploads to a storage address.
const json = (status, body) => ({ status, body });

/** A few employees and two roles; tests change them through the returned object. */
export function createStaffData() {
  return {
    employees: [
      { id: 611, first_name: 'Esme', last_name: 'Employee', email: 'esme@example.test', role_id: 1, active: 1 },
      { id: 612, first_name: 'Oren', last_name: 'Operator', email: 'oren@example.test', role_id: 2, active: 0 },
    ],
    roles: [
      { id: 1, name: 'Course Manager', permissions: JSON.stringify({ courses: ['visible', 'add', 'update'], categories: ['visible'] }) },
      { id: 2, name: 'Reporter', permissions: JSON.stringify({ 'lab reports': ['visible'], 'quiz report': ['visible'] }) },
    ],
  };
}

/** Default answers; `user(req)` is the signed-in user's claims or null. */
export function staffRoutes(data, user) {
  const signedIn = (answer) => (req, body, params, url) => (user(req) ? answer(req, body, params, url) : json(401, { message: 'Unauthorized' }));
  const find = (id) => data.employees.find((e) => String(e.id) === String(id));
  return {
    'GET /api/v1/employee': signedIn((req, body, params, url) => {
      const page = Number(url.searchParams.get('page') ?? 1);
      const limit = Number(url.searchParams.get('limit') ?? 10);
      const search = (url.searchParams.get('search') ?? '').toLowerCase();
      const all = data.employees.filter((e) => !search || `${e.first_name} ${e.last_name} ${e.email}`.toLowerCase().includes(search));
      return json(200, { data: all.slice((page - 1) * limit, page * limit), total: all.length });
    }),
    'POST /api/v1/employee': signedIn((req, body) => {
      const id = 700 + data.employees.length;
      data.employees.push({ id, ...body, active: 1 });
      return json(200, { message: 'created', data: { id } });
    }),
    'GET /api/v1/employee/:id': signedIn((req, body, params) => (find(params.id) ? json(200, { data: find(params.id) }) : json(404, { message: 'Not found' }))),
    'PATCH /api/v1/employee/:id': signedIn((req, body, params) => (find(params.id) ? (Object.assign(find(params.id), body), json(200, { message: 'updated' })) : json(404, { message: 'Not found' }))),
    'DELETE /api/v1/employee/:id': signedIn((req, body, params) => {
      data.employees = data.employees.filter((e) => String(e.id) !== params.id);
      return json(200, { message: 'deleted' });
    }),
    'PATCH /api/v1/user/status/:id': signedIn(() => json(200, { message: 'updated' })),
    'GET /api/v1/roles': signedIn(() => json(200, { data: data.roles })),
    'POST /api/v1/roles': signedIn((req, body) => (data.roles.push({ id: data.roles.length + 1, ...body }), json(200, { message: 'created' }))),
    'PATCH /api/v1/roles/:id': signedIn(() => json(200, { message: 'updated' })),
    'DELETE /api/v1/roles/:id': signedIn(() => json(200, { message: 'deleted' })),
  };
}

/** The fields of a multipart body: text as it is, files as {filename, type, size}; null for other bodies. */
export async function multipartFields(contentType, bytes) {
  if (!/^multipart\/form-data/i.test(contentType ?? '')) return null;
  try {
    const form = await new Response(bytes, { headers: { 'content-type': contentType } }).formData();
    const out = {};
    for (const [name, value] of form.entries()) {
      // a file's first bytes tell what it really holds
      out[name] = typeof value === 'string' ? value : { filename: value.name, type: value.type, size: value.size, head: Buffer.from(await value.slice(0, 16).arrayBuffer()).toString('hex') };
    }
    return out;
  } catch {
    return null;
  }
}

/**
 * A storage address for direct uploads: `PUT {origin}/upload/{key}` answers 200, another status
 * such as 403 or 500, or nothing at all ("hang"), as `mode` says. `received` lists the keys,
 * sizes and types that arrived; the full requests, headers included, are in the fake's log.
 */
export function installUploadStandIn(fake, mode = 200) {
  const received = [];
  const stand = { mode, received, url: (key) => `${fake.origin}/upload/${encodeURIComponent(key)}` };
  fake.route('PUT /upload/:key', (req, body, params) => {
    received.push({ key: params.key, size: Number(req.headers['content-length'] ?? 0), type: req.headers['content-type'] ?? '' });
    if (stand.mode === 'hang') return new Promise(() => {});
    if (stand.mode === 200) return { status: 200, raw: '', type: 'text/plain' };
    return json(stand.mode, { message: stand.mode === 403 ? 'Request has expired' : 'Storage error' });
  });
  return stand;
}
