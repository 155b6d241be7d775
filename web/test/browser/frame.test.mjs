import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from './harness.mjs';
import { installDashboard } from '../fake-server/dashboard.mjs';
import { installCatalogueRoutes } from '../fake-server/catalogue.mjs';

let env;
before(async () => {
  env = await startEnvironment();
  // staff land on the dashboard, role 100 on the team list; a learner's way to the students
  // page starts its list before the guard sends them home
  installDashboard(env.fake);
  installCatalogueRoutes(env.fake);
  for (const key of ['GET /api/v1/admin/teams', 'GET /api/v1/user/students', 'GET /api/v1/classesbyschoolid']) {
    env.fake.route(key, () => ({ status: 200, body: { data: [], total: 0 } }));
  }
});
after(() => env?.close());

const settle = async (page, path) => {
  await page.waitForURL((u) => u.pathname === path, { timeout: 15_000 });
  await page.waitForLoadState('networkidle');
};

async function visit(options, path) {
  const p = await openPage(env, options);
  await p.page.goto(p.url(path));
  return p;
}

test('without a token a closed route goes to the sign-in page, an open one stays', async () => {
  for (const [path, end] of [['/app/', '/sign_in/'], ['/panel/students/', '/sign_in/'], ['/', '/sign_in/'], ['/test/view/', '/test/view/'], ['/certificate/view/', '/certificate/view/']]) {
    const { page, problems, context } = await visit({}, path);
    await settle(page, end);
    assert.deepEqual(problems, [], path);
    await context.close();
  }
});

