import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer, settled } from './harness.mjs';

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
