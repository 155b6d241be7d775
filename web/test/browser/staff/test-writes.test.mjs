// The online test pages after a write, against a server that keeps what it is sent and the
// program's cache behind the bridge: the editor, the printed paper and the results roster show
// what the server holds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { startEnvironment, toastShown } from '../harness.mjs';
import { openAs, pdfText, savedBytes } from './helpers.mjs';
import { installUploadStandIn } from '../../fake-server/staff.mjs';
import { installStaffTestRoutes } from '../../fake-server/staffTests.mjs';
import { installTestEditorRoutes } from '../../fake-server/testEditor.mjs';
import { installTestEditorPublishRoutes } from '../../fake-server/testEditorPublish.mjs';
import { createTestResultData, installTestResultRoutes } from '../../fake-server/testResults.mjs';

let env;
let stand;
before(async () => {
  env = await startEnvironment();
  stand = installUploadStandIn(env.fake, 200);
});
after(() => env?.close());

/** The test list's routes under the editor's: test 72 is the editor's record in both. */
function installTests() {
  installStaffTestRoutes(env.fake);
  const editor = installTestEditorRoutes(env.fake, stand.url);
  const publish = installTestEditorPublishRoutes(env.fake, editor);
  return { editor, publish };
}

/** A question sheet as the sample's columns have it, one row per question. */
async function questionSheet(rows) {
  const wb = new ExcelJS.Workbook();
  const sheet = wb.addWorksheet('Questions');
  sheet.addRow(['question', 'option1', 'option2', 'option3', 'option4', 'answer', 'question image', 'option1 image', 'option2 image', 'option3 image', 'option4 image']);
  for (const r of rows) sheet.addRow(r);
  return Buffer.from(await wb.xlsx.writeBuffer());
}

const paperOf = async (bridge) => (await pdfText(savedBytes(bridge, 'Draft_Quiz.pdf'))).replace(/\s+/g, ' ');
const printDraft = async (page, bridge) => {
  const saves = bridge.callsOf('save_to_downloads').length;
  await page.getByRole('button', { name: 'Print Draft Quiz', exact: true }).click();
  for (let i = 0; i < 400 && bridge.callsOf('save_to_downloads').length === saves; i++) await new Promise((r) => setTimeout(r, 50));
  assert.ok(bridge.callsOf('save_to_downloads').length > saves, 'the paper was not saved');
  return paperOf(bridge);
};

