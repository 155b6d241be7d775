import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer, goOnline, settled, toastShown, until } from './harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
  env.fake.route('GET /api/v1/certificate/list', () => ({
    status: 200,
    body: { data: [{ id: 4, subject: 'Maths', url: '' }, { id: 6, subject: 'CS', url: 'https://cert.example/6' }] },
  }));
});
after(() => env?.close());

const settle = async (page, path) => {
  await page.waitForURL((u) => u.pathname === path, { timeout: 15_000 });
  await page.waitForLoadState('networkidle');
};

/**
 * A signed-in learner with the bridge stand-in (its SQL files outlive reloads). `goOffline` cuts
 * the network; the interface's own files then come through the test, as the shell serves them
 * from the program, so only the platform server is out of reach.
 */
async function learner() {
  const p = await openPage(env, { role: 3, bridge: true });
  const goOffline = async () => {
    await cutOffServer(env, p.context);
  };
  const cachedUrls = async () =>
    (await p.bridge.commands['plugin:sql|select']({ db: 'sqlite:cache.db', query: 'SELECT url FROM api_cache WHERE user_id = $1', values: [301] })).map((r) => r.url);
  const certificates = async () => {
    await p.page.getByRole('button', { name: 'My Certificates' }).click();
    const dialog = p.page.getByRole('dialog', { name: 'Certificates' });
    await dialog.getByText(/Semester: Maths|No certificates found\./).waitFor();
    const shown = await dialog.locator('li span').allInnerTexts();
    await dialog.getByRole('button', { name: 'Close' }).click();
    return shown;
  };
  return { ...p, goOffline, cachedUrls, certificates };
}

test('going offline is announced; a reload offline is answered from the cache', async () => {
  const { page, context, goOffline, cachedUrls, certificates, problems } = await learner();
  await page.goto(`${env.site.url}/app/`);
  await settle(page, '/app/');
  assert.deepEqual(await certificates(), ['Semester: Maths', 'Semester: CS']);
  await page.goto(`${env.site.url}/app/placement_preparation/`);
  await page.getByRole('heading', { name: 'Preparation tests' }).waitFor();
  const api = env.fake.apiBase;
  const stored = await cachedUrls();
  for (const url of [`${api}/certificate/list`, `${env.fake.origin}/sapi/v1/checkIfEnrolled`, `${api}/student/coursesv2/dashboard`]) {
    assert.ok(stored.includes(url), `${url} stored`);
  }

  assert.deepEqual(problems, []);
  // a request still on its way when the network goes would reach the server after the count
  await settled(page);
  await goOffline();
  await page.locator('#toast-root').getByText('📡 You are offline. Showing cached data.').waitFor();
  await page.getByText('Duzivev Mode').waitFor();

  await settled(page);
  const asked = env.fake.log.length;
  await page.reload();
  await page.getByRole('heading', { name: 'Preparation tests' }).waitFor();
  await page.getByText('Duzivev Mode').waitFor();
  await page.goto(`${env.site.url}/app/`);
  await settle(page, '/app/');
  assert.deepEqual(await certificates(), ['Semester: Maths', 'Semester: CS']);
  assert.equal(env.fake.log.length, asked, 'nothing reached the server');
  assert.equal(await page.locator('#toast-root').getByText('This request requires internet connection').count(), 0);

  await context.setOffline(false);
  await page.locator('#toast-root').getByText('🌐 Back online! Syncing data...').waitFor();
  await page.waitForFunction(() => !document.querySelector('.offline-badge'));
  await context.close();
});

test('offline without a stored copy: the request fails with the internet notice', async () => {
  const { page, context, goOffline, certificates } = await learner();
  await goOffline();
  await page.goto(`${env.site.url}/app/`);
  await settle(page, '/app/');
  await page.getByText('Duzivev Mode').waitFor();
  assert.deepEqual(await certificates(), []);
  await page.locator('#toast-root').getByText('🌐 This request requires internet connection').waitFor();
  await page.locator('#toast-root').getByText('Could not get certificates').waitFor();
  await context.close();
});

