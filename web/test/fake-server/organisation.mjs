// The organisation pages' endpoints of the fake server: institutes, their administrators,
// franchise administrators and instructors, kept in the first screens' lists (firstScreens.mjs)
// and changed by what the pages send; with the user calls of users.mjs over every kind of user.
import { setActive, applyChange, blank, keepPassword, schoolOf, stamp, userRoutes } from './users.mjs';
import { studentFields } from './students.mjs';
import { employeeFields } from './staff.mjs';

const json = (status, body) => ({ status, body });

const instituteFields = ['name', 'owner_name', 'email', 'gst_no', 'address', 'state', 'city', 'contact_no', 'base_url', 'description'];

/** One page of `rows` as the lists answer it (limit -1: all), with the total under `totalKey` too. */
function page(rows, url, totalKey, matches = () => true, view = (r) => r) {
  const search = (url.searchParams.get('search') ?? '').trim().toLowerCase();
  const all = rows.filter((r) => matches(r) && (!search || JSON.stringify([r.name, r.first_name, r.last_name, r.email]).toLowerCase().includes(search)));
  const limit = Number(url.searchParams.get('limit') ?? all.length);
  const at = Number(url.searchParams.get('page') ?? 1);
  const shown = limit < 0 ? all : all.slice((at - 1) * limit, at * limit);
  return json(200, { data: shown.map(view), total: all.length, [totalKey]: all.length });
}

/**
 * The routes over `data` (createFirstScreenData: schools, teachers, instituteAdmins,
 * franchiseAdmins, students), `staff` (createStaffData) and the sign-in's fixture `accounts`.
 */