test('a learner lands on /app with the learner frame', async () => {
  const { page, problems, context } = await visit({ role: 3 }, '/');
  await settle(page, '/app/');
  const nav = page.getByRole('navigation', { name: 'Learner menu' });
  await nav.getByRole('link', { name: 'Dashboard' }).waitFor();
  assert.equal(await nav.getByRole('link', { name: 'Dashboard' }).getAttribute('aria-current'), 'page');
  assert.equal(await page.title(), 'Dashboard | Tamsket');
  assert.match(await page.locator('.sidebar-user').innerText(), /Lena Learner/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('staff land on /panel; the guard keeps each role in its area', async () => {
  const cases = [
    [1, '/', '/panel/'],
    [6, '/', '/panel/'],
    [3, '/panel/students/', '/app/'],
    [4, '/panel/team/', '/panel/'],
    [2, '/panel/categories/', '/panel/'],
    [5, '/panel/test_result/', '/panel/test_result/'],
    [100, '/panel/team/', '/panel/team/'],
  ];
  for (const [role, path, end] of cases) {
    const { page, problems, context } = await visit({ role }, path);
    await settle(page, end);
    assert.deepEqual(problems, [], `${role} ${path}`);
    await context.close();
  }
});

test('the staff sidebar shows the role caption and entries and marks the open page', async () => {
  const { page, context } = await visit({ role: 1 }, '/panel/categories/');
  await settle(page, '/panel/categories/');
  const nav = page.getByRole('navigation', { name: 'Staff menu' });
  await nav.getByRole('heading', { name: 'Admin' }).waitFor();
  await nav.getByRole('link', { name: 'Team' }).waitFor();
  await nav.getByRole('link', { name: 'Categories' }).waitFor();
  await page.waitForFunction(() => document.querySelector('a[href="/panel/categories/"]')?.getAttribute('aria-current') === 'page');
  await context.close();
});

test('staff sign-out asks the server, clears the session and returns to sign-in', async () => {
  const { page, context } = await visit({ role: 1 }, '/panel/');
  await settle(page, '/panel/');
  await page.getByRole('button', { name: 'Ada Admin' }).click();
  await page.getByRole('menuitem', { name: 'Sign Out' }).click();
  await settle(page, '/sign_in/');
  const logout = env.fake.requests('POST', '/api/v1/auth/logout').at(-1);
  assert.match(logout.headers.authorization, /^Bearer [\w-]+\.[\w-]+\.[\w-]+$/);
  assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
  assert.equal(JSON.parse(JSON.parse(await page.evaluate(() => localStorage.getItem('persist:root'))).userData).user_id, undefined);
  await context.close();
});

test('a failed sign-out keeps the user signed in with a toast', async () => {
  env.fake.route('POST /api/v1/auth/logout', () => ({ status: 500, body: { message: 'nope' } }));
  const { page, context } = await visit({ role: 1 }, '/panel/');
  await settle(page, '/panel/');
  await page.getByRole('button', { name: 'Ada Admin' }).click();
  await page.getByRole('menuitem', { name: 'Sign Out' }).click();
  await page.locator('#toast-root').getByText('Please try again later').waitFor();
  // beside the sidebar and below the header, covering neither
  const toast = await page.locator('#toast-root .toast').boundingBox();
  for (const other of [page.locator('.sidebar'), page.locator('.app-header')]) {
    const b = await other.boundingBox();
    assert.ok(toast.x >= b.x + b.width || toast.y >= b.y + b.height, 'the toast covers the frame');
  }
  assert.equal(new URL(page.url()).pathname, '/panel/');
  assert.ok(await page.evaluate(() => localStorage.getItem('token')));
  await context.close();
});

/** Boxes of the toasts and of every control on screen outside them that a toast overlaps. */
const coveredControls = (page) =>
  page.evaluate(() => {
    const sel = 'a[href], button, label, input:not([type="hidden"]), select, textarea, [role="button"], [role="tab"], [role="checkbox"], [role="combobox"], [role="menuitem"], [role="switch"], [tabindex]:not([tabindex="-1"])';
    const root = document.getElementById('toast-root');
    const toasts = [...root.querySelectorAll('.toast')].map((t) => t.getBoundingClientRect());
    const hits = [];
    for (const e of document.querySelectorAll(sel)) {
      if (root.contains(e)) continue;
      const r = e.getBoundingClientRect();
      if (r.width <= 1 || r.height <= 1 || r.bottom <= 0 || r.top >= innerHeight || getComputedStyle(e).visibility === 'hidden') continue;
      if (toasts.some((t) => t.left < r.right && r.left < t.right && t.top < r.bottom && r.top < t.bottom)) hits.push(`${e.tagName} "${(e.getAttribute('aria-label') || e.textContent || '').trim().slice(0, 40)}"`);
    }
    return { hits, stack: root.getBoundingClientRect().toJSON(), count: toasts.length };
  });

test("a toast never covers the page's controls at 1,024 × 700 and at 1,400 × 900", async () => {
  const pages = [
    [3, '/app/virtual_labs/', () => page.locator('.labs-downloadable .lab-card').first()],
    [1, '/panel/categories/', () => page.getByRole('button', { name: 'Add new category' })],
    // the switch's choices are labels over hidden radios
    [1, '/panel/institute/', () => page.locator('.mantine-SegmentedControl-root').getByText('Colleges')],
  ];
  let page;
  for (const [width, height] of [[1024, 700], [1400, 900]]) {
    for (const [role, path, ready] of pages) {
      const opened = await openPage(env, { role });
      page = opened.page;
      await page.setViewportSize({ width, height });
      await page.goto(opened.url(path));
      await ready().waitFor();
      await page.waitForLoadState('networkidle');
      // three notices of the connectivity monitor, the page back online at the end
      await page.evaluate(() => {
        for (const e of ['duzivev', 'online', 'duzivev', 'online']) window.dispatchEvent(new Event(e));
      });
      await page.locator('#toast-root .toast').nth(2).waitFor();
      await page.waitForLoadState('networkidle');
      // placed again once the page has settled under the stack
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const { hits, stack, count } = await coveredControls(page);
      assert.equal(count, 3);
      assert.deepEqual(hits, [], `${width} × ${height} ${path}`);
      const header = await page.locator('.app-header').boundingBox();
      assert.ok(stack.top >= header.y + header.height, `${width} × ${height} ${path}: the stack is below the header`);
      if (width === 1400 && role === 3) {
        // with the right column free the stack keeps to the top right
        assert.equal(Math.round(stack.right), 1400 - 16);
        assert.equal(Math.round(stack.top), Math.round(header.y + header.height + 8));
      }
      await opened.context.close();
    }
  }
});

test('the certificates dialog lists the server entries with safe links', async () => {
  env.fake.route('GET /api/v1/certificate/list', () => ({
    status: 200,
    body: { data: [{ id: 4, subject: 'Maths', url: '' }, { id: 5, subject: 'Art', url: 'javascript:alert(1)' }, { id: 6, subject: 'CS', url: 'https://cert.example/6' }] },
  }));
  const { page, context } = await visit({ role: 3 }, '/app/');
  await settle(page, '/app/');
  await page.getByRole('button', { name: 'My Certificates' }).click();
  const dialog = page.getByRole('dialog', { name: 'Certificates' });
  await dialog.getByText('Semester: Maths').waitFor();
  const hrefs = await dialog.getByRole('link', { name: 'View Certificate' }).evaluateAll((as) => as.map((a) => a.getAttribute('href')));
  assert.deepEqual(hrefs, ['/certificate/view?id=4', '/certificate/view?id=5', 'https://cert.example/6']);
  await context.close();
});

test('error pages and unknown addresses', async () => {
  for (const [path, text, title] of [
    ['/404/', 'The page you requested was not found!', 'Error 404'],
    ['/500/', 'Internal server error!', 'Error 500'],
    ['/503/', 'Service Unavailable!', 'Error 503'],
  ]) {
    const { page, context } = await visit({}, path);
    await page.getByText(text).waitFor();
    await page.waitForFunction((t) => document.title === `${t} | Tamsket`, title);
    assert.equal(await page.getByRole('link', { name: 'Home' }).getAttribute('href'), '/sign_in/');
    await context.close();
  }
});

test('an address that names no page is served the index page, which goes home', async () => {
  let p = await visit({}, '/no/such/page/');
  await settle(p.page, '/sign_in/');
  await p.context.close();
  p = await visit({ role: 3 }, '/no/such/page/');
  await settle(p.page, '/app/');
  await p.context.close();
});

test("the framework's error route reaches /404, signed in or not", async () => {
  for (const options of [{}, { role: 3 }]) {
    const { page, context } = await visit(options, '/_error');
    await settle(page, '/404/');
    await page.getByText('The page you requested was not found!').waitFor();
    await context.close();
  }
});

test('the language "ae" turns the layout right-to-left', async () => {
  const { page, context } = await visit({ role: 3, storage: { i18nextLng: 'ae' } }, '/app/');
  await settle(page, '/app/');
  await page.waitForFunction(() => document.documentElement.getAttribute('dir') === 'rtl');
  await page.getByRole('link', { name: 'لوحة التحكم' }).waitFor();
  await context.close();
});

test('the placement access gate by enrolment and sign-in', async () => {
  let enrolled = true;
  env.fake.route('GET /sapi/v1/checkIfEnrolled', () => ({ status: 200, body: { data: enrolled } }));
  let p = await visit({ role: 3 }, '/app/placement_preparation/');
  await p.page.getByRole('heading', { name: 'Preparation tests' }).waitFor();
  await p.context.close();

  enrolled = false;
  p = await visit({ role: 3 }, '/app/placement_preparation/topics/');
  await p.page.getByText('Preparation tests are for enrolled students').waitFor();
  await p.context.close();

  p = await visit({}, '/placement_preparation/');
  await p.page.getByText('Sign in to open preparation tests').waitFor();
  assert.equal(await p.page.getByRole('link', { name: 'Sign in' }).getAttribute('href'), '/sign_in/?redirect=%2Fplacement_preparation%2F');
  await p.context.close();
});
