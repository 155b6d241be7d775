// Writes made on a staff list while the server is out of reach: queued, then sent again once the
// connection returns, with the token of that moment, and the list shows what the server holds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer, settled, toastShown } from '../harness.mjs';
import { mintToken } from '../../fake-server/server.mjs';
import { userByRole } from '../../fake-server/fixtures.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const waiting = 'You are offline. The change is waiting and will be sent when the connection returns.';

/** Three institutes the server keeps; it refuses any change to East Campus. */
function institutes() {
  const schools = [
    { id: 21, name: 'North Campus', state: 'Kerala', city: 'Kochi', active: 1 },
    { id: 22, name: 'South Campus', state: 'Goa', city: 'Panaji', active: 1 },
    { id: 23, name: 'East Campus', state: 'Goa', city: 'Margao', active: 1 },
  ];
  const ok = (body) => ({ status: 200, body });
  env.fake.route('GET /api/v1/school', (req, body, params, url) =>
    ok(url.searchParams.get('limit') === '-1' ? { data: schools } : { data: schools, total_schools: schools.length }));
  env.fake.route('PATCH /api/v1/school/status/:id', (req, body, params) => {
    const row = schools.find((s) => String(s.id) === params.id);
    if (!row) return { status: 404, body: { message: 'Institute not found' } };
    if (row.id === 23) return { status: 422, body: { message: 'This institute is locked' } };
    row.active = body?.active ? 1 : 0;
    return ok({ message: 'updated' });
  });
  env.fake.route('DELETE /api/v1/school/:id', (req, body, params) => {
    const at = schools.findIndex((s) => String(s.id) === params.id);
    if (at < 0) return { status: 404, body: { message: 'Institute not found' } };
    schools.splice(at, 1);
    return ok({ message: 'deleted' });
  });
  return schools;
}

test('a status flip, a delete and a refused flip made offline reach the server once each, in order, with the current token', async () => {
  const schools = institutes();
  const { page, context, problems, url, bridge } = await openPage(env, { role: 1, bridge: true });
  await page.goto(url('/panel/institute/'));
  const row = (name) => page.getByRole('row').filter({ has: page.getByRole('cell', { name, exact: true }) });
  const status = (name) => page.getByRole('switch', { name: `Status of ${name}` });
  // by keyboard: the toasts may sit over the last column
  const flip = async (name) => {
    await status(name).focus();
    await page.keyboard.press('Space');
  };
  await row('East Campus').waitFor();

  await cutOffServer(env, context);
  await page.locator('#toast-root').getByText('📡 You are offline. Showing cached data.').waitFor();
  const writes = () => env.fake.log.filter((r) => r.path.startsWith('/api/v1/school/'));
  await flip('North Campus');
  await page.locator('#toast-root').getByText(waiting).first().waitFor();
  await row('South Campus').getByRole('button', { name: 'Delete' }).click();
  const ask = page.getByRole('alertdialog').filter({ hasText: 'Are you sure you want to delete this institute?' });
  await ask.getByRole('button', { name: 'Delete' }).click();
  await page.locator('#toast-root').getByText(waiting).nth(1).waitFor();
  await ask.waitFor({ state: 'hidden' });
  await flip('East Campus');
  await page.waitForFunction(() => !document.querySelector('[role="switch"][aria-label="Status of East Campus"]')?.matches(':checked'));
  assert.deepEqual(writes(), [], 'nothing reached the server while offline');
  assert.equal(await status('North Campus').isChecked(), false, 'the waiting change shows');

  // the session was renewed meanwhile: the replay carries the token of now
  const { password, issued_certificates, ...claims } = userByRole(1);
  const renewed = mintToken({ ...claims, renewed: 1 });
  await page.evaluate((t) => localStorage.setItem('token', t), renewed);
  await context.setOffline(false);

  await page.locator('#toast-root').getByText('Synced 2 requests, 1 failed').waitFor();
  const sent = writes();
  assert.deepEqual(sent.map((r) => `${r.method} ${r.path}`), ['PATCH /api/v1/school/status/21', 'DELETE /api/v1/school/22', 'PATCH /api/v1/school/status/23']);
  for (const r of sent) assert.equal(r.headers.authorization, `Bearer ${renewed}`);
  assert.deepEqual(sent[0].body, { active: false });
  assert.deepEqual(schools.map((s) => [s.id, s.active]), [[21, 0], [23, 1]]);

  // the list reads what the server holds: the delete took, the refused change is undone
  await row('South Campus').waitFor({ state: 'detached' });
  await page.waitForFunction(() => document.querySelector('[role="switch"][aria-label="Status of East Campus"]')?.matches(':checked'));
  assert.equal(await status('North Campus').isChecked(), false);

  // the refused write is final: it is not sent again on the next return online
  const queue = await bridge.commands['plugin:sql|select']({ db: 'sqlite:duzivev_requests.db', query: 'SELECT method, status, retry_count, last_error FROM request_queue ORDER BY id' });
  assert.deepEqual(queue, [
    { method: 'PATCH', status: 'synced', retry_count: 0, last_error: null },
    { method: 'DELETE', status: 'synced', retry_count: 0, last_error: null },
    { method: 'PATCH', status: 'failed', retry_count: 1, last_error: 'HTTP 422: Unprocessable Entity' },
  ]);
  assert.deepEqual(problems.filter((p) => !/Failed to load resource|ERR_INTERNET_DISCONNECTED|status of 422/.test(p)), []);
  await context.close();
});