export function organisationRoutes(data, staff, accounts, user) {
  const signedIn = (answer) => (req, body, params, url) => (user(req) ? answer(req, body, params, url) : json(401, { message: 'Unauthorized' }));
  const school = (id) => schoolOf(data.schools, id);
  // a user's institute: an id the server knows; its name is read from the institute as it is now
  const schoolCheck = (k, v) => (k === 'school_id' && v !== null && v !== '' && !school(v) ? 'School not found' : null);
  const withSchoolName = (record) => {
    const s = school(record.school_id);
    return s ? { ...record, school_name: s.name } : record;
  };
  const person = (fields, extra = []) => ({ fields: ['first_name', 'last_name', 'email', ...extra], required: ['first_name', 'email'], check: schoolCheck, ...fields });
  const kinds = [
    { rows: () => data.teachers, key: 'user_id', ...person({}, ['school_id', 'is_demo']) },
    { rows: () => data.instituteAdmins, key: 'user_id', ...person({}, ['school_id']) },
    { rows: () => data.franchiseAdmins, key: 'user_id', ...person({}) },
    { rows: () => data.students.students, key: 'id', ...studentFields, check: schoolCheck },
    { rows: () => staff.employees, key: 'id', ...employeeFields },
  ];
  const users = userRoutes(kinds, accounts, user, (record) => ('school_name' in record ? withSchoolName(record) : record));
  const nextUser = () => (data.nextUserId = (data.nextUserId ?? 2000) + 1);
  const created = (record, password) => {
    const at = stamp();
    Object.assign(record, { active: 1, created_at: at, updated_at: at });
    keepPassword(record, password);
    return record;
  };
  const missing = (body, keys) => keys.find((k) => blank(body?.[k]));
  const franchise = (id) => data.franchiseAdmins.find((a) => String(a.user_id) === String(id));
  // the institutes mapped to an administrator as they are now
  const franchiseView = (a) => ({ ...a, schools: a.schools.filter((m) => school(m.id)).map((m) => ({ id: m.id, name: school(m.id).name })) });

  return {
    ...users,
    // institutes
    'GET /api/v1/school': signedIn((req, body, params, url) => {
      const type = url.searchParams.get('type');
      return page(data.schools, url, 'total_schools', (s) => type !== 'college' || s.is_clg);
    }),
    'GET /api/v1/school/:id': signedIn((req, body, params) => (school(params.id) ? json(200, { data: school(params.id) }) : json(404, { message: 'School not found' }))),
    'POST /api/v1/school': signedIn((req, body) => {
      const gap = missing(body, [...instituteFields, 'password']);
      if (gap) return json(400, { message: `${gap} is required` });
      const s = created({ id: (data.nextSchoolId = (data.nextSchoolId ?? 100) + 1), ...Object.fromEntries(instituteFields.map((k) => [k, String(body[k]).trim()])), is_clg: false }, body.password);
      data.schools.push(s);
      return json(200, { message: 'School created', data: s });
    }),
    'PATCH /api/v1/school/:id': signedIn((req, body, params) => {
      const s = school(params.id);
      if (!s) return json(404, { message: 'School not found' });
      return applyChange(s, body, { fields: instituteFields, required: instituteFields }) ?? json(200, { message: 'School updated', data: s });
    }),
    'PATCH /api/v1/school/status/:id': signedIn((req, body, params) => {
      const s = school(params.id);
      if (!s) return json(404, { message: 'School not found' });
      return setActive(s, body);
    }),
    'DELETE /api/v1/school/:id': signedIn((req, body, params) => {
      const at = data.schools.findIndex((s) => String(s.id) === params.id);
      if (at < 0) return json(404, { message: 'School not found' });
      data.schools.splice(at, 1);
      return json(200, { message: 'School deleted' });
    }),

    // institute administrators
    'GET /api/v1/institute_admin': signedIn((req, body, params, url) => page(data.instituteAdmins, url, 'total_admins', undefined, withSchoolName)),
    'GET /api/v1/institute_admin/:id': signedIn((req, body, params) => {
      const admin = data.instituteAdmins.find((a) => String(a.user_id) === params.id);
      return admin ? json(200, { data: withSchoolName(admin) }) : json(404, { message: 'Institute admin not found' });
    }),
    'POST /api/v1/institute_admin': signedIn((req, body) => {
      const gap = missing(body, ['first_name', 'last_name', 'email', 'password', 'school_id']);
      if (gap) return json(400, { message: `${gap} is required` });
      if (!school(body.school_id)) return json(400, { message: 'School not found' });
      const admin = created({ user_id: nextUser(), first_name: body.first_name, last_name: body.last_name, email: body.email, school_id: Number(body.school_id), school_name: '', role_id: 4 }, body.password);
      data.instituteAdmins.push(admin);
      return json(200, { message: 'Institute admin created', data: withSchoolName(admin) });
    }),
    'PATCH /api/v1/institute_admin/status/:id': signedIn((req, body, params) => {
      const admin = data.instituteAdmins.find((a) => String(a.user_id) === params.id);
      if (!admin) return json(404, { message: 'Institute admin not found' });
      return setActive(admin, body);
    }),

    // franchise administrators and the institutes mapped to them
    'GET /api/v1/franchise_admin': signedIn((req, body, params, url) => page(data.franchiseAdmins, url, 'total_admins', undefined, franchiseView)),
    'GET /api/v1/franchise_admin/schools': signedIn(() => json(200, { data: data.schools.map((s) => ({ id: s.id, name: s.name })) })),
    'GET /api/v1/franchise_admin/:id': signedIn((req, body, params) => (franchise(params.id) ? json(200, { data: franchiseView(franchise(params.id)) }) : json(404, { message: 'Franchise admin not found' }))),
    'POST /api/v1/franchise_admin': signedIn((req, body) => {
      const gap = missing(body, ['first_name', 'last_name', 'email', 'password']);
      if (gap) return json(400, { message: `${gap} is required` });
      const ids = Array.isArray(body.school_ids) ? body.school_ids : [];
      if (ids.some((id) => !school(id))) return json(400, { message: 'School not found' });
      const admin = created({ user_id: nextUser(), first_name: body.first_name, last_name: body.last_name, email: body.email, role_id: 5, schools: ids.map((id) => ({ id: school(id).id, name: school(id).name })) }, body.password);
      data.franchiseAdmins.push(admin);
      return json(200, { message: 'Franchise admin created', data: franchiseView(admin) });
    }),
    'PATCH /api/v1/franchise_admin/:id': signedIn((req, body, params) => {
      const admin = franchise(params.id);
      if (!admin) return json(404, { message: 'Franchise admin not found' });
      return applyChange(admin, body, { fields: ['first_name', 'last_name', 'email'], required: ['first_name', 'last_name', 'email'] }) ?? json(200, { message: 'Franchise admin updated' });
    }),
    'POST /api/v1/franchise_admin/insert': signedIn((req, body) => {
      const admin = franchise(body?.admin_id);
      if (!admin) return json(404, { message: 'Franchise admin not found' });
      const ids = Array.isArray(body.school_ids) ? body.school_ids : [];
      if (!ids.length) return json(400, { message: 'school_ids is required' });
      if (ids.some((id) => !school(id))) return json(400, { message: 'School not found' });
      for (const id of ids) if (!admin.schools.some((s) => String(s.id) === String(id))) admin.schools.push({ id: school(id).id, name: school(id).name });
      admin.updated_at = stamp();
      return json(200, { message: 'Institutes mapped' });
    }),
    'DELETE /api/v1/franchise_admin/mapping/:id': signedIn((req, body, params, url) => {
      const admin = franchise(url.searchParams.get('admin_id'));
      if (!admin) return json(404, { message: 'Franchise admin not found' });
      const at = admin.schools.findIndex((s) => String(s.id) === params.id);
      if (at < 0) return json(404, { message: 'Mapping not found' });
      admin.schools.splice(at, 1);
      admin.updated_at = stamp();
      return json(200, { message: 'Institute unmapped' });
    }),

    // instructors
    'GET /api/v1/user/teachers': signedIn((req, body, params, url) => {
      const only = url.searchParams.get('schoolId');
      const type = url.searchParams.get('type');
      const kind = (t) => !type || (type === 'college') === Boolean(school(t.school_id)?.is_clg);
      return page(data.teachers, url, 'total_teachers', (t) => (!only || String(t.school_id) === only) && kind(t), withSchoolName);
    }),
    'POST /api/v1/user/teachers': signedIn((req, body) => {
      const gap = missing(body, ['first_name', 'last_name', 'email', 'password', 'school_id']);
      if (gap) return json(400, { message: `${gap} is required` });
      if (!school(body.school_id)) return json(400, { message: 'School not found' });
      const t = created({ user_id: nextUser(), first_name: body.first_name, last_name: body.last_name, email: body.email, school_id: Number(body.school_id), school_name: '', is_demo: Number(body.is_demo) === 1 ? 1 : 0, role_id: 2 }, body.password);
      data.teachers.push(t);
      return json(200, { message: 'Instructor added', data: withSchoolName(t) });
    }),
  };
}