const pad = (n) => String(n).padStart(2, '0');
/** A local "YYYY-MM-DD" `n` days from now, as the page's date fields hold it. */
const dayFromNow = (n) => {
  const d = new Date(Date.now() + n * 86_400_000);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

/** Cuts the leave page off and applies for a two-day leave starting `fromDay` days ahead: it waits. */
async function applyOffline(page, goOffline, reason, fromDay) {
  await goOffline();
  await page.locator('#toast-root').getByText('📡 You are offline. Showing cached data.').waitFor();
  await page.getByRole('button', { name: '+ Apply for Leave' }).click();
  const form = page.getByRole('dialog', { name: 'Apply for Leave' });
  await form.getByLabel('Leave Reason').fill(reason);
  await form.getByLabel('Leave Start Date').fill(dayFromNow(fromDay));
  await form.getByLabel('Leave End Date').fill(dayFromNow(fromDay + 1));
  await form.getByRole('button', { name: 'Submit' }).click();
  await toastShown(page, 'You are offline. The change is waiting and will be sent when the connection returns.');
}

test('a replayed write is sent once across a reload', async () => {
  // the server keeps the leave as it arrives and holds its answer until the test lets it go
  const leaves = [];
  let answer;
  const held = new Promise((r) => (answer = r));
  env.fake.route('GET /api/v1/student/leave', () => ({ status: 200, body: { leaves } }));
  env.fake.route('POST /api/v1/student/leave', async (req, body) => {
    leaves.unshift({ leave_id: 100 + leaves.length, ...body });
    await held;
    return { status: 200, body: { message: 'Leave added' } };
  });
  const posts = () => env.fake.requests('POST', '/api/v1/student/leave');
  const { page, context, goOffline, bridge, problems } = await learner();
  try {
    await page.goto(`${env.site.url}/app/timetable/leave/`);
    await page.getByText('No leaves yet').waitFor();
    await settled(page);
    await applyOffline(page, goOffline, 'Family wedding', 3);
    assert.equal(posts().length, 0);

    await goOnline(env, context);
    await until(() => posts().length === 1, 'the replayed leave to reach the server');
    // its answer is still on the way when the window reloads
    await page.reload();
    const ask = page.getByRole('alertdialog').filter({ hasText: 'A change may have been sent' });
    await ask.getByText(/\(POST \/api\/v1\/student\/leave\) may have been sent before the window was closed or reloaded\./).waitFor();
    await ask.getByRole('button', { name: 'Drop' }).click();
    await ask.waitFor({ state: 'hidden' });
    answer();
    await settled(page);

    assert.equal(posts().length, 1);
    assert.deepEqual(leaves.map((l) => l.leave_reason), ['Family wedding']);
    const queue = await bridge.commands['plugin:sql|select']({ db: 'sqlite:duzivev_requests.db', query: 'SELECT method, status, retry_count, last_error FROM request_queue' });
    assert.deepEqual(queue, [{ method: 'POST', status: 'failed', retry_count: 0, last_error: 'Dropped by the user: it may have been sent before' }]);
    const toasts = await page.evaluate(() => window.__toastsShown);
    assert.deepEqual(toasts.filter((t) => /synced/i.test(t)), []);
    assert.deepEqual(problems.filter((p) => !/Failed to load resource|ERR_INTERNET_DISCONNECTED/.test(p)), []);
  } finally {
    answer();
    await context.close();
  }
});

test("the page under the may-have-been-sent question shows the server's list", async () => {
  // the replayed leave reaches the server, whose answer is cut off by a reload
  const leaves = [];
  let answer;
  const held = new Promise((r) => (answer = r));
  env.fake.route('GET /api/v1/student/leave', () => ({ status: 200, body: { leaves } }));
  env.fake.route('POST /api/v1/student/leave', async (req, body) => {
    leaves.unshift({ leave_id: 300 + leaves.length, ...body });
    await held;
    return { status: 200, body: { message: 'Leave added' } };
  });
  const posts = () => env.fake.requests('POST', '/api/v1/student/leave').filter((r) => r.body?.leave_reason === 'Sports meet');
  const { page, context, goOffline, problems } = await learner();
  try {
    await page.goto(`${env.site.url}/app/timetable/leave/`);
    await page.getByText('No leaves yet').waitFor();
    await settled(page);
    await applyOffline(page, goOffline, 'Sports meet', 7);
    await goOnline(env, context);
    await until(() => posts().length === 1, 'the replayed leave to reach the server');
    await page.reload();
    const ask = page.getByRole('alertdialog').filter({ hasText: 'A change may have been sent' });
    await ask.getByText('Send it again only if it is missing there.').waitFor();
    // what the advice asks the user to look at is the server's list, not the copy from before
    await page.getByText('Sports meet').waitFor();
    assert.equal(await page.getByText('No leaves yet').count(), 0);
    await ask.getByRole('button', { name: 'Drop' }).click();
    await ask.waitFor({ state: 'hidden' });
    answer();
    await settled(page);
    assert.equal(await page.getByText('Sports meet').count(), 1);
    assert.equal(posts().length, 1);
    assert.deepEqual(problems.filter((p) => !/Failed to load resource|ERR_INTERNET_DISCONNECTED/.test(p)), []);
  } finally {
    answer();
    await context.close();
  }
});

test('reload offline, reopen online, the waiting write is sent once', async () => {
  const leaves = [];
  env.fake.route('GET /api/v1/student/leave', () => ({ status: 200, body: { leaves } }));
  env.fake.route('POST /api/v1/student/leave', (req, body) => {
    leaves.unshift({ leave_id: 200 + leaves.length, ...body });
    return { status: 200, body: { message: 'Leave added' } };
  });
  // the suite's server has had leaves of other cases
  const posts = () => env.fake.requests('POST', '/api/v1/student/leave').filter((r) => r.body?.leave_reason === 'Exam week');
  const { page, context, goOffline, bridge, problems } = await learner();
  const queue = () => bridge.commands['plugin:sql|select']({ db: 'sqlite:duzivev_requests.db', query: 'SELECT method, url, status, retry_count FROM request_queue' });
  const leavePage = `${env.site.url}/app/timetable/leave/`;
  try {
    await page.goto(leavePage);
    await page.getByText('No leaves yet').waitFor();
    await settled(page);
    await applyOffline(page, goOffline, 'Exam week', 5);

    await page.reload();
    await page.getByText('Duzivev Mode').waitFor();
    await settled(page);
    const waiting = [{ method: 'POST', url: `${env.fake.apiBase}/student/leave`, status: 'pending', retry_count: 0 }];
    assert.deepEqual(await queue(), waiting);

    // the page loaded while cut off leaves first: its calls would not reach the fake server
    await page.goto('about:blank');
    await goOnline(env, context);
    await page.goto(leavePage);
    await until(() => posts().length > 0, 'the waiting leave to reach the server');
    await page.getByText('Exam week').waitFor();
    await settled(page);
    assert.equal(posts().length, 1);
    assert.deepEqual(leaves.map((l) => l.leave_reason), ['Exam week']);
    assert.deepEqual(await queue(), [{ ...waiting[0], status: 'synced' }]);
    assert.equal(await page.getByRole('alertdialog').filter({ hasText: 'A change may have been sent' }).count(), 0);
    assert.deepEqual(problems.filter((p) => !/Failed to load resource|ERR_INTERNET_DISCONNECTED/.test(p)), []);
  } finally {
    await context.close();
  }
});
