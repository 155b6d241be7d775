// Purchases, dues, lab and quiz report endpoints for the staff report pages' browser tests.
// Installed per test environment; `data` can be changed by a test.
const json = (status, body) => ({ status, body });

/** A web project whose script looks for the app's token and bridge and writes what it found. */
export const probeScript = `
  const found = [];
  const tries = {
    storage: () => parent.localStorage.getItem('token'),
    parentBridge: () => window.parent.__TAMSKET_INTERNALS__.invoke('report_probe'),
    topBridge: () => top.__TAMSKET_INTERNALS__.invoke('report_probe'),
    ownBridge: () => window.__TAMSKET_INTERNALS__.invoke('report_probe'),
  };
  for (const [name, f] of Object.entries(tries)) {
    try { const v = f(); found.push(name + ':' + (v ? 'reached' : 'nothing')); } catch (e) { found.push(name + ':blocked'); }
  }
  document.getElementById('r').textContent = found.join(' ');`;

export function createReportData() {
  const purchase = (id, student_id, student_name, extra = {}) => ({
    id, student_id, student_name, classes: '[10]', classes_names: 'Data Science', subject_names: 'Semester 1',
    paid: { Bool: true, Valid: true }, status: 0, original_price: { Int64: 12000, Valid: true }, discount: { Int64: 1000, Valid: true },
    credits_used: { Int64: 0, Valid: true }, price: 12980, date: '2026-01-05T10:00:00Z', batch_start_date: { Time: '2026-01-10T00:00:00Z', Valid: true },
    expiry_date: '2026-07-10T00:00:00Z', payment_id: { String: 'pay_1', Valid: true }, ...extra,
  });
  return {
    purchases: [purchase(40, 901, 'Ravi Kumar'), purchase(41, 902, 'Mira Shah')],
    due: 4500,
    webProjects: [
      { id: 'wd-probe', title: 'Probe', code: JSON.stringify({ 'index.html': '<pre id="r"></pre>', 'style.css': 'pre{color:#333}', 'script.js': probeScript }) },
      { id: 'wd-broken', title: 'Broken', code: '{"index.html": ' },
    ],
    programs: [{ id: 'ml-1', project_name: 'ML notebook', language_id: 72, code: 'import numpy as np\nprint(np.arange(3))', created_at: '2026-02-01T09:00:00Z' }],
    games: [{ id: 'g/1', title: 'Runner', created_at: '2026-02-03T09:00:00Z' }],
    /** One student's quizzes (GET /quiz/report/{student}), and the courses the student is in. */
    studentQuizzes: {
      901: [
        { id: 61, title: 'Limits warm-up', attempted: true, correct_answers: 8, total_questions: 10, duration: 12 },
        { id: 62, title: 'Derivatives check', attempted: false, correct_answers: 0, total_questions: 5, duration: null },
      ],
    },
    studentCourses: { 901: [{ category_id: 10, category_name: 'Data Science' }] },
    quizRows: [
      { id: 901, name: 'Ravi Kumar', email: 'ravi@example.test', correct_answers: 12, quizzes_attempted: 3, average_performance: 80 },
      { id: 902, name: 'Mira Shah', email: 'mira@example.test', correct_answers: 0, quizzes_attempted: 0, average_performance: 0 },
    ],
  };
}

export function installReportRoutes(fake, data = createReportData()) {
  const routes = {
    'GET /api/v1/admin/purchase': () => json(200, { data: data.purchases, total_purchases: data.purchases.length }),
    'PUT /api/v1/admin/purchase/:id': (req, body, params) => {
      const p = data.purchases.find((x) => String(x.id) === params.id);
      if (!p) return json(404, { message: 'Order not found' });
      p.status = body.status;
      return json(200, { message: 'updated' });
    },
    'GET /api/v1/payments/due': () => json(200, { data: { amount: data.due }, message: 'ok', status: true }),
    'POST /api/v1/payments/order/due': () => json(200, { data: { id: 'order_due_1', amount: data.due * 100, currency: 'INR' } }),
    'GET /api/v1/web_dev/fetch_by_user': () => json(200, { data: data.webProjects }),
    'GET /api/v1/ide_dev/fetch_by_user': (req, body, params, url) =>
      json(200, { data: data.programs.filter((p) => String(p.language_id) === url.searchParams.get('language_id')) }),
    'GET /api/v1/game_dev/fetch_by_user': () => json(200, { data: data.games }),
    'GET /api/v1/quiz/report/:id': (req, body, params, url) => {
      const quizzes = data.studentQuizzes[params.id];
      if (!quizzes) return json(404, { message: 'Student not found' });
      const page = Number(url.searchParams.get('page') ?? 1);
      const limit = Number(url.searchParams.get('limit') ?? quizzes.length);
      return json(200, { data: limit < 0 ? quizzes : quizzes.slice((page - 1) * limit, page * limit), total: quizzes.length });
    },
    'GET /api/v1/user/categories/:id': (req, body, params) => json(200, { classes: data.studentCourses[params.id] ?? [] }),
    'GET /api/v1/quiz/report': (req, body, params, url) => {
      const all = url.searchParams.get('limit') === '-1';
      return json(200, { data: all ? data.quizRows : data.quizRows.slice(0, 1), total: data.quizRows.length });
    },
  };
  for (const [key, handler] of Object.entries(routes)) fake.route(key, handler);
  return data;
}
