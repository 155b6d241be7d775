// Staff dashboard answers for the fake server: institutes, campus figures, college performance,
// the user lists and the analytics proxy's views. Installed per test with installDashboard.
const json = (status, body) => ({ status, body });

/** What the analytics proxy answers when the server has no analytics service set up. */
export const proxyNotConfigured = () => json(503, { configured: false, message: 'Analytics is not configured' });

export const dashboardSchools = [
  { id: 11, name: 'Fixture School' },
  { id: 12, name: 'Harbour College' },
];

export const performanceUsers = [
  { id: 901, first_name: 'Priya', last_name: 'Pupil', email: 'priya@example.test', course: 'BSc Maths', quiz_performance: 82.5, quizzes_attempted: 6, login_count: 14 },
  { id: 902, first_name: 'Tomas', last_name: 'Trier', email: 'tomas@example.test', course: 'BSc Maths', quiz_performance: 40, quizzes_attempted: 2, login_count: 3 },
];

const views = {
  dau: { count: 37 },
  funnel: [
    { name: 'Signed up', users: 120 },
    { name: 'Logged in', users: 90 },
    { name: 'First quiz', users: 45 },
    { name: 'Mock test started', users: 0 },
    { name: 'Mock test completed', users: 0 },
    { name: 'Hackathon submitted', users: 0 },
  ],
  heatmap: [],
  hourly_activity: [{ weekday: 2, hour: 13, count: 9 }],
  module_usage: [{ module: 'quizzes', count: 12 }, { module: 'lessons', count: 30 }],
  mau: [{ date: '2025-06-01', count: 10 }],
  school_engagement: [{ user_id: 901, quizzes: 3, lessons: 4, online_tests: 1 }],
  student_report: { hours: 12, quiz_attempts: 6, days_active: 9, daily: [], modules: [{ module: 'quizzes', count: 6 }], quizzes: [{ quiz_id: 41, score: 80 }, { quiz_id: 42, score: 20 }] },
};

/** Adds the dashboard endpoints; `proxy` answers the analytics proxy (default: the views above). */
export function installDashboard(fake, { proxy } = {}) {
  fake.route('GET /api/v1/school', () => json(200, { data: dashboardSchools, total_schools: dashboardSchools.length }));
  fake.route('GET /api/v1/admin/dashboard/analytics', (req, body, params, url) =>
    json(200, { data: { school_id: Number(url.searchParams.get('id')), total_users: 12_345, weekly_logins: [{ week: 'W1', count: 40 }, { week: 'W2', count: 2 }], quiz_attempts: [{ month: '2025-06', count: 77 }] } }));
  fake.route('POST /api/v1/admin/dashboard/university_performance', (req, body) =>
    json(200, {
      data: body?.active ? [{ id: 12, name: 'Harbour College', active: 1, students_active: 30, students_total: 40, teachers_active: 1, teachers_total: 4 }] : [],
      total: body?.active ? 1 : 0,
    }));
  fake.route('POST /api/v1/admin/dashboard/user/list', () => json(200, { data: performanceUsers, total: performanceUsers.length }));
  fake.route('GET /api/v1/admin/dashboard/quiz_titles', () => json(200, { data: [{ id: 41, title: 'Limits <b>and</b> series' }] }));
  fake.route('GET /api/v1/user/:id', (req, body, params) => json(200, { data: performanceUsers.find((u) => String(u.id) === params.id) ?? {} }));
  fake.route('GET /api/v1/classes', () => json(200, { classes: [{ id: 5, name: 'BSc Maths' }] }));
  fake.route('GET /api/v1/admin/posthog/:insight', proxy ?? ((req, body, params) => json(200, { data: views[params.insight] ?? [] })));
}
