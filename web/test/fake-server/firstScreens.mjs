// What every route asks for on its first screen, answered by default so that each page opens
// populated: the fixtures of the per-suite installers, and a few lists of their own. Each answer
// of the API needs a signed-in user, as on the platform; tests still replace any of them with route().
import { boxGlb } from './boxModel.mjs';
import { installDashboard } from './dashboard.mjs';
import { catalogueImports, installCatalogueRoutes } from './catalogue.mjs';
import { createStudentData, installStudentRoutes } from './students.mjs';
import { dated } from './users.mjs';
import { createStaffTestData, installStaffTestRoutes } from './staffTests.mjs';
import { installReportRoutes } from './reports.mjs';
import { installTestResultRoutes } from './testResults.mjs';
import { installOverview, learningEntry } from './placementOverview.mjs';
import { installInterviews } from './interview.mjs';

const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1${path}`;
const day = (offset) => new Date(Date.now() + offset * 86_400_000).toISOString().slice(0, 10);

const hour = 3_600_000;

/** An entry of the learner's test list {overview, details, attempts}, open from/to hours from now. */
function learnerTest(id, title, fromHours, toHours, { attempts = 0, declared = 0 } = {}) {
  const at = (h) => new Date(Date.now() + h * hour).toISOString();
  const ids = Array.from({ length: attempts }, (_, i) => `ta-${id}-${i + 1}`);
  return {
    overview: {
      ot_id: String(id), ot_title: title, ot_desc: `About ${title}`, ot_total_marks: 10, ot_duration: 30, ot_negative_marking: 0,
      ot_passing_percentage: 40, ot_maximum_attempts: 3, ot_start_date: at(fromHours), ot_end_date: at(toHours),
      ot_result_declared: Boolean(declared), ot_is_active: true, ot_is_draft: false, ot_no_of_questions: 2, total_attempts: attempts,
      ot_campus_id: 11, campus_name: 'Fixture School', cat_id: '5', sub_cat_id: '41', division_id: '31',
      attempt_ids: ids.join(','), attempted_at: ids.map(() => at(fromHours + 1)).join(','),
    },
    details: { questions: [] },
    attempts: ids.map((ta_id) => ({ TestAttemptOverview: { ta_id, ta_test_id: String(id), ta_updated_at: at(fromHours + 1) } })),
  };
}

/** A 3D model record as GET /admin/zede_model/{id} answers it (the list rows have the same fields); its
 * file's address is made full once the server's origin is known. */
function model(am_id, name, extra = {}) {
  return {
    am_id, name, model_type: 'INTERNAL', attachment_url: `/models/${am_id}.glb`, hotspots: '[]', has_animation: 0,
    initial_camera_position_x: 0, initial_camera_position_y: 1.5, initial_camera_position_z: 4,
    tone_mapping_exposure: 1, mobile_camera_scale: 1.4, hexcode: '#ffffff', ...extra,
  };
}

/** The free check's result for a text: a match when it names the river, none otherwise. */
function plagResult(text) {
  const words = String(text).trim().split(/\s+/).filter(Boolean).length;
  const river = /river/i.test(text);
  return {
    similarity_score: river ? 41.6 : 0,
    severity: river ? 'medium' : 'low',
    word_count: words,
    matches: river ? [{ title: 'River notes', url: 'https://a.example/river', similarity: 0.42 }] : [],
  };
}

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
    // the organisation's people and institutes, as their editors read them (organisation.mjs)
    teachers: [
      dated({ user_id: 201, first_name: 'Ivo', last_name: 'Instructor', email: 'instructor@example.test', school_id: 11, school_name: 'Fixture School', is_demo: 0, role_id: 2, active: 1 }),
      dated({ user_id: 202, first_name: 'Tomas', last_name: 'Teacher', email: 'teacher@example.test', school_id: 11, school_name: 'Fixture School', is_demo: 0, role_id: 2, active: 1 }),
    ],
    instituteAdmins: [dated({ user_id: 401, first_name: 'Ines', last_name: 'Institute', email: 'institute@example.test', school_id: 11, school_name: 'Fixture School', role_id: 4, active: 1 })],
    /** Institutes as GET /school/{id} gives them: the fields the institute form sends, with the id and state. */
    schools: [
      {
        id: 11, name: 'Fixture School', owner_name: 'Ines Institute', email: 'institute@example.test', gst_no: '32ABCDE1234F1Z5', address: '1 College Road, Kochi',
        state: 'Kerala', city: 'Kochi', contact_no: '+91 98765 43210', base_url: 'https://fixture-school.example.test', description: 'The fixture institute', active: 1, is_clg: true,
      },
      {
        id: 12, name: 'Harbour College', owner_name: 'Hari Harbour', email: 'office@harbour.example.test', gst_no: '30FGHIJ5678K1Z2', address: '4 Dock Street, Panaji',
        state: 'Goa', city: 'Panaji', contact_no: '+91 83200 12345', base_url: 'https://harbour.example.test', description: 'A college by the sea', active: 1, is_clg: true,
      },
    ].map((s) => dated(s)),
    states: [{ id: 1, name: 'Kerala' }, { id: 2, name: 'Goa' }],
    cities: [{ id: 7, name: 'Kochi', state_id: 1 }, { id: 8, name: 'Panaji', state_id: 2 }],
    franchiseAdmins: [dated({ user_id: 501, first_name: 'Fred', last_name: 'Franchise', email: 'franchise@example.test', role_id: 5, active: 1, schools: [{ id: 11, name: 'Fixture School' }] })],
    students: createStudentData(),
    labStudents: [
      { user_id: 901, first_name: 'Ravi', last_name: 'Kumar', email: 'ravi@example.test', enrollment_no: 'EN-1' },
      { user_id: 902, first_name: 'Mira', last_name: 'Shah', email: 'mira@example.test', enrollment_no: 'EN-2' },
    ],
    models: [
      model(61, 'Human Heart', { hotspots: JSON.stringify([{ id: 1, label: 'Left ventricle', position: [120, -340, 80] }]) }),
      model(62, 'Solar System', { has_animation: 1 }),
    ],
    templates: [{ rt_id: 'tpl-1', rt_name: 'Campus Classic', rt_show_to_students: 1, rt_design: JSON.stringify({ layout: { columns: 2 }, accentColor: '#1c7ed6' }) }],
    prepTests: [
      { placement_id: 81, title: 'Aptitude Mock 1', given_time: 30, description: 'Quant and reasoning' },
      { placement_id: 82, title: 'Verbal Mock', given_time: 20, description: 'Reading and grammar' },
    ],
    // who took the first preparation test, and the marked sheet of the finished attempt
    prepAttempts: [
      { ppa_id: 811, first_name: 'Ravi', last_name: 'Kumar', attempt_count: 2, start_time: `${day(-2)}T09:00:00Z`, end_time: `${day(-2)}T09:24:00Z`, status: 'ENDED', score: 1, total_marks: 2 },
      { ppa_id: 812, first_name: 'Mira', last_name: 'Shah', attempt_count: 1, start_time: `${today}T08:00:00Z`, status: 'STARTED' },
    ],
    prepQuestions: [
      { tq_id: 1, question: 'What is 15% of 80?', question_type: 'SINGLE_CHOICE', blob: 'null', options: [{ tqo_id: 1, option: '10', blob: 'null' }, { tqo_id: 2, option: '12', blob: 'null' }] },
      { tq_id: 2, question: 'Next in 2, 6, 12, 20?', question_type: 'SINGLE_CHOICE', blob: 'null', options: [{ tqo_id: 3, option: '28', blob: 'null' }, { tqo_id: 4, option: '30', blob: 'null' }] },
    ],
    prepResult: {
      score: 1, total_marks: 2, time_taken: 840, end_reason: 'SUBMITTED',
      details: {
        sections: [
          { title: 'Quant', question_source: 'THEORY', questions: [
            { question_id: 1, question: 'What is 15% of 80?', answered: '2', correct_answer: '2', marks: 1, options: [{ tqo_id: 1, option: '10' }, { tqo_id: 2, option: '12' }] },
            { question_id: 2, question: 'Next in 2, 6, 12, 20?', answered: '3', correct_answer: '4', marks: 0, options: [{ tqo_id: 3, option: '28' }, { tqo_id: 4, option: '30' }] },
          ] },
        ],
      },
    },
    // the learner's online tests as the list sync sends them: one live, one to come, one over
    learnerTests: [
      learnerTest(71, 'Algebra & Graphs', -1, 2),
      learnerTest(73, 'Geometry Basics', 48, 50),
      learnerTest(74, 'Number Sense', -72, -48, { attempts: 1, declared: 1 }),
    ],
    team: [
      { team_id: 1, name: 'Asha Rao', designation: 'Founder', education: 'M.Tech', order_for_sort: 1, image: '' },
      { team_id: 2, name: 'Karl Berg', designation: 'Head of Content', education: 'M.Sc.', order_for_sort: 2, image: '' },
    ],
    // one catalogue entry's report for the learner: a round of one topic with a taken test
    entryReport: {
      com_id: 7, com_name: 'Acme Corp', com_module_type: 'COMPANY',
      Rounds: [{
        cr_id: 1, cr_name: 'Aptitude', cr_round_type: 'MCQ', cr_prev_round_id: null, cr_next_round_id: null,
        Topics: [{ crt_id: 11, crt_topic_name: 'Percentages', crt_prev_topic_id: null, crt_next_topic_id: null, Attachments: [{ cta_id: 110, cta_attachment_id: 1100, title: 'Percentages 1', Attempt: { ctaa_percentage: 60 } }] }],
      }],
    },
    entryRanking: { average: 57.4, rank: 4 },
    credits: 4,
    reports: [],
    /** Free plagiarism checks started, by operation key: polled once as processing, then done. */
    plagChecks: new Map(),
    roadmaps: [
      { roadmap: { roadmap_id: 1, name: 'Foundations', description: 'Arrays, strings and two pointers', is_public: true, progress: { total: 6, solved: 2 } } },
      { roadmap: { roadmap_id: 2, name: 'Trees and Graphs', description: 'Traversals and shortest paths', is_public: true, prereq_roadmap_id: 1, prereq_percent: 50, progress: { total: 8, solved: 0 } } },
    ],
  };
}

/** Routes of the installers and the lists above, each refusing a request without a signed-in user. */
/** The models' files, outside the API as on the platform's storage: one small box of ours for each. */
export function modelFileRoutes(origin, data) {
  return {
    'GET /models/:file': (req, body, params) =>
      data.models.some((m) => m.attachment_url === `${origin}/models/${params.file}`)
        ? { status: 200, type: 'model/gltf-binary', raw: boxGlb() }
        : json(404, { message: 'Not found' }),
  };
}

export function firstScreenRoutes(origin, user, data = createFirstScreenData()) {
  const routes = {};
  const sink = { origin, route: (key, handler) => { routes[key] = handler; } };
  // the server keeps its files' full addresses
  for (const m of data.models) if (m.attachment_url.startsWith('/')) m.attachment_url = `${origin}${m.attachment_url}`;
  // later installers win where two answer the same call
  installCatalogueRoutes(sink);
  // pictures are files outside the API, which these defaults leave out
  const tests = createStaffTestData(origin);
  const noPictures = (qs) => qs.map((q) => ({ ...q, otq_blob: '[]', options: q.options.map((o) => ({ ...o, oto_blob: '[]' })) }));
  installStaffTestRoutes(sink, {
    ...tests,
    questions: tests.questions.map(({ question_image, ...q }) => q),
    editorQuestions: Object.fromEntries(Object.entries(tests.editorQuestions).map(([id, qs]) => [id, noPictures(qs)])),
  });
  installStudentRoutes(sink, data.students);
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
  // one status call for every operation: the free checks below, the catalogue's imports otherwise
  const importStatus = routes[`GET ${sapi('/insert/excel/status')}`];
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
    'GET /api/v1/admin/attendence/cards/student': () => {
      const marked = data.lectures.filter((l) => (l.attendence ?? []).length);
      const present = marked.filter((l) => l.attendence.some((a) => a.is_present)).length;
      return json(200, { data: { total_lectures: marked.length, total_present: present, month_lectures: marked.length, month_present: present } });
    },
    'GET /api/v1/teacher/lecture/new': () => json(200, { data: data.lectures }),
    'GET /api/v1/teacher/lecture/overall': list(() => data.lectures),
    'GET /api/v1/states': () => json(200, { data: data.states }),
    'GET /api/v1/cities': () => json(200, { data: data.cities }),
    'GET /api/v1/lab_reports': list(() => data.labStudents),
    'GET /api/v1/admin/zede_model': list(() => data.models, 'total_models'),
    'GET /api/v1/zede/models': list(() => data.models, 'total_models'),
    'GET /api/v1/admin/zede_model/:id': (req, body, params) => {
      const found = data.models.find((m) => String(m.am_id) === params.id);
      return found ? json(200, { data: found }) : json(404, { message: 'Model not found' });
    },
    'POST /api/v1/plag/check/free': (req, body) => {
      const text = typeof body?.text === 'string' ? body.text : '';
      if (text.trim().length < 50) return json(400, { message: 'Text must be at least 50 characters' });
      if (typeof body?.language !== 'string' || !/^[a-z]{2}$/.test(body.language)) return json(400, { message: 'language is required' });
      const op_key = `plag-${data.plagChecks.size + 1}`;
      data.plagChecks.set(op_key, { text, polls: 0 });
      return json(200, { op_key });
    },
    [`GET ${sapi('/insert/excel/status')}`]: (req, body, params, url) => {
      const operation = url.searchParams.get('operation_id') ?? '';
      if (catalogueImports.includes(operation)) return importStatus(req, body, params, url);
      const check = data.plagChecks.get(operation);
      if (!check) return json(404, { message: 'Operation not found' });
      check.polls += 1;
      return json(200, check.polls < 2 ? { status: 'processing' } : { status: 'success', result: plagResult(check.text) });
    },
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
    'GET /api/v1/admin/teams': list(() => data.team, 'total_teams'),
    // nothing bought yet for a subject
    'POST /api/v1/payments/guest/order/status': (req, body) =>
      body?.subject_id ? json(200, { status: 'none', message: '' }) : json(400, { message: 'subject_id is required' }),
    // a learner's own report, or any for placement staff (the admin and the placement officer)
    ...Object.fromEntries(['overview', 'ranking'].map((part) => [`GET ${sapi(`/company/dashboard/details/company/${part}`)}`, (req, body, params, url) => {
      const me = user(req);
      if (String(me.user_id) !== url.searchParams.get('user_id') && ![1, 8].includes(me.role_id)) return json(403, { message: 'Forbidden' });
      if (url.searchParams.get('company_id') !== String(data.entryReport.com_id)) return json(404, { message: 'Company not found' });
      return json(200, { data: part === 'overview' ? data.entryReport : data.entryRanking });
    }])),
    [`GET ${sapi('/sync/test')}`]: () => json(200, { data: data.learnerTests }),
    [`GET ${sapi('/placement')}`]: list(() => data.prepTests),
    [`GET ${sapi('/placement/:id')}`]: (req, body, params) => {
      const test = data.prepTests.find((t) => String(t.placement_id) === params.id);
      return test ? json(200, { placement: test, sections: [] }) : json(404, { message: 'Placement not found' });
    },
    [`GET ${sapi('/placement/section/secure/:id')}`]: (req, body, params) =>
      data.prepTests.some((t) => String(t.placement_id) === params.id)
        ? json(200, { sections: [{ pps_id: 91, title: 'Quant', question_source: 'THEORY', questions: data.prepQuestions.map((q) => ({ question_id: q.tq_id })) }] })
        : json(404, { message: 'Placement not found' }),
    [`GET ${sapi('/theory/questions/secure')}`]: (req, body, params, url) => {
      const ids = (url.searchParams.get('ids') ?? '').split(',');
      return json(200, { questions: data.prepQuestions.filter((q) => ids.includes(String(q.tq_id))) });
    },
    [`GET ${sapi('/placement/attempt/:id')}`]: (req, body, params, url) => {
      if (!data.prepTests.some((t) => String(t.placement_id) === params.id)) return json(404, { message: 'Placement not found' });
      const one = url.searchParams.get('attempt_id');
      if (!one) return json(200, { attempts: data.prepAttempts, total: data.prepAttempts.length });
      const attempt = data.prepAttempts.find((a) => String(a.ppa_id) === one && a.status === 'ENDED');
      return attempt ? json(200, { data: { ppa_id: attempt.ppa_id, ...data.prepResult } }) : json(404, { message: 'No such attempt' });
    },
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
