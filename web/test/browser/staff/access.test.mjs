// Who may open which staff page and which of its actions they are offered, for every staff
// fixture user. The table below is written from the role route lists and the permission table's
// rules, not from the pages: a page is opened, or refused (the no-access notice, or the role's
// route list sends the user back to the dashboard) without sending its own requests.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, keepPage } from '../harness.mjs';
import { mintToken } from '../../fake-server/server.mjs';
import { users } from '../../fake-server/fixtures.mjs';
import { installStudentRoutes } from '../../fake-server/students.mjs';
import { installReportRoutes } from '../../fake-server/reports.mjs';
import { installDashboard } from '../../fake-server/dashboard.mjs';
import { installStaffTestRoutes } from '../../fake-server/staffTests.mjs';

let env;
before(async () => {
  env = await startEnvironment();
  installDashboard(env.fake);
  installStudentRoutes(env.fake);
  installReportRoutes(env.fake);
  installStaffTestRoutes(env.fake);
  installListRoutes(env.fake);
});
after(() => env?.close());

// the gate's notice, or the page's own wording where it has one
const noAccess = 'You do not have permission to ';
const ok = (body) => ({ status: 200, body });

/** One row on each list page whose actions are checked. */
function installListRoutes(fake) {
  const schools = [{ id: 21, name: 'North Campus', state: 'Kerala', city: 'Kochi', base_url: 'https://north.example.test', gst_no: 'GST-21', active: 1 }];
  fake.route('GET /api/v1/school', (req, body, params, url) =>
    ok(url.searchParams.get('limit') === '-1' ? { data: [{ id: 11, name: 'Fixture School' }, ...schools] } : { data: schools, total_schools: 1 }));
  fake.route('GET /api/v1/institute_admin', () => ok({ data: [{ id: 41, first_name: 'Ida', last_name: 'Inst', email: 'ida@example.test', school_name: 'North Campus', active: 1 }], total_admins: 1 }));
  fake.route('GET /api/v1/franchise_admin', () => ok({ data: [{ id: 51, first_name: 'Fay', last_name: 'Franchise', email: 'fay@example.test', active: 1 }], total_admins: 1 }));
  fake.route('GET /api/v1/user/teachers', () => ok({ data: [{ id: 71, first_name: 'Tara', last_name: 'Teach', email: 'tara@example.test', school_name: 'Fixture School', active: 1 }], total_teachers: 1 }));
  fake.route('GET /api/v1/admin/teams', () => ok({ data: [{ id: 81, name: 'Tom Team', designation: 'Mentor', education: 'MSc', order: 1 }], total_teams: 1 }));
  fake.route('GET /api/v1/ourteam', () => ok({ data: [{ id: 81, name: 'Tom Team', designation: 'Mentor', education: 'MSc', order: 1 }] }));
  fake.route('GET /sapi/v1/newsletter', () => ok({ data: [{ nl_id: 91, nl_title: 'Tip One', nl_link: 'https://news.example.test/1', nl_source: 'Blog' }] }));
  fake.route('GET /api/v1/lab_reports', () => ok({ data: [{ id: 901, first_name: 'Ravi', last_name: 'Kumar', email: 'ravi@example.test' }], total: 1 }));
  // a college of every other institute and the fixture users' own, so that each dashboard lists one
  const college = { active: 1, students_active: 30, students_total: 40, teachers_active: 1, teachers_total: 4 };
  fake.route('POST /api/v1/admin/dashboard/university_performance', (req, body) =>
    ok(body?.active ? { data: [{ ...college, id: 12, name: 'Harbour College' }, { ...college, id: 11, name: 'Fixture College' }], total: 2 } : { data: [], total: 0 }));
}

// The fixture users: the role 1, 2, 4, 5, 8 and 100 accounts and the employees with their tables.
const who = {
  admin: 101, instructor: 201, institute: 401, franchise: 501, supervisor: 801, hana: 601, vera: 602, mixed: 603, zida: 1001,
};
const all = Object.keys(who);
const full = ['admin', 'supervisor'];
/** Employees (role 100 among them, with no table at all): pages that need no right open for each. */
const employees = ['hana', 'vera', 'mixed', 'zida'];
/** The users whose role has a route list of its own. */
const listRoles = new Set(['instructor', 'institute', 'franchise']);

