// The staff pages' endpoints of the fake server: employees and roles kept in memory, multipart
// fields for the request log, and a stand-in for direct uploads to a storage address.
import { applyChange, blank, dated, keepPassword, stamp } from './users.mjs';

const json = (status, body) => ({ status, body });

/** Permission-table text the server keeps: JSON of an object (or the empty list); null when it is not. */
const tableText = (v) => {
  if (typeof v !== 'string') return null;
  try {
    const t = JSON.parse(v);
    return t && typeof t === 'object' && (!Array.isArray(t) || t.length === 0) ? v : null;
  } catch {
    return null;
  }
};

/** A few employees and two roles; tests change them through the returned object. */
export function createStaffData() {
  const roles = [
    dated({ id: 1, name: 'Course Manager', permissions: JSON.stringify({ courses: ['visible', 'add', 'update'], categories: ['visible'] }) }),
    dated({ id: 2, name: 'Reporter', permissions: JSON.stringify({ 'lab reports': ['visible'], 'quiz report': ['visible'] }) }),
  ];
  // each started with its role's table
  const employee = (e) => dated({ ...e, issued_certificates: roles.find((r) => r.id === e.role_id).permissions });
  return {
    employees: [
      employee({ id: 611, first_name: 'Esme', last_name: 'Employee', email: 'esme@example.test', role_id: 1, active: 1 }),
      employee({ id: 612, first_name: 'Oren', last_name: 'Operator', email: 'oren@example.test', role_id: 2, active: 0 }),
    ],
    roles,
    nextEmployee: 702,
    nextRole: 3,
  };
}

/** What PATCH /user/{id} may change of an employee (the user calls of users.mjs). */
export const employeeFields = {
  fields: ['first_name', 'last_name', 'email', 'issued_certificates'],
  required: ['first_name', 'email'],
  check: (k, v) => (k === 'issued_certificates' && tableText(v) === null ? 'issued_certificates must be a permission table in JSON' : null),
};
const employeeEdit = { fields: ['first_name', 'last_name', 'email', 'role_id'], required: ['first_name', 'email', 'role_id'] };

/** Default answers; `user(req)` is the signed-in user's claims or null; `accounts` are the sign-in's fixture users. */
export function staffRoutes(data, user, accounts = []) {
  const signedIn = (answer) => (req, body, params, url) => (user(req) ? answer(req, body, params, url) : json(401, { message: 'Unauthorized' }));
  const find = (id) => data.employees.find((e) => String(e.id) === String(id));
  const role = (id) => data.roles.find((r) => String(r.id) === String(id));
  const roleCheck = (k, v) => (k === 'role_id' && !role(v) ? 'Role not found' : null);
  return {
    'GET /api/v1/employee': signedIn((req, body, params, url) => {
      const page = Number(url.searchParams.get('page') ?? 1);
      const limit = Number(url.searchParams.get('limit') ?? 10);
      const search = (url.searchParams.get('search') ?? '').toLowerCase();
      const all = data.employees.filter((e) => !search || `${e.first_name} ${e.last_name} ${e.email}`.toLowerCase().includes(search));
      return json(200, { data: all.slice((page - 1) * limit, page * limit), total: all.length });
    }),
    'POST /api/v1/employee': signedIn((req, body) => {
      const missing = ['first_name', 'email', 'password', 'role_id'].find((k) => blank(body?.[k]));
      if (missing) return json(400, { message: `${missing} is required` });
      if (!role(body.role_id)) return json(400, { message: 'Role not found' });
      const table = body.issued_certificates === undefined ? role(body.role_id).permissions : tableText(body.issued_certificates);
      if (table === null) return json(400, { message: 'issued_certificates must be a permission table in JSON' });
      const at = stamp();
      const e = { id: data.nextEmployee++, first_name: body.first_name, last_name: body.last_name ?? '', email: body.email, role_id: body.role_id, issued_certificates: table, active: 1, created_at: at, updated_at: at };
      keepPassword(e, body.password);
      data.employees.push(e);
      return json(200, { message: 'created', data: { id: e.id } });
    }),
    'GET /api/v1/employee/:id': signedIn((req, body, params) => (find(params.id) ? json(200, { data: find(params.id) }) : json(404, { message: 'Not found' }))),
    'PATCH /api/v1/employee/:id': signedIn((req, body, params) => {
      const e = find(params.id);
      if (!e) return json(404, { message: 'Not found' });
      return applyChange(e, body, { ...employeeEdit, check: roleCheck }) ?? json(200, { message: 'updated' });
    }),
    'DELETE /api/v1/employee/:id': signedIn((req, body, params) => {
      if (!find(params.id)) return json(404, { message: 'Not found' });
      data.employees = data.employees.filter((e) => String(e.id) !== params.id);
      return json(200, { message: 'deleted' });
    }),
    // an employee's own table, or a fixture account's (read at its sign-in)
    'GET /api/v1/employee/certificate/:id': signedIn((req, body, params) => {
      const e = find(params.id);
      const account = accounts.find((u) => String(u.user_id) === params.id);
      if (!e && !account) return json(404, { message: 'Not found' });
      return json(200, { data: { issued_certificates: e ? e.issued_certificates : JSON.stringify(account.issued_certificates ?? []) } });
    }),
    'GET /api/v1/roles': signedIn(() => json(200, { data: data.roles })),
    'POST /api/v1/roles': signedIn((req, body) => {
      if (blank(body?.name)) return json(400, { message: 'name is required' });
      const table = tableText(body.permissions ?? '{}');
      if (table === null) return json(400, { message: 'permissions must be a permission table in JSON' });
      const at = stamp();
      data.roles.push({ id: data.nextRole++, name: body.name.trim(), permissions: table, created_at: at, updated_at: at });
      return json(200, { message: 'created' });
    }),
    'PATCH /api/v1/roles/:id': signedIn((req, body, params) => {
      const r = role(params.id);
      if (!r) return json(404, { message: 'Role not found' });
      return applyChange(r, body, { fields: ['name', 'permissions'], required: ['name', 'permissions'], password: false, check: (k, v) => (k === 'permissions' && tableText(v) === null ? 'permissions must be a permission table in JSON' : null) }) ?? json(200, { message: 'updated' });
    }),
    'DELETE /api/v1/roles/:id': signedIn((req, body, params) => {
      if (!role(params.id)) return json(404, { message: 'Role not found' });
      data.roles = data.roles.filter((r) => String(r.id) !== params.id);
      return json(200, { message: 'deleted' });
    }),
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
