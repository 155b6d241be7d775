import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { startEnvironment, openPage, until, pauseClock, toastsShown } from '../harness.mjs';
import { createTestResultData, installTestResultRoutes } from '../../fake-server/testResults.mjs';

let env;
let data;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const path = '/panel/test_result/?test_id=71&school_id=11';
const open = async (role, { clock = false, bridge = false } = {}) => {
  data = installTestResultRoutes(env.fake, createTestResultData());
  const p = await openPage(env, { role, bridge });
  if (clock) await p.page.clock.install();
  await p.page.goto(p.url(path));
  await p.page.getByRole('cell', { name: 'Asha Rao', exact: true }).waitFor();
  return p;
};

test('a whole-test regrade goes through the job: preview, confirmation, then "Regrade finished"', async () => {
  const { page, context, problems } = await open(1, { clock: true });
  await page.getByRole('button', { name: 'Regrade', exact: true }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByText('Checking marks').waitFor();
  await page.clock.runFor(3_100);
  await dialog.getByText('Checked 1 of 2 papers...').waitFor();
  await page.clock.runFor(3_100);
  await dialog.getByText('Regrade preview').waitFor();
  await dialog.getByText('1 paper with new marks · 0 no change in marks · 1 unchanged · 0 skipped').waitFor();
  await dialog.getByText('Asha Rao: 15 → 17').waitFor();
  await dialog.getByText('Marks of 1 student will change. Students will see new marks.').waitFor();

  await dialog.getByRole('button', { name: 'Regrade 1 paper' }).click();
  await page.clock.runFor(3_100);
  await page.clock.runFor(3_100);
  await dialog.getByText('Regrade finished').waitFor();
  await dialog.getByText('1 updated · 1 unchanged · 0 skipped · 0 failed').waitFor();
  const posts = env.fake.requests('POST', '/api/v1/test/v2/regrade/async').map((r) => r.body);
  assert.deepEqual(posts, [{ test_id: 71, dry_run: true }, { test_id: 71, dry_run: false }]);
  assert.ok(env.fake.requests('GET', '/api/v1/test/v2/regrade/status').every((r) => r.query.operation_id === 'op-1'));
  // the roster shows the marks the run wrote
  assert.equal(data.attempts[0].ta_obtained_marks, 17);
  await page.getByRole('row').filter({ has: page.getByRole('cell', { name: 'Asha Rao', exact: true }) }).getByRole('cell', { name: '17 / 20', exact: true }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

/** Moves the paused clock a second at a time until `locator` shows (each poll waits for its reply first). */
async function runUntil(page, locator, seconds = 30) {
  for (let i = 0; i < seconds && !(await locator.isVisible()); i++) await page.clock.runFor(1_000);
  await locator.waitFor();
}

test('status calls answering 500: the dialog says it cannot reach the server, and recovers when it answers again', async () => {
  const { page, context, problems } = await open(1, { clock: true });
  let failing = false;
  let failed = 0;
  const replies = [{ status: 'Processing', data: { checked: 1, total: 2 } }, { status: 'Processing', data: { checked: 2, total: 2 } }, data.statusReplies[1]];
  let answered = 0;
  env.fake.route('GET /api/v1/test/v2/regrade/status', () =>
    failing ? (failed++, { status: 500, body: { message: 'busy' } }) : { status: 200, body: replies[Math.min(answered++, replies.length - 1)] });
  await pauseClock(page);
  await page.getByRole('button', { name: 'Regrade', exact: true }).click();
  const dialog = page.getByRole('dialog');
  // the dialog's opening moves with the clock too
  await runUntil(page, dialog.getByText('Checking marks'));
  await runUntil(page, dialog.getByText('Checked 1 of 2 papers...'));

  failing = true;
  const notice = dialog.getByText('Cannot reach the server to check the progress. Still trying...');
  await runUntil(page, notice);
  assert.ok(failed >= 3, `the notice came after ${failed} failed calls`);
  // what was reported stays in view
  await dialog.getByText('Checked 1 of 2 papers...').waitFor();

  failing = false;
  await runUntil(page, dialog.getByText('Checked 2 of 2 papers...'));
  await notice.waitFor({ state: 'detached' });
  await runUntil(page, dialog.getByText('Regrade preview'));
  assert.deepEqual(problems.filter((p) => !/status of 500/.test(p)), []);
  await context.close();
});

test('"Allow re-attempt" asks, posts the student and reports the grant; extra attempts switched off offer nothing', async () => {
  const { page, context, problems } = await open(1);
  await page.getByRole('button', { name: 'Allow re-attempt for Asha Rao' }).click();
  const ask = page.getByRole('dialog', { name: 'Allow a re-attempt?' });
  await ask.getByText('Asha Rao can start this test one more time. Earlier attempts and marks stay as they are.').waitFor();
  await ask.getByRole('button', { name: 'Allow re-attempt' }).click();
  await page.getByText('Re-attempt allowed').waitFor();
  await page.getByText('Asha Rao: One more attempt allowed (used 1 of 2)').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/test/v2/attempts/extra').map((r) => r.body), [{ test_id: 71, user_ids: [5] }]);
  assert.deepEqual(problems, []);
  await context.close();

  const off = await openPage(env, { role: 1 });
  data.extra = { enabled: false, maximum_attempts: 2, grants: [] };
  await off.page.goto(off.url(path));
  await off.page.getByRole('cell', { name: 'Asha Rao', exact: true }).waitFor();
  await off.page.getByRole('button', { name: 'Declare Result' }).waitFor();
  assert.equal(await off.page.getByRole('button', { name: /Allow re-attempt/ }).count(), 0);
  assert.equal(await off.page.getByRole('button', { name: /^Regrade/ }).count(), 0);
  await off.context.close();
});

test('declaring results: hidden from role 2; role 1 toggles it with the PATCH', async () => {
  const extraAsked = env.fake.requests('GET', '/api/v1/test/v2/attempts/extra').length;
  const instructor = await open(2);
  await instructor.page.getByRole('button', { name: 'View Result' }).first().waitFor();
  assert.equal(await instructor.page.getByRole('button', { name: 'Declare Result' }).count(), 0);
  assert.equal(env.fake.requests('GET', '/api/v1/test/v2/attempts/extra').length, extraAsked);
  await instructor.context.close();

  const { page, context, problems } = await open(1);
  await page.getByRole('button', { name: 'Declare Result' }).click();
  await page.getByRole('button', { name: 'Hide Result' }).waitFor();
  assert.deepEqual(env.fake.requests('PATCH', '/api/v1/test/v2/').map((r) => r.body), [{ ot_id: 71, ot_result_declared: true }]);
  await page.getByRole('button', { name: 'Hide Result' }).click();
  await page.getByRole('button', { name: 'Declare Result' }).waitFor();
  assert.deepEqual(env.fake.requests('PATCH', '/api/v1/test/v2/').map((r) => r.body.ot_result_declared), [true, false]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('one toast per export on the test results: the PDF says "PDF exported successfully" once', async () => {
  const { page, context, problems, bridge } = await open(1, { bridge: true });
  await page.getByRole('button', { name: 'Export to PDF' }).click();
  await page.getByRole('dialog', { name: '1 paper is still being graded' }).getByRole('button', { name: 'Export now' }).click();
  await page.getByText('PDF exported successfully').waitFor();
  await until(async () => bridge.callsOf('save_to_downloads').length === 1 && (await page.getByRole('button', { name: 'Export to PDF' }).isEnabled()), 'the export to end');
  await page.waitForTimeout(300);
  assert.deepEqual(await toastsShown(page), ['PDF exported successfully']);
  assert.equal(bridge.callsOf('save_to_downloads')[0].args.fileName, 'Algebra_Quiz_Test_Results.pdf');
  assert.deepEqual(problems, []);
  await context.close();
});

test('exporting with a paper still being graded asks first, then saves the sheet', async () => {
  const { page, context, problems, bridge } = await open(1, { bridge: true });
  await page.getByRole('button', { name: 'Export to Excel' }).click();
  const ask = page.getByRole('dialog', { name: '1 paper is still being graded' });
  await ask.getByRole('button', { name: 'Export now' }).click();
  await page.getByText('Excel exported successfully').waitFor();
  const saved = bridge.callsOf('save_to_downloads').find((c) => c.args.fileName === 'Algebra_Quiz_Test_Results.xlsx');
  assert.ok(saved, 'the sheet was not saved');
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(Buffer.from(saved.args.base64Data, 'base64'));
  assert.deepEqual(wb.worksheets.map((s) => s.name), ['Test Results']);
  const rows = wb.worksheets[0].getSheetValues().filter(Boolean).map((r) => r.slice(1));
  assert.deepEqual(rows[0], ['ID', 'Student Name', 'Email', 'Enrollment No.', 'Roll No.', 'Course', 'Semester', 'Status', 'Score', 'Max Score', 'Date']);
  assert.deepEqual(rows.slice(1).map((r) => [r[1], r[7], r[8], r[9]]), [
    ['Asha Rao', 'Completed', '15.00', '20.00'],
    ['Ben Okafor', 'Submitted — grading', '-', '20.00'],
    ['Chen Li', 'Not Attempted', '-', '20.00'],
  ]);
  assert.deepEqual(problems, []);
  await context.close();
});