/**
 * Route → who opens it. Roles 2, 4 and 5 by their route lists; roles 1 and 8 always; the
 * employees by their table: Hana has `students` [visible], Vera `franchise Admin` [visible], Mona
 * `institutes` [visible, active], `institute Admin` [visible, update] and `instructors` [visible,
 * delete], role 100 none. The test editor asks the right to add tests for a new test and to
 * update them for an existing one.
 */
const opens = {
  '/panel': all,
  '/panel/timetable': [...full, 'instructor', 'institute'],
  '/panel/attendance': [...full, 'instructor', 'institute'],
  '/panel/attendance/board': [...full, 'instructor'],
  '/panel/categories': [...full, 'institute'],
  '/panel/courses': full,
  '/panel/my_courses': [...full, 'instructor', 'institute', ...employees],
  '/panel/virtual_labs': all,
  '/panel/online_test': [...full, 'instructor', 'institute', 'franchise'],
  '/panel/quiz_reports': all,
  '/panel/company': full,
  '/panel/placement_preparation': [...full, 'instructor', 'institute'],
  '/panel/ai_interview': full,
  '/panel/company/resume_templates': full,
  '/panel/newsletter': full,
  '/panel/resume_templates': full,
  '/panel/hackathon': [...full, 'instructor', 'institute', ...employees],
  '/panel/dsa': [...full, 'instructor', 'institute', ...employees],
  '/panel/coding_problem': [...full, 'instructor', 'institute', ...employees],
  '/panel/coding_problem/playlists': [...full, ...employees],
  '/panel/ai_interview_results': all,
  '/panel/resume': all,
  '/panel/students': [...full, 'instructor', 'institute', 'franchise', 'hana'],
  '/panel/instructors': [...full, 'institute', 'franchise', 'mixed'],
  '/panel/institute': [...full, 'mixed'],
  '/panel/institute-admin': [...full, 'mixed'],
  '/panel/franchise': [...full, 'vera'],
  '/panel/franchise-admin': [...full, 'vera'],
  '/panel/franchise/edit': full,
  '/panel/edit-franchise-admin': full,
  '/panel/lab_reports': [...full, 'instructor', 'institute', 'franchise'],
  '/panel/purchases': [...full, 'institute'],
  '/panel/employees': full,
  '/panel/team': full,
  '/panel/research-assistant': all,
  '/panel/3d_models': [...full, 'instructor', 'institute', ...employees],
  '/panel/users-performance': [...full, 'institute', 'franchise', 'mixed'],
  // menu entries with no screen in this app
  '/panel/lab_examples': [...full, ...employees],
  '/panel/3d_models/manage': full,
  '/panel/enquiries': full,
  '/test/view': [...full, 'instructor', 'institute', 'franchise'],
  '/test/view?ot_id=72': [...full, 'instructor', 'institute', 'franchise'],
};

/** The address opened for a route (pages that need a record get one). */
const addressOf = (route) =>
  ({
    '/panel/franchise/edit': '/panel/franchise/edit/?id=51',
    '/panel/edit-franchise-admin': '/panel/edit-franchise-admin/?id=51',
    '/panel/users-performance': '/panel/users-performance/?school_id=11&role=student',
    '/test/view?ot_id=72': '/test/view/?ot_id=72',
  })[route] ?? `${route}/`.replace(/^\/panel\/$/, '/panel');

const franchiseList = (r) => r.path === '/api/v1/franchise_admin';
/** The request each list page sends for itself (so a refused one can be seen not to). */
const ownRequest = {
  '/panel/institute': (r) => r.path === '/api/v1/school' && new URL(r.url).searchParams.has('page'),
  '/panel/institute-admin': (r) => r.path === '/api/v1/institute_admin',
  '/panel/franchise': franchiseList,
  '/panel/franchise-admin': franchiseList,
  '/panel/franchise/edit': (r) => r.path === '/api/v1/franchise_admin/51',
  '/panel/edit-franchise-admin': (r) => r.path === '/api/v1/franchise_admin/51',
  '/panel/instructors': (r) => r.path === '/api/v1/user/teachers',
  '/panel/students': (r) => r.path === '/api/v1/user/students',
  '/panel/purchases': (r) => r.path === '/api/v1/admin/purchase',
  '/panel/employees': (r) => r.path === '/api/v1/employee',
  '/panel/team': (r) => r.path === '/api/v1/admin/teams',
  '/panel/newsletter': (r) => r.path === '/sapi/v1/newsletter',
  '/panel/lab_reports': (r) => r.path === '/api/v1/lab_reports',
  '/panel/quiz_reports': (r) => r.path === '/api/v1/quiz/report',
  '/panel/attendance': (r) => r.path === '/api/v1/teacher/lecture/overall',
  // its course filter (the dashboard a refused user lands on asks for users too, never for courses)
  '/panel/users-performance': (r) => r.path === '/api/v1/classes',
  '/panel/categories': (r) => r.path === '/api/v1/admin/categories',
  '/panel/courses': (r) => r.path === '/api/v1/admin/coursesv2',
  // a new test: the courses and any test call; an existing one: the test itself. The institute
  // picker's list is left out: earlier pages cached it, and the cache refreshes it 500 ms after a
  // hit, so it may go out during this visit whoever asked; the notice shows the editor never mounted.
  '/test/view': (r) => r.path.startsWith('/api/v1/classesbyschoolid') || r.path.startsWith('/api/v1/test'),
  '/test/view?ot_id=72': (r) => r.path === '/api/v1/test/v2/details',
};

