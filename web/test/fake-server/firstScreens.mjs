// What every route asks for on its first screen, answered by default so that each page opens
// populated: the fixtures of the per-suite installers, and a few lists of their own. Each answer
// of the API needs a signed-in user, as on the platform; tests still replace any of them with route().
import { installDashboard } from './dashboard.mjs';
import { installCatalogueRoutes } from './catalogue.mjs';
import { installStudentRoutes } from './students.mjs';
import { createStaffTestData, installStaffTestRoutes } from './staffTests.mjs';
import { installReportRoutes } from './reports.mjs';
import { installTestResultRoutes } from './testResults.mjs';
import { installOverview, learningEntry } from './placementOverview.mjs';
import { installInterviews } from './interview.mjs';

const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1${path}`;
const day = (offset) => new Date(Date.now() + offset * 86_400_000).toISOString().slice(0, 10);

/** The lists no installer holds; pages write some of them back (leaves, saved reports). */
export function createFirstScreenData() {
  const today = day(0);
  return {
    profile: {
      User: { user_id: 301, first_name: 'Lena', last_name: 'Learner', email: 'learner@example.test', enrollment_number: 'EN-301', roll_number: '12', image: '' },
      school_name: 'Fixture School',
      Mappings: [{ category_name: 'B.Sc. Maths', sub_category_name: 'Semester 1' }],
    },
    semesters: [{ sub_cat_id: 41, sub_cat_name: 'Semester 1' }, { sub_cat_id: 42, sub_cat_name: 'Semester 2' }],
    leaves: [{ leave_id: 5, leave_reason: 'Family wedding', leave_start_date: `${day(7)}T12:00:00.000Z`, leave_end_date: `${day(8)}T12:00:00.000Z` }],
    lectures: [
      { lecture_id: 1, course_title: 'Algebra', instructor_name: 'Ivo Instructor', instructor_id: 201, start_time: `${today}T09:00:00`, end_time: `${today}T10:00:00`, division_id: 31, category_id: 10, subcategory_id: 21, attendence: [{ is_present: 1 }] },
      { lecture_id: 2, course_title: 'Geometry', instructor_name: 'Tomas Teacher', instructor_id: 202, start_time: `${today}T11:00:00`, end_time: `${today}T12:00:00`, division_id: 31, category_id: 10, subcategory_id: 21, attendence: [] },
    ],
    teachers: [
      { user_id: 201, first_name: 'Ivo', last_name: 'Instructor', email: 'instructor@example.test', school_name: 'Fixture School', active: 1 },
      { user_id: 202, first_name: 'Tomas', last_name: 'Teacher', email: 'teacher@example.test', school_name: 'Fixture School', active: 1 },
    ],
    instituteAdmins: [{ user_id: 401, first_name: 'Ines', last_name: 'Institute', email: 'institute@example.test', school_name: 'Fixture School', active: 1 }],
    franchiseAdmins: [{ user_id: 501, first_name: 'Fred', last_name: 'Franchise', email: 'franchise@example.test', active: 1, schools: [{ id: 11, name: 'Fixture School' }] }],
    labStudents: [
      { user_id: 901, first_name: 'Ravi', last_name: 'Kumar', email: 'ravi@example.test', enrollment_no: 'EN-1' },
      { user_id: 902, first_name: 'Mira', last_name: 'Shah', email: 'mira@example.test', enrollment_no: 'EN-2' },
    ],
    models: [
      { am_id: 61, name: 'Human Heart', model_type: 'glb', attachment_url: null, hotspots: null, has_animation: 0 },
      { am_id: 62, name: 'Solar System', model_type: 'glb', attachment_url: null, hotspots: null, has_animation: 1 },
    ],
    templates: [{ rt_id: 'tpl-1', rt_name: 'Campus Classic', rt_show_to_students: 1, rt_design: JSON.stringify({ layout: { columns: 2 }, accentColor: '#1c7ed6' }) }],
    prepTests: [
      { placement_id: 81, title: 'Aptitude Mock 1', given_time: 30, description: 'Quant and reasoning' },
      { placement_id: 82, title: 'Verbal Mock', given_time: 20, description: 'Reading and grammar' },
    ],
    credits: 4,
    reports: [],
    roadmaps: [
      { roadmap: { roadmap_id: 1, name: 'Foundations', description: 'Arrays, strings and two pointers', is_public: true, progress: { total: 6, solved: 2 } } },
      { roadmap: { roadmap_id: 2, name: 'Trees and Graphs', description: 'Traversals and shortest paths', is_public: true, prereq_roadmap_id: 1, prereq_percent: 50, progress: { total: 8, solved: 0 } } },
    ],
  };
}

/** Routes of the installers and the lists above, each refusing a request without a signed-in user. */
export function firstScreenRoutes(origin, user, data = createFirstScreenData()) {
  const routes = {};
  const sink = { origin, route: (key, handler) => { routes[key] = handler; } };
  // later installers win where two answer the same call
  installCatalogueRoutes(sink);
  // pictures are files outside the API, which these defaults leave out
  const tests = createStaffTestData(origin);
  installStaffTestRoutes(sink, { ...tests, questions: tests.questions.map(({ question_image, ...q }) => q) });
  installStudentRoutes(sink);
  installDashboard(sink);
  installReportRoutes(sink);
  installTestResultRoutes(sink);
  installInterviews(sink);
  installOverview(sink, {
    inProgress: [learningEntry(1, 'Acme Corp')],
    completed: [learningEntry(2, 'Globex', { com_module_type: 'ROLE' })],
    newCount: 1,
    interviews: [{ id: 77, ai_interview_type: 'HR', percentage: 70, created_at: '2025-07-14T10:00:00Z' }],
  });
  const list = (rows, totalKey) => (req, body, params, url) => {
    const page = Number(url.searchParams.get('page') ?? 1);
    const limit = Number(url.searchParams.get('limit') ?? rows().length);
    const all = rows();
    const shown = limit < 0 ? all : all.slice((page - 1) * limit, page * limit);
    return json(200, { data: shown, total: all.length, ...(totalKey ? { [totalKey]: all.length } : {}) });
  };
  Object.assign(routes, {
    'GET /api/v1/student-profile': () => json(200, data.profile),
    'GET /api/v1/user/student/semesters': () => json(200, { data: data.semesters }),
    'GET /api/v1/student/leave': () => json(200, { data: { leaves: data.leaves } }),
    'POST /api/v1/student/leave': (req, body) => {
      const leave = { leave_id: 100 + data.leaves.length, leave_reason: body?.leave_reason, leave_start_date: body?.leave_start_date, leave_end_date: body?.leave_end_date };
      data.leaves.unshift(leave);
      return json(200, { message: 'Leave added', data: leave });
    },
    'DELETE /api/v1/student/leave/:id': (req, body, params) => {
      data.leaves = data.leaves.filter((l) => String(l.leave_id) !== params.id);
      return json(200, { message: 'Leave deleted' });
    },
    'GET /api/v1/teacher/lecture/new': () => json(200, { data: data.lectures }),
    'GET /api/v1/teacher/lecture/overall': list(() => data.lectures),
    'GET /api/v1/user/teachers': list(() => data.teachers, 'total_teachers'),
    'GET /api/v1/institute_admin': list(() => data.instituteAdmins, 'total_admins'),
    'GET /api/v1/franchise_admin': list(() => data.franchiseAdmins, 'total_admins'),
    'GET /api/v1/franchise_admin/schools': () => json(200, { data: [{ id: 11, name: 'Fixture School' }, { id: 12, name: 'Harbour College' }] }),
    'GET /api/v1/lab_reports': list(() => data.labStudents),
    'GET /api/v1/admin/zede_model': list(() => data.models, 'total_models'),
    'GET /api/v1/zede/models': list(() => data.models, 'total_models'),
    'GET /api/v1/classes/students/:id': () => json(200, { classes: [{ category_id: 5, category_name: 'B.Sc. Maths' }] }),
    'GET /api/v1/plag/get_credits': () => json(200, { data: { credits: data.credits } }),
    'GET /api/v1/plag/reports': (req, body, params, url) => {
      const search = (url.searchParams.get('search') ?? '').toLowerCase();
      const reports = data.reports.filter((r) => !search || String(r.title).toLowerCase().includes(search));
      return json(200, { data: { reports, total: reports.length, page: Number(url.searchParams.get('page') ?? 1) } });
    },
    'PATCH /api/v1/plag/reports/:id': (req, body, params) => {
      const r = data.reports.find((x) => String(x.id) === params.id);
      if (!r) return json(404, { message: 'Report not found' });
      r.title = body?.title;
      return json(200, { message: 'Report renamed' });
    },
    'DELETE /api/v1/plag/reports/:id': (req, body, params) => {
      data.reports = data.reports.filter((x) => String(x.id) !== params.id);
      return json(200, { message: 'Report deleted' });
    },
    'POST /api/v1/teacher/lecture': (req, body) => {
      const lecture = { ...body, lecture_id: 100 + data.lectures.length };
      data.lectures.push(lecture);
      return json(200, { message: 'Lecture created', data: lecture });
    },
    'PATCH /api/v1/teacher/lecture': (req, body, params, url) => {
      const l = data.lectures.find((x) => String(x.lecture_id) === url.searchParams.get('id'));
      if (!l) return json(404, { message: 'Lecture not found' });
      Object.assign(l, body);
      return json(200, { message: 'Lecture updated' });
    },
    'DELETE /api/v1/teacher/lecture': (req, body, params, url) => {
      data.lectures = data.lectures.filter((x) => String(x.lecture_id) !== url.searchParams.get('id'));
      return json(200, { message: 'Lecture deleted' });
    },
    'POST /api/v1/user/teachers': (req, body) => {
      const t = { user_id: 700 + data.teachers.length, first_name: body?.first_name, last_name: body?.last_name, email: body?.email, active: 1 };
      data.teachers.push(t);
      return json(200, { message: 'Instructor added', data: t });
    },
    [`GET ${sapi('/resume_templates')}`]: () => json(200, { data: data.templates }),
    [`GET ${sapi('/admin/resume_templates')}`]: () => json(200, { data: data.templates }),
    [`GET ${sapi('/admin/resume_templates/detail')}`]: (req, body, params, url) => {
      const t = data.templates.find((x) => x.rt_id === url.searchParams.get('id'));
      return t ? json(200, { data: t }) : json(404, { message: 'Template not found' });
    },
    [`POST ${sapi('/admin/resume_templates')}`]: (req, body) => {
      const t = { ...body, rt_id: `tpl-${data.templates.length + 1}` };
      data.templates.push(t);
      return json(200, { data: { rt_id: t.rt_id } });
    },
    [`PATCH ${sapi('/admin/resume_templates')}`]: (req, body, params, url) => {
      const t = data.templates.find((x) => x.rt_id === url.searchParams.get('id'));
      if (!t) return json(404, { message: 'Template not found' });
      Object.assign(t, body);
      return json(200, { message: 'Template updated' });
    },
    [`DELETE ${sapi('/admin/resume_templates')}`]: (req, body, params, url) => {
      data.templates = data.templates.filter((x) => x.rt_id !== url.searchParams.get('id'));
      return json(200, { message: 'Template deleted' });
    },
    [`GET ${sapi('/placement')}`]: list(() => data.prepTests),
    [`GET ${sapi('/code/roadmaps')}`]: () => json(200, { data: data.roadmaps }),
    [`GET ${sapi('/code/roadmaps/:id')}`]: (req, body, params) => {
      const found = data.roadmaps.find((r) => String(r.roadmap.roadmap_id) === params.id);
      return found ? json(200, { data: { ...found, next: [], playlists: [{ playlist_id: 9, name: 'Two pointers', total: 3, solved: 1 }] } }) : json(404, { message: 'Roadmap not found' });
    },
  });
  const signedIn = (handler) => (req, ...rest) => (user(req) ? handler(req, ...rest) : json(401, { message: 'Unauthorized' }));
  // only the API's calls: the installers' files (pictures, course trees) stay theirs to add
  const api = (key) => /^[A-Z]+ \/s?api\//.test(key);
  return Object.fromEntries(Object.entries(routes).filter(([key]) => api(key)).map(([key, handler]) => [key, signedIn(handler)]));
}
