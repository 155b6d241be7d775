// The catalogue pages' endpoints for the browser tests: two categories with semesters, a few
// courses in the shared catalogue, a course import whose status tests script, staff subjects and
// DSA statistics. Installed per test environment. Categories and courses keep what is written.
import { tokenUser } from './server.mjs';
import { formField } from './resume.mjs';
import { stamp } from './users.mjs';

const json = (status, body) => ({ status, body });
const unauthorised = json(401, { message: 'Unauthorized' });
const categoryText = ['code', 'class_name', 'name', 'slug', 'parent', 'school_id', 'is_b2c', 'order_for_sort', 'product_id'];
/** Whether a multipart body carries a file under `name`. */
const hasFile = (raw, name) => new RegExp(`name="${name}"; filename=`).test(String(raw ?? ''));
const sapi = (path) => `/sapi/v1${path}`;

/** PATCH /admin/coursesv2/ over course `c`: the metadata and status sent are kept, nothing else; the version moves. */
export function updateCourseRecord(c, body) {
  if (!body || typeof body !== 'object' || ('title' in body && !String(body.title ?? '').trim())) return json(400, { message: 'Title is required' });
  for (const k of ['title', 'short_description', 'language', 'level', 'is_inst', 'school_id']) if (k in body) c[k] = body[k];
  if ('active' in body) c.active = body.active ? 1 : 0;
  c.updated_at = stamp();
  return json(200, { message: 'updated' });
}

export function createCatalogueData() {
  return {
    categories: [
      { id: 5, code: 'BSC', class_name: 'B.Sc. Maths', name: 'Mathematics', order_for_sort: 1, school_id: '[11]', thumbnail: '', icon: '' },
      { id: 6, code: 'BSP', class_name: 'B.Sc. Physics', name: 'Physics', order_for_sort: 2, school_id: '[11]', thumbnail: '', icon: '' },
    ],
    courses: [
      { course_id: 71, title: 'Algebra Basics', active: 1, is_free: 1, published_at: null, needs_sync: 1, total_sections: 2, total_lessons: 5 },
      { course_id: 72, title: 'Vectors', active: 0, is_free: 0, price: 400, published_at: '2026-01-10T08:00:00Z', needs_sync: 1, total_sections: 1, total_lessons: 3 },
      { course_id: 73, title: 'Calculus', active: 1, is_free: 1, published_at: '2026-01-02T08:00:00Z', needs_sync: 0, total_sections: 4, total_lessons: 12 },
    ],
    /** Status replies handed out in turn; the last one repeats. */
    importStatuses: [{ status: 'Processing' }, { status: 'Success', data: { created: 2, updated: 1, skipped: 0, no_subject: 2 } }],
    subjects: [
      { sub_category_id: 31, name: 'Algebra', class_id: 5, class_name: 'B.Sc. Maths', thumbnail: '' },
      { sub_category_id: 32, name: 'Geometry', class_id: 5, class_name: 'B.Sc. Maths', thumbnail: '' },
    ],
    dsa: {
      data: {
        roster: 3,
        cards: { practising: 1, no_activity: 1, stuck: 1, help_only: 0, top_stuck_question: 'Two Sum' },
        median_active_minutes: 42,
        students: [
          { user_id: 901, name: 'Ravi Kumar', email: 'ravi@example.test', solved: 4, attempted_unsolved: 1, clean_passes: 3, assisted_passes: 1, submits: 12, passes: 4, active_days: 3, active_minutes: 80, activity: [1, 0, 2, 0, 1, 0, 0] },
          { user_id: 902, name: 'Mira Shah', email: 'mira@example.test', solved: 0, attempted_unsolved: 0, clean_passes: 0, assisted_passes: 0, submits: 0, passes: 0, active_days: 0, active_minutes: 0, activity: [0, 0, 0, 0, 0, 0, 0], last_active_at: null },
        ],
        stuck: [],
        hardest: [{ question_id: 1, title: 'Two Sum', attempts: 9, fails: 6, errors: 2 }],
        total: 2,
      },
    },
  };
}

/** The operations the catalogue's imports start; the status call answers these. */
export const catalogueImports = ['op-77', 'op-78'];

