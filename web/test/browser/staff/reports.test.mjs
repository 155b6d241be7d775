import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { installFakeCheckout } from '../checkout.mjs';
import { installReportRoutes } from '../../fake-server/reports.mjs';
import { toasts } from './helpers.mjs';

let env;
before(async () => {
  env = await startEnvironment();
  installReportRoutes(env.fake);
});
after(() => env?.close());

test("a student's web project runs in an opaque frame that reaches neither the token nor the bridge", async () => {
  const { page, context, bridge, problems } = await openPage(env, { role: 1, bridge: true });
  await page.goto(`${env.site.url}/panel/lab_reports/web_dev/?user=901&id=wd-probe`);
  const frame = page.locator('iframe[title="editor-preview"]');
  const sandbox = (await frame.getAttribute('sandbox')).split(' ');
  assert.ok(sandbox.includes('allow-scripts'));
  assert.ok(!sandbox.includes('allow-same-origin'));
  assert.ok(!sandbox.some((s) => s.startsWith('allow-top-navigation')));
  const found = page.frameLocator('iframe[title="editor-preview"]').locator('#r');
  await found.filter({ hasText: ':' }).waitFor();
  const attempts = (await found.innerText()).split(' ');
  assert.equal(attempts.length, 4);
  for (const attempt of attempts) assert.match(attempt, /:(blocked|nothing)$/, attempt);
  assert.deepEqual(bridge.callsOf('report_probe'), []);
  // the page around the frame keeps its own bridge
  assert.equal(await page.evaluate(() => typeof window.__TAMSKET_INTERNALS__?.invoke), 'function');

  await page.goto(`${env.site.url}/panel/lab_reports/web_dev/?user=901&id=wd-broken`);
  await page.getByText('Error: Invalid Report Format').waitFor();
  await page.getByText('The report could not be rendered due to an invalid format.').waitFor();
  assert.equal(await frame.count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test("a student's lab report: programs by language as read-only code, game and web projects previewed in place", async () => {
  const { page, context, problems } = await openPage(env, { role: 4 });
  await page.goto(`${env.site.url}/panel/lab_reports/view/?id=901&name=Ravi%20Kumar&kind=programming`);
  await page.getByRole('heading', { name: 'Lab Report of Ravi Kumar' }).waitFor();
  await page.getByRole('textbox', { name: 'Language', exact: true }).click();
  await page.getByRole('option', { name: 'Python for ML (3.7.3)', exact: true }).click();
  await page.getByRole('row', { name: /ML notebook/ }).getByRole('button', { name: 'View' }).click();
  const code = page.getByRole('dialog', { name: 'ML notebook' }).getByRole('textbox', { name: 'Python for ML (3.7.3)' });
  assert.equal(await code.inputValue(), 'import numpy as np\nprint(np.arange(3))');
  assert.equal(await code.getAttribute('readonly'), '');
  assert.deepEqual(env.fake.requests('GET', '/api/v1/ide_dev/fetch_by_user').map((r) => r.query.language_id), ['71', '72']);
  await page.keyboard.press('Escape');

  await page.getByRole('tab', { name: 'Game development' }).click();
  await page.getByRole('row', { name: /Runner/ }).getByRole('button', { name: 'View' }).click();
  const game = page.getByTitle('Game preview: Runner');
  assert.equal(await game.getAttribute('src'), `${env.fake.origin}/virtual_labs/game_dev/index.html?id=g%2F1`);
  await page.keyboard.press('Escape');

  // the web report page is not on this role's route list: the project opens here
  await page.getByRole('tab', { name: 'Web development' }).click();
  await page.getByRole('row', { name: /Probe/ }).getByRole('button', { name: 'View' }).click();
  const found = page.getByRole('dialog', { name: 'Probe' }).frameLocator('iframe[title="editor-preview"]').locator('#r');
  await found.filter({ hasText: ':' }).waitFor();
  // the test build's site is the fake server on loopback, which the shell's frame policy does not list
  const framed = (line) => line.includes('frame-src') && line.includes(env.fake.origin);
  assert.deepEqual(problems.filter((line) => !framed(line)), []);
  await context.close();
});

test('purchases: a confirmed delete cancels the order; the institute pays its dues through the checkout', async () => {
  const p = await openPage(env, { role: 4 });
  const checkout = await installFakeCheckout(p.context, { outcome: 'paid' });
  const { page, context, problems } = p;
  await page.goto(p.url('/panel/purchases/'));
  await page.getByRole('cell', { name: 'Mira Shah' }).waitFor();

  await page.getByRole('row', { name: /Mira Shah/ }).getByRole('button', { name: 'Delete Purchase' }).click();
  const ask = page.getByRole('dialog', { name: 'Delete Purchase' });
  await ask.getByText('Are you sure? You will not be able to undo this action!').waitFor();
  await ask.getByRole('button', { name: 'Cancel' }).click();
  assert.deepEqual(env.fake.requests('PUT', '/api/v1/admin/purchase/41'), []);
  await page.getByRole('row', { name: /Mira Shah/ }).getByRole('button', { name: 'Delete Purchase' }).click();
  await ask.getByRole('button', { name: 'Delete' }).click();
  await toasts(page).getByText('Order deleted successfully').waitFor();
  assert.deepEqual(env.fake.requests('PUT', '/api/v1/admin/purchase/41').map((r) => r.body), [{ status: 1 }]);

  await page.getByText('Pending amount: ₹4500').waitFor();
  // one currency sign on the page: the table's amounts are written as the dues are
  await page.getByRole('row', { name: /Ravi Kumar/ }).getByRole('cell', { name: '₹12000', exact: true }).waitFor();
  await page.getByRole('row', { name: /Ravi Kumar/ }).getByRole('cell', { name: '₹12980', exact: true }).waitFor();
  assert.equal(await page.getByText(/Rs\./).count(), 0);
  await page.getByRole('button', { name: 'Pay Now' }).click();
  const confirm = page.getByRole('dialog', { name: 'Confirm Payment' });
  await confirm.getByText('Your pending amount is ₹4500').waitFor();
  await confirm.getByRole('button', { name: 'Proceed to Pay' }).click();
  await toasts(page).getByText('Payment Successful').waitFor();
  assert.equal(env.fake.requests('POST', '/api/v1/payments/order/due').length, 1);
  const opened = await checkout.opened(page);
  assert.deepEqual(opened.map((o) => [o.amount, o.currency, o.order_id, o.description]), [[450000, 'INR', 'order_due_1', 'pending payment']]);

  await checkout.setOutcome('dismiss', page);
  await page.getByRole('button', { name: 'Pay Now' }).click();
  await confirm.getByRole('button', { name: 'Proceed to Pay' }).click();
  await toasts(page).getByText('Payment Failed').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('"Export to Excel" loads every quiz report row and saves Quiz_Reports.xlsx', async () => {
  const { page, context, bridge, problems } = await openPage(env, { role: 1, bridge: true });
  await page.goto(`${env.site.url}/panel/quiz_reports/`);
  await page.getByRole('cell', { name: 'Ravi Kumar' }).waitFor();
  await page.getByRole('button', { name: 'Export to Excel' }).click();
  await toasts(page).getByText('Saved Quiz_Reports.xlsx to Downloads.').waitFor();
  const [saved] = bridge.callsOf('save_to_downloads');
  assert.equal(saved.args.fileName, 'Quiz_Reports.xlsx');
  assert.equal(Buffer.from(saved.args.base64Data, 'base64').subarray(0, 2).toString('latin1'), 'PK');
  assert.ok(env.fake.requests('GET', '/api/v1/quiz/report').some((r) => r.query.limit === '-1'));
  assert.deepEqual(problems, []);
  await context.close();
});