// The actions looked for on the list pages, by kind.
const button = (name) => (page) => page.getByRole('button', { name, exact: true });
const edit = (page) => page.getByRole('link', { name: /^Edit\b/ }).or(page.getByRole('button', { name: /^Edit\b/ }));
const del = (page) => page.getByRole('button', { name: /^Delete\b/ });
const toggle = (page) => page.getByRole('switch');
const column = (name) => (page) => page.getByRole('columnheader', { name, exact: true });
const colleges = (page) => page.getByRole('table', { name: 'Active colleges' });
/** The users who are offered none of a list's row actions, so see no column for them. */
const everyoneBut = (users) => all.filter((u) => !users.includes(u));
/**
 * Route → the row that says the list has loaded, and each action → who is offered it (among those
 * who open the page). Roles 2, 4 and 5 keep a page's actions unless the page has its own rule or
 * the action leads to a page outside their route list.
 */
const actions = {
  // the colleges' status switch: the right to switch institutes, which roles 2, 4 and 5 never hold
  '/panel': {
    row: 'Fixture College',
    offered: {
      switch: [(page) => colleges(page).getByRole('switch'), [...full, 'mixed']],
      'status badge': [(page) => colleges(page).getByText('Active', { exact: true }), everyoneBut([...full, 'mixed'])],
    },
  },
  '/panel/institute': {
    row: 'North Campus',
    offered: {
      'Add Institute': [button('Add Institute'), full],
      Edit: [edit, full],
      Delete: [del, full],
      switch: [toggle, [...full, 'mixed']],
      // Mona may only switch institutes: no row action, so no column
      'Action column': [column('Action'), full],
    },
  },
  '/panel/institute-admin': {
    row: 'Ida Inst',
    offered: { 'Add Institute Admin': [button('Add Institute Admin'), full], Edit: [edit, [...full, 'mixed']], Delete: [del, full], switch: [toggle, full], 'Action column': [column('Action'), [...full, 'mixed']] },
  },
  '/panel/franchise': {
    row: 'Fay Franchise',
    offered: { 'Add Franchise Admin': [button('Add Franchise Admin'), full], Edit: [edit, full], Delete: [del, full], switch: [toggle, full], 'Action column': [column('Action'), full] },
  },
  '/panel/franchise-admin': { row: 'Fay Franchise', offered: { 'Add Franchise': [button('Add Franchise'), full], Edit: [edit, full], Delete: [del, full], 'Action column': [column('Action'), full] } },
  '/panel/instructors': {
    row: 'Tara Teach',
    // the editor is outside role 5's route list
    offered: {
      'Add Instructor': [button('Add Instructor'), [...full, 'institute', 'franchise']],
      Edit: [edit, [...full, 'institute']],
      Delete: [del, [...full, 'institute', 'franchise', 'mixed']],
      switch: [toggle, [...full, 'institute', 'franchise']],
    },
  },
  // the create and question pages are outside the route lists of roles 2 and 4; the results are in them
  '/panel/placement_preparation': {
    row: 'Aptitude Mock 1',
    offered: {
      'Create New': [button('Create New'), full],
      Result: [(page) => page.getByRole('link', { name: 'Result', exact: true }), [...full, 'instructor', 'institute']],
      'Edit Detail': [button('Edit Detail'), full],
      'View Questions': [(page) => page.getByRole('link', { name: 'View Questions', exact: true }), full],
      Delete: [del, full],
    },
  },
  // the playlists page is outside the route lists of roles 2 and 4
  '/panel/coding_problem': {
    row: 'The problem bank your students practise on.',
    offered: { Playlists: [(page) => page.locator('.page-area').getByRole('link', { name: 'Playlists', exact: true }), [...full, ...employees]] },
  },
  // a short screen, not the dashboard
  '/panel/lab_examples': { row: 'Not in the desktop app', offered: {} },
  '/panel/3d_models/manage': { row: 'Not in the desktop app', offered: {} },
  '/panel/enquiries': { row: 'Not in the desktop app', offered: {} },
  // the editor's title card, once the test has loaded
  '/test/view?ot_id=72': { row: (page) => page.getByRole('button', { name: 'Edit title and description' }).getByText('Draft Quiz', { exact: true }), offered: {} },
  '/panel/students': {
    row: 'Ravi Kumar',
    offered: {
      'Add Student': [button('Add Student'), [...full, 'instructor', 'institute', 'franchise']],
      'Upload Students': [button('Upload Students'), [...full, 'instructor', 'institute', 'franchise']],
      'Manage Student Divisions': [button('Manage Student Divisions'), [...full, 'instructor', 'institute', 'franchise']],
      'Generate Certificates': [(page) => page.getByRole('link', { name: 'Generate Certificates' }), full],
      // Hana may only see the list: no row action, so no column
      Report: [button('Report'), [...full, 'instructor', 'institute', 'franchise']],
      Purchases: [(page) => page.getByRole('link', { name: 'Purchases', exact: true }), [...full, 'institute']],
      Edit: [edit, full],
      Assign: [button('Assign'), [...full, 'instructor', 'institute', 'franchise']],
      Delete: [del, [...full, 'instructor', 'institute', 'franchise']],
      switch: [toggle, [...full, 'instructor', 'institute', 'franchise']],
      'Actions column': [column('Actions'), [...full, 'instructor', 'institute', 'franchise']],
    },
  },
  '/panel/purchases': { row: 'Mira Shah', offered: { 'Delete Purchase': [button('Delete Purchase'), [...full, 'institute']] } },
  '/panel/team': { row: 'Tom Team', offered: { 'Add Member': [button('Add Member'), full], 'Sort Members': [button('Sort Members'), full], Edit: [edit, full], Delete: [del, full] } },
  '/panel/newsletter': { row: 'Tip One', offered: { 'Add Newsletter': [button('Add Newsletter'), full], Edit: [edit, full], Delete: [del, full] } },
  '/panel/employees': { row: 'Esme Employee', offered: { 'Add Employee': [button('Add Employee'), full], 'Manage Roles': [button('Manage Roles'), full], Edit: [edit, full], Delete: [del, full] } },
  '/panel/quiz_reports': { row: 'Ravi Kumar', offered: { 'Export to Excel': [button('Export to Excel'), all], 'Export to PDF': [button('Export to PDF'), all] } },
  '/panel/users-performance': {
    row: 'Priya Pupil',
    offered: { 'Export to Excel': [button('Export to Excel'), [...full, 'institute', 'franchise', 'mixed']], 'Export to PDF': [button('Export to PDF'), [...full, 'institute', 'franchise', 'mixed']] },
  },
};