test('an expired sign-in never reports a sync', async () => {
  const schools = institutes();
  const { page, context, problems, url, bridge } = await openPage(env, { role: 1, bridge: true });
  await page.goto(url('/panel/institute/'));
  const status = page.getByRole('switch', { name: 'Status of North Campus' });
  await status.waitFor();
  const from = env.fake.log.length;
  const writes = () => env.fake.log.slice(from).filter((r) => r.path.startsWith('/api/v1/school/'));
  const queue = () => bridge.commands['plugin:sql|select']({ db: 'sqlite:duzivev_requests.db', query: 'SELECT method, status, retry_count FROM request_queue' });
  const synced = async () => (await page.evaluate(() => window.__toastsShown)).filter((t) => /synced/i.test(t));

  await cutOffServer(env, context);
  await page.locator('#toast-root').getByText('📡 You are offline. Showing cached data.').waitFor();
  await status.focus();
  await page.keyboard.press('Space');
  await toastShown(page, waiting);
  // the sign-in runs out while the computer is offline
  await page.evaluate(() => localStorage.setItem('token_expiry', new Date(Date.now() - 60_000).toISOString()));
  await context.setOffline(false);
  await context.unroute(`${env.site.url}/**`);
  await page.locator('#toast-root').getByText('🌐 Back online! Syncing data...').waitFor();
  await settled(page);
  assert.deepEqual(await synced(), []);

  // the next page asks for a sign-in; its start sends nothing either
  await page.reload();
  await page.waitForURL((u) => u.pathname.startsWith('/sign_in'));
  await page.getByRole('button', { name: 'Sign in' }).waitFor();
  await settled(page);
  assert.deepEqual(writes(), []);
  assert.deepEqual(await queue(), [{ method: 'PATCH', status: 'pending', retry_count: 0 }]);

  await page.getByLabel('Email', { exact: true }).fill('admin@example.test');
  await page.getByLabel('Password', { exact: true }).fill('admin-pass');
  await page.getByRole('button', { name: 'Sign in' }).click();
  await toastShown(page, 'Successfully synced 1 requests');
  const token = await page.evaluate(() => localStorage.getItem('token'));
  assert.deepEqual(writes().map((r) => [`${r.method} ${r.path}`, r.headers.authorization]), [['PATCH /api/v1/school/status/21', `Bearer ${token}`]]);
  assert.equal(schools.find((s) => s.id === 21).active, 0);
  assert.deepEqual(await synced(), ['Successfully synced 1 requests']);
  assert.deepEqual(await queue(), [{ method: 'PATCH', status: 'synced', retry_count: 0 }]);
  assert.deepEqual(problems.filter((p) => !/Failed to load resource|ERR_INTERNET_DISCONNECTED|status of 401/.test(p)), []);
  await context.close();
});