export function installCatalogueRoutes(fake, data = createCatalogueData()) {
  let statusCalls = 0;
  data.nextCourseId ??= 100;
  const category = (id) => data.categories.find((c) => String(c.id) === String(id));
  const course = (url) => data.courses.find((c) => String(c.course_id) === url.searchParams.get('course_id'));
  /** The sent form's texts over the record; a picture sent is stored under an address of its own. */
  const writeCategory = (c, raw) => {
    for (const k of categoryText) {
      const v = formField(raw, k);
      if (v !== null) c[k] = k === 'order_for_sort' ? Number(v) : v;
    }
    for (const k of ['thumbnail', 'icon']) if (hasFile(raw, k)) c[k] = `${fake.origin}/pictures/category-${c.id}-${k}-${Date.now()}.png`;
    c.updated_at = stamp();
  };
  const routes = {
    'GET /api/v1/school': () => json(200, { data: [{ id: 11, name: 'Fixture School' }, { id: 12, name: 'Second School' }] }),
    'GET /api/v1/classes': () => json(200, { classes: data.categories.map((c) => ({ id: c.id, name: c.class_name })) }),
    'GET /api/v1/classesbyschoolid': () => json(200, { classes: data.categories.map((c) => ({ id: c.id, name: c.class_name })) }),
    'GET /api/v1/subjects/:id': (req, body, params) => json(200, { subjects: params.id === '5' ? [{ id: 31, name: 'Algebra' }, { id: 32, name: 'Geometry' }] : [{ id: 41, name: 'Mechanics' }] }),
    'GET /api/v1/admin/categories': () => json(200, { data: data.categories }),
    'POST /api/v1/admin/categories': (req, body) => {
      if (!tokenUser(req)) return unauthorised;
      if (!formField(body, 'class_name') || !formField(body, 'name')) return json(400, { message: 'class_name and name are required' });
      const id = Math.max(0, ...data.categories.map((c) => Number(c.id) || 0)) + 1;
      const c = { id, thumbnail: '', icon: '', created_at: stamp() };
      writeCategory(c, body);
      data.categories.push(c);
      return json(200, { message: 'created', data: c });
    },
    'PATCH /api/v1/admin/categories/:id': (req, body, params) => {
      if (!tokenUser(req)) return unauthorised;
      const c = category(params.id);
      if (!c) return json(404, { message: 'Category not found' });
      if (formField(body, 'class_name') === '' || formField(body, 'name') === '') return json(400, { message: 'class_name and name are required' });
      writeCategory(c, body);
      return json(200, { message: 'updated', data: c });
    },
    'DELETE /api/v1/admin/categories/:id': (req, body, params) => {
      if (!tokenUser(req)) return unauthorised;
      if (!category(params.id)) return json(404, { message: 'Category not found' });
      data.categories = data.categories.filter((c) => String(c.id) !== params.id);
      return json(200, { message: 'deleted' });
    },
    'GET /api/v1/admin/categories/price': () => json(200, { data: { price: 500 } }),
    'POST /api/v1/admin/categories/price': () => json(200, { message: 'updated' }),
    'POST /api/v1/admin/system/auto_copy_subjects': () => json(200, { message: 'copied' }),
    'GET /api/v1/admin/batch/:id': () => json(200, { data: { description: 'About', requirements: 'None', learnings: 'Much' } }),
    'POST /api/v1/admin/batch/:id': () => json(200, { message: 'updated' }),
    'GET /api/v1/admin/coursesv2': () => json(200, { data: data.courses, total: data.courses.length }),
    'GET /api/v1/admin/coursesv2/counts': () => {
      const active = data.courses.filter((c) => Number(c.active) === 1).length;
      const waiting = data.courses.filter((c) => Number(c.needs_sync) === 1).length;
      return json(200, { data: { active, pending: data.courses.length - active, up_to_date: data.courses.length - waiting, needs_sync: waiting } });
    },
    'POST /api/v1/admin/coursesv2/sync': (req, body, params, url) => {
      if (!tokenUser(req)) return unauthorised;
      const c = course(url);
      if (!c) return json(404, { message: 'Course not found' });
      Object.assign(c, { needs_sync: 0, published_at: stamp(), updated_at: stamp() });
      return json(200, { message: 'synced' });
    },
    'POST /api/v1/admin/coursesv2/clone': (req, body, params, url) => {
      if (!tokenUser(req)) return unauthorised;
      const from = course(url);
      if (!from) return json(404, { message: 'Course not found' });
      if (typeof body?.title !== 'string' || !body.title.trim()) return json(400, { message: 'title is required' });
      const copy = { ...from, course_id: data.nextCourseId++, title: body.title.trim(), active: 0, published_at: null, needs_sync: 1, updated_at: stamp() };
      data.courses.push(copy);
      return json(200, { data: { course_id: copy.course_id } });
    },
    'PATCH /api/v1/admin/coursesv2/': (req, body, params, url) => {
      if (!tokenUser(req)) return unauthorised;
      const c = course(url);
      return c ? updateCourseRecord(c, body) : json(404, { message: 'Course not found' });
    },
    'DELETE /api/v1/admin/coursesv2/': (req, body, params, url) => {
      if (!tokenUser(req)) return unauthorised;
      if (!course(url)) return json(404, { message: 'Course not found' });
      data.courses = data.courses.filter((c) => String(c.course_id) !== url.searchParams.get('course_id'));
      return json(200, { message: 'deleted' });
    },
    'POST /api/v1/admin/coursesv2/excel': () => json(200, { data: { operation_id: catalogueImports[0] } }),
    'POST /api/v1/admin/coursesv2/content/excel': () => json(200, { data: { operation_id: catalogueImports[1] } }),
    [`GET ${sapi('/insert/excel/status')}`]: () => json(200, data.importStatuses[Math.min(statusCalls++, data.importStatuses.length - 1)]),
    'GET /api/v1/admin/subjects': (req, body, params, url) => {
      const page = Number(url.searchParams.get('page') ?? 1);
      return json(200, { data: page === 1 ? data.subjects : [], total: data.subjects.length });
    },
    [`GET ${sapi('/code/teacher/dsa-stats')}`]: () => json(200, data.dsa),
  };
  for (const [k, h] of Object.entries(routes)) fake.route(k, h);
  return data;
}