/** Signs in a fixture user with its permission table in the stored user, as sign-in leaves it. */
async function signedIn(userId) {
  const { password, issued_certificates, ...claims } = users.find((u) => u.user_id === userId);
  const userData = { ...claims, ...(issued_certificates ? { issued_certificates: JSON.stringify(issued_certificates) } : {}) };
  return openPage(env, {
    token: mintToken(claims),
    storage: { 'persist:root': JSON.stringify({ userData: JSON.stringify(userData), _persist: JSON.stringify({ version: -1, rehydrated: true }) }) },
  });
}

const trimmed = (p) => (p.length > 1 && p.endsWith('/') ? p.slice(0, -1) : p);

/** The app has drawn a page (after a fresh load too). */
const appReady = (page) => page.waitForFunction(() => Boolean(window.next?.router) && Boolean(document.querySelector('.page-area > *')));

/**
 * Runs `fn` in the page. A route change the router gives up on is finished as a full load of
 * the same address; the question is then asked of the freshly loaded page.
 */
async function inApp(page, fn, arg) {
  for (;;) {
    try {
      return await page.evaluate(fn, arg);
    } catch (e) {
      if (!/Execution context was destroyed|navigation/i.test(String(e?.message))) throw e;
      await page.waitForLoadState('domcontentloaded');
      await appReady(page);
    }
  }
}