test('the roster shows the regraded marks, on screen and in the exported PDF', async () => {
  const data = installTestResultRoutes(env.fake, createTestResultData());
  const { page, context, problems, bridge } = await openAs(env, 1, '/panel/test_result/?test_id=71&school_id=11', { bridge: true });
  const asha = page.getByRole('row').filter({ has: page.getByRole('cell', { name: 'Asha Rao', exact: true }) });
  await asha.getByRole('cell', { name: '15 / 20', exact: true }).waitFor();
  await page.clock.install();
  await page.getByRole('button', { name: 'Regrade', exact: true }).click();
  const dialog = page.getByRole('dialog');
  for (let i = 0; i < 10 && !(await dialog.getByText('Regrade preview').isVisible()); i++) await page.clock.runFor(3_100);
  await dialog.getByRole('button', { name: 'Regrade 1 paper' }).click();
  for (let i = 0; i < 10 && !(await dialog.getByText('Regrade finished').isVisible()); i++) await page.clock.runFor(3_100);
  await dialog.getByText('Regrade finished').waitFor();
  assert.equal(data.attempts[0].ta_obtained_marks, 17);
  await asha.getByRole('cell', { name: '17 / 20', exact: true }).waitFor();
  await dialog.getByRole('button', { name: 'Close' }).first().click();
  await asha.getByRole('cell', { name: '17 / 20', exact: true }).waitFor();

  await page.getByRole('button', { name: 'Export to PDF' }).click();
  await page.getByRole('dialog', { name: '1 paper is still being graded' }).getByRole('button', { name: 'Export now' }).click();
  await toastShown(page, 'PDF exported successfully');
  const sheet = (await pdfText(savedBytes(bridge, 'Algebra_Quiz_Test_Results.pdf'))).replace(/\s+/g, ' ');
  assert.match(sheet, /Asha Rao .*17\.00 20\.00/);
  assert.doesNotMatch(sheet, /15\.00/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('an uploaded question is on screen after Close', async () => {
  const { editor, publish } = installTests();
  publish.statuses = null;
  const { page, context, problems } = await openAs(env, 4, '/test/view/?ot_id=72', { bridge: true });
  await page.clock.install();
  await page.getByText('Capital of France').waitFor();
  await page.getByRole('button', { name: 'Upload Test' }).click();
  const panel = page.getByRole('dialog', { name: 'Upload Test File' });
  const file = await questionSheet([['Largest planet?', 'Mars', 'Jupiter', 'Venus', 'Earth', 2]]);
  await panel.locator('input[type="file"]').setInputFiles({ name: 'questions.xlsx', mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', buffer: file });
  await panel.getByRole('button', { name: 'Upload Test' }).click();
  const done = page.getByRole('dialog', { name: 'Upload Complete' });
  for (let i = 0; i < 10 && !(await done.isVisible()); i++) await page.clock.fastForward(3_000);
  await done.waitFor();
  assert.deepEqual(editor.tests[72].questions.map((q) => q.otq_question), ['What does &lt;b&gt; mean?', 'Capital of France', 'Largest planet?']);
  await done.getByRole('button', { name: 'Close', exact: true }).last().click();
  await done.waitFor({ state: 'hidden' });
  await page.getByText('Largest planet?').waitFor();
  assert.equal(await page.getByText('Largest planet?').count(), 1);
  await page.getByText('Capital of France').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('a test changed on the server reopens changed', async () => {
  const { editor } = installTests();
  const { page, context, problems } = await openAs(env, 4, '/panel/online_test/', { bridge: true });
  const edit = () => page.getByRole('row', { name: /^Draft Quiz DRAFT/ }).getByRole('button', { name: 'Edit' }).click();
  await edit();
  await page.waitForURL((u) => u.pathname === '/test/view/' && u.searchParams.get('ot_id') === '72');
  await page.getByText('Capital of France').waitFor();
  await page.goBack();
  await page.getByRole('cell', { name: 'Draft Quiz DRAFT' }).waitFor();

  // another staff member changes the test meanwhile
  const t = editor.tests[72];
  t.ot_title = 'Draft Quiz II';
  t.questions[1].otq_question = 'Capital of Italy';
  t.ot_updated_at = new Date().toISOString();
  await edit();
  await page.getByText('Capital of Italy').waitFor();
  await page.getByRole('button', { name: 'Edit title and description' }).getByText('Draft Quiz II', { exact: true }).waitFor();
  assert.equal(await page.getByText('Capital of France').count(), 0);

  // and once more, reloaded in place
  t.ot_title = 'Draft Quiz III';
  t.questions[1].otq_question = 'Capital of Spain';
  await page.reload();
  await page.getByText('Capital of Spain').waitFor();
  await page.getByRole('button', { name: 'Edit title and description' }).getByText('Draft Quiz III', { exact: true }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('a question deleted from its card stays deleted when the test is opened again', async () => {
  const { editor } = installTests();
  const { page, context, problems } = await openAs(env, 4, '/test/view/?ot_id=72', { bridge: true });
  await page.getByText('Capital of France').waitFor();
  await page.getByRole('button', { name: 'Delete question 2' }).click();
  await page.getByText('Capital of France').waitFor({ state: 'detached' });
  assert.deepEqual(editor.tests[72].questions.map((q) => q.otq_id), [501]);
  await page.reload();
  await page.getByText('What does <b> mean?').waitFor();
  assert.equal(await page.getByText('Capital of France').count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a paper printed after an edit shows the edit', async () => {
  const { editor } = installTests();
  const { page, context, problems, bridge } = await openAs(env, 4, '/panel/online_test/', { bridge: true });
  await page.getByRole('cell', { name: 'Draft Quiz DRAFT' }).waitFor();
  assert.match(await printDraft(page, bridge), /\(a\) Bold \(b\) Break /);

  await page.goto(`${env.site.url}/test/view/?ot_id=72&question_id=501`);
  await page.getByLabel('Option 2', { exact: true }).fill('Line break');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.waitForURL((u) => !u.searchParams.has('question_id'));
  assert.equal(editor.tests[72].questions[0].options[1].oto_option, 'Line break');
  await page.goto(`${env.site.url}/panel/online_test/`);
  await page.getByRole('cell', { name: 'Draft Quiz DRAFT' }).waitFor();
  const edited = await printDraft(page, bridge);
  assert.match(edited, /\(a\) Bold \(b\) Line break /);

  // a change made on the server meanwhile is on the next paper too
  editor.tests[72].questions[1].otq_question = 'Capital of Italy';
  assert.match(await printDraft(page, bridge), /2\. Capital of Italy/);
  assert.deepEqual(problems, []);
  await context.close();
});
