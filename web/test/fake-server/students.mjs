// The student pages' endpoints for the browser tests: one institute (11) with a course, two
// semesters, their divisions and batches, and a few students. The fake server's defaults hold one
// set (its user calls read and change the same students); a suite may install them again.
import { blank, dated, keepPassword, stamp } from './users.mjs';

const json = (status, body) => ({ status, body });

export function createStudentData() {
  return {
    students: [
      dated({ id: 901, first_name: 'Ravi', last_name: 'Kumar', email: 'ravi@example.test', enrollment_no: 'EN-1', mobile: '9000000001', school_id: 11, category: '[]', branch_id: 41, active: 1, is_demo: 0 }),
      dated({ id: 902, first_name: 'Mira', last_name: 'Shah', email: 'mira@example.test', enrollment_no: 'EN-2', mobile: '9000000002', school_id: 11, category: '[]', branch_id: 41, active: 1, is_demo: 0 }),
    ],
    nextId: 952,
    price: 1000,
    upload: { success_count: 10, failed_count: 2, failed_records: [{ email: 'a@x.test', reason: 'Duplicate email' }, { email: 'b@x.test', reason: 'Missing password' }] },
  };
}

/** What PATCH /user/{id} may change of a student (the user calls of users.mjs). */
export const studentFields = { fields: ['first_name', 'last_name', 'email', 'school_id', 'category_id', 'sub_category_id', 'is_demo', 'other_details', 'mobile'], required: ['first_name', 'email'] };

/** Installs the routes on `fake`; by default on the students its defaults hold, so its user calls see them. */
export function installStudentRoutes(fake, data = fake.firstScreens?.students ?? createStudentData()) {
  const routes = {
    'GET /api/v1/classesbyschoolid': () => json(200, { classes: [{ id: 10, name: 'Data Science' }] }),
    'GET /api/v1/subjects/:id': () => json(200, { subjects: [{ id: 21, name: 'Semester 1' }, { id: 22, name: 'Semester 2' }] }),
    'GET /api/v1/admin/categories/divisions': (req, body, params, url) =>
      json(200, { divisions: url.searchParams.get('sub_category_id') === '22' ? [{ id: 32, name: 'Division B' }] : [{ id: 31, name: 'Division A' }, { id: 33, name: 'Division C' }] }),
    'GET /api/v1/admin/categories/divisions/batch': (req, body, params, url) =>
      json(200, { data: url.searchParams.get('division_id') === '31' ? [{ id: 41, name: 'Batch 1' }, { id: 42, name: 'Batch 2' }] : [] }),
    'GET /api/v1/user/students': (req, body, params, url) => {
      const page = Number(url.searchParams.get('page') ?? 1);
      const limit = Number(url.searchParams.get('limit') ?? -1);
      const search = (url.searchParams.get('search') ?? '').toLowerCase();
      const all = data.students.filter((s) => !search || `${s.first_name} ${s.last_name ?? ''} ${s.email}`.toLowerCase().includes(search));
      return json(200, { data: limit < 0 ? all : all.slice((page - 1) * limit, page * limit), total: all.length });
    },
    'POST /api/v1/user/student': (req, body) => {
      const missing = ['first_name', 'email', 'school_id'].find((k) => blank(body?.[k]));
      if (missing) return json(400, { message: `${missing} is required` });
      const { password, ...fields } = body;
      const at = stamp();
      const student = { ...fields, id: data.nextId++, active: 1, created_at: at, updated_at: at };
      keepPassword(student, password);
      data.students.push(student);
      return json(200, { message: 'created', data: { id: student.id } });
    },
    'POST /api/v1/user/upload/:school': () => json(200, data.upload),
    'GET /api/v1/admin/categories/price': () => json(200, data.price ? { data: { price: data.price } } : { data: null }),
    'POST /api/v1/payments/order': (req, body) => json(200, { data: { id: 'order_77', amount: 295000, currency: 'INR', notes: body } }),
    'POST /api/v1/payments/final': () => json(200, { message: 'recorded' }),
    'POST /api/v1/admin/categories/divisions/student/update/bulk': () => json(200, { message: 'updated' }),
    'GET /api/v1/user/students_certs': () => json(200, { data: data.students }),
    'POST /api/v1/certificate/create_bulk': (req, body) => json(200, { data: body.records.slice(1).map((r) => ({ ...r, reason: 'No completed lessons' })) }),
  };
  for (const [k, h] of Object.entries(routes)) fake.route(k, h);
  return data;
}