/** Two frames: a page that mounted has run its effects, and so sent its first requests. */
const settled = (page) => inApp(page, () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

/**
 * Goes to one route inside the app, as the sidebar does (the same gate decides as on a fresh
 * load), and says what happened: opened or refused, the actions offered and the requests sent.
 */
async function visit(page, user, route) {
  const sent = [];
  const onRequest = (req) => {
    const url = req.url();
    if (url.startsWith(env.fake.origin)) sent.push({ method: req.method(), path: new URL(url).pathname, url });
  };
  page.on('request', onRequest);
  // resolves once the route's page has been committed to the screen
  await inApp(page, (address) => window.next.router.push(address).catch(() => false), addressOf(route));
  const seen = await inApp(page, ({ route, noAccess }) => ({ moved: location.pathname.replace(/\/$/, '') !== route, notice: document.body.innerText.includes(noAccess) }), { route: trimmed(route.split('?')[0]), noAccess });
  const opened = !seen.moved && !seen.notice;
  // a role held to a route list is sent back to the dashboard; let that finish before moving on
  if (!opened && listRoles.has(user)) await inApp(page, () => new Promise((resolve) => {
    const done = () => location.pathname.replace(/\/$/, '') === '/panel' && window.next.router.pathname === '/panel';
    const look = () => (done() ? resolve() : requestAnimationFrame(look));
    look();
  }));
  let offered = null;
  const check = actions[route];
  if (opened && check) {
    await (typeof check.row === 'function' ? check.row(page) : page.getByText(check.row, { exact: true }).first()).waitFor();
    offered = {};
    for (const [name, [locate]] of Object.entries(check.offered)) offered[name] = (await locate(page).count()) > 0;
  }
  // a list page's own requests (and the cache's second look) are done before the next route
  if (opened && ownRequest[route]) await page.waitForLoadState('networkidle');
  await settled(page);
  page.off('request', onRequest);
  return { opened, offered, sent };
}

test('every staff route opens or is refused for each fixture user as the role lists and tables say, with the actions they grant', async (t) => {
  const routes = Object.keys(opens);
  const faults = [];
  await Promise.all(
    Object.entries(who).map(async ([name, id]) => {
      // a page every staff user may open, then each route from inside the app (in a new page,
      // signed in again, if the renderer crashes)
      const kept = await keepPage(async () => {
        const p = await signedIn(id);
        await p.page.goto(`${env.site.url}/panel/research-assistant/`);
        await appReady(p.page);
        return p;
      }, { onCrash: (route) => t.diagnostic(`the page crashed on ${route} as ${name}; the visit was made again in a new page`) });
      // lists already read once may come from the response cache without a request
      const loaded = new Set();
      for (const route of routes) {
        const expected = opens[route].includes(name);
        const got = await kept.visit(route, ({ page }) => visit(page, name, route));
        if (got.opened !== expected) faults.push(`${name} ${route}: ${got.opened ? 'opened' : 'refused'}, expected ${expected ? 'opened' : 'refused'}`);
        const own = ownRequest[route];
        if (own && !expected && got.sent.some(own)) faults.push(`${name} ${route}: refused but sent ${got.sent.filter(own).map((r) => `${r.method} ${r.path}`).join(', ')}`);
        if (own && actions[route] && got.opened && !got.sent.some(own) && !loaded.has(own)) faults.push(`${name} ${route}: opened without loading its list`);
        if (own && got.sent.some(own)) loaded.add(own);
        if (got.offered) {
          for (const [action, [, grantees]] of Object.entries(actions[route].offered)) {
            const want = grantees.includes(name);
            if (got.offered[action] !== want) faults.push(`${name} ${route}: "${action}" ${got.offered[action] ? 'offered' : 'absent'}, expected ${want ? 'offered' : 'absent'}`);
          }
        }
        // opening a page changes nothing on the server
        const writes = got.sent.filter((r) => ['PATCH', 'PUT', 'DELETE'].includes(r.method));
        if (writes.length) faults.push(`${name} ${route}: sent ${writes.map((r) => `${r.method} ${r.path}`).join(', ')}`);
      }
      await kept.close();
    }),
  );
  assert.deepEqual(faults, []);
});
