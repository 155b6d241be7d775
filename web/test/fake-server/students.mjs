// The student pages' endpoints for the browser tests: one institute (11) with a course, two
// semesters, their divisions and batches, and a few students. Installed per test environment.
const json = (status, body) => ({ status, body });

export function createStudentData() {
  return {
    students: [
      { id: 901, first_name: 'Ravi', last_name: 'Kumar', email: 'ravi@example.test', enrollment_no: 'EN-1', mobile: '9000000001', school_id: 11, category: '[]', branch_id: 41, active: 1 },
      { id: 902, first_name: 'Mira', last_name: 'Shah', email: 'mira@example.test', enrollment_no: 'EN-2', mobile: '9000000002', school_id: 11, category: '[]', branch_id: 41, active: 1 },
    ],
    price: 1000,
    upload: { success_count: 10, failed_count: 2, failed_records: [{ email: 'a@x.test', reason: 'Duplicate email' }, { email: 'b@x.test', reason: 'Missing password' }] },
  };
}

export function installStudentRoutes(fake, data = createStudentData()) {
  const routes = {
    'GET /api/v1/school': () => json(200, { data: [{ id: 11, name: 'Fixture School' }] }),
    'GET /api/v1/classesbyschoolid': () => json(200, { classes: [{ id: 10, name: 'Data Science' }] }),
    'GET /api/v1/subjects/:id': () => json(200, { subjects: [{ id: 21, name: 'Semester 1' }, { id: 22, name: 'Semester 2' }] }),
    'GET /api/v1/admin/categories/divisions': (req, body, params, url) =>
      json(200, { divisions: url.searchParams.get('sub_category_id') === '22' ? [{ id: 32, name: 'Division B' }] : [{ id: 31, name: 'Division A' }, { id: 33, name: 'Division C' }] }),
    'GET /api/v1/admin/categories/divisions/batch': (req, body, params, url) =>
      json(200, { data: url.searchParams.get('division_id') === '31' ? [{ id: 41, name: 'Batch 1' }, { id: 42, name: 'Batch 2' }] : [] }),
    'GET /api/v1/user/students': () => json(200, { data: data.students, total: data.students.length }),
    'POST /api/v1/user/student': (req, body) => {
      const id = 950 + data.students.length;
      data.students.push({ id, ...body, active: 1 });
      return json(200, { message: 'created', data: { id } });
    },
    'POST /api/v1/user/upload/:school': () => json(200, data.upload),
    'GET /api/v1/admin/categories/price': () => json(200, data.price ? { data: { price: data.price } } : { data: null }),
    'POST /api/v1/payments/order': (req, body) => json(200, { data: { id: 'order_77', amount: 295000, currency: 'INR', notes: body } }),
    'POST /api/v1/payments/final': () => json(200, { message: 'recorded' }),
    'POST /api/v1/admin/categories/divisions/student/update/bulk': () => json(200, { message: 'updated' }),
    'PATCH /api/v1/user/:id': () => json(200, { message: 'updated' }),
    'GET /api/v1/user/students_certs': () => json(200, { data: data.students }),
    'POST /api/v1/certificate/create_bulk': (req, body) => json(200, { data: body.records.slice(1).map((r) => ({ ...r, reason: 'No completed lessons' })) }),
    // after the fixed /user/… paths, which it would otherwise shadow
    'GET /api/v1/user/:id': (req, body, params) => {
      const s = data.students.find((x) => String(x.id) === params.id);
      return s ? json(200, { data: s }) : json(404, { message: 'Not found' });
    },
  };
  for (const [k, h] of Object.entries(routes)) fake.route(k, h);
  return data;
}
