import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { startEnvironment } from '../harness.mjs';
import { openAs, pdfText, pick, savedBytes, toasts } from './helpers.mjs';
import { installStaffTestRoutes, solidPng } from '../../fake-server/staffTests.mjs';

let env;
let data;
before(async () => {
  env = await startEnvironment();
  data = installStaffTestRoutes(env.fake);
});
after(() => env?.close());

// An institute administrator: their own institute (11), every test action.
const open = (path, options) => openAs(env, 4, path, options);

test('Schedule Test: the checks, the new test, the server\'s question pick, then the question list', async () => {
  const { page, context, problems } = await open('/panel/online_test/');
  await page.getByRole('cell', { name: 'Algebra & Graphs LIVE' }).waitFor();
  await page.getByText('Increase').waitFor();
  await page.getByText('Decrease').waitFor();
  await page.getByRole('button', { name: 'Schedule Test' }).click();
  const dialog = page.getByRole('dialog', { name: 'Schedule Test' });
  await dialog.getByRole('button', { name: 'Schedule Test' }).click();
  await dialog.getByText('Duration is required').waitFor();
  await dialog.getByText('No.of Attempts is required').waitFor();

  await dialog.getByLabel('Title').fill('Unit 3 check');
  await pick(page, dialog, 'Course', 'Data Science');
  await pick(page, dialog, 'Semester', 'Semester 1');
  await pick(page, dialog, 'Division', 'Division A');
  await dialog.getByLabel('No. of Question').fill('20');
  await dialog.getByLabel('Duration(in min)').fill('45');
  await dialog.getByLabel('Pass Percentage').fill('101');
  await dialog.getByLabel('No.of Attempts').fill('2');
  for (const label of ['Start Date', 'End Date']) await dialog.getByLabel(label).fill('2026-03-01');
  for (const label of ['Start Time', 'End Time']) await dialog.getByLabel(label).fill('09:00');
  await dialog.getByRole('button', { name: 'Schedule Test' }).click();
  await dialog.getByText('Pass Percentage cannot be more than 100').waitFor();
  await dialog.getByText('End date and time must be greater than start date and time.').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/test'), []);

  await dialog.getByLabel('Pass Percentage').fill('40');
  await dialog.getByLabel('End Time').fill('10:30');
  await dialog.getByRole('button', { name: 'Schedule Test' }).click();
  await toasts(page).getByText('Questions added successfully').waitFor();
  await page.waitForURL((u) => u.pathname === '/panel/online_test/add_test_ques/');
  const [created] = env.fake.requests('POST', '/api/v1/test');
  assert.deepEqual(
    [created.body.test_type, created.body.restrict_attempts, created.body.is_scheduled, created.body.title, created.body.school_id, created.body.no_of_questions],
    ['assessment', 1, 1, 'Unit 3 check', '11', 20],
  );
  assert.deepEqual(created.body.category_division_id, { String: '31', Valid: true });
  const id = String(data.nextId - 1);
  const [auto] = env.fake.requests('GET', '/api/v1/test/auto');
  assert.deepEqual(auto.query, { question_type_id: '6', category_id: '10', sub_category_id: '21', no_of_questions: '20', test_id: id, duration: '45' });
  assert.deepEqual(Object.fromEntries(new URL(page.url()).searchParams), { question_type_id: '6', category_id: '10', sub_category_id: '21', no_of_questions: '20', test_id: id });
  assert.deepEqual(problems, []);
  await context.close();
});

test('a failed pick is reported and still opens the question list', async () => {
  env.fake.route('GET /api/v1/test/auto', () => ({ status: 500, body: { message: 'no bank' } }));
  const { page, context } = await open('/panel/online_test/');
  await page.getByRole('button', { name: 'Schedule Test' }).click();
  const dialog = page.getByRole('dialog', { name: 'Schedule Test' });
  await dialog.getByLabel('Title').fill('Pick fails');
  await pick(page, dialog, 'Course', 'Data Science');
  await pick(page, dialog, 'Semester', 'Semester 1');
  await pick(page, dialog, 'Division', 'Division A');
  for (const [label, value] of [['No. of Question', '5'], ['Duration(in min)', '10'], ['Pass Percentage', '50'], ['No.of Attempts', '1'], ['Start Date', '2026-03-01'], ['End Date', '2026-03-02'], ['Start Time', '09:00'], ['End Time', '09:00']]) {
    await dialog.getByLabel(label).fill(value);
  }
  await dialog.getByRole('button', { name: 'Schedule Test' }).click();
  await toasts(page).getByText('its questions could not be picked').waitFor();
  await page.waitForURL((u) => u.pathname === '/panel/online_test/add_test_ques/');
  assert.equal(await toasts(page).getByText('Questions added successfully').count(), 0);
  await context.close();
});

test('list actions: a failed clone leaves the list, a confirmed clone, Edit opens the editor', async () => {
  env.fake.route('POST /api/v1/test/v2/clone', () => ({ status: 500, body: { message: 'Clone refused' } }));
  const { page, context, problems } = await open('/panel/online_test/');
  await page.getByRole('cell', { name: 'Algebra & Graphs LIVE' }).waitFor();
  await page.getByRole('cell', { name: 'Draft Quiz DRAFT' }).waitFor();
  const logged = env.fake.log.length;
  await pick(page, page, 'Completion', 'Low completion rate');
  await pick(page, page, 'Date Range', 'Last 60 Days');
  await page.getByRole('textbox', { name: 'Search by title' }).fill('Alg');
  await page.waitForResponse((r) => r.url().includes('/test/v2/list') && r.request().postDataJSON()?.search === 'Alg');
  const listed = env.fake.log.slice(logged).filter((r) => r.path === '/api/v1/test/v2/list').at(-1);
  assert.deepEqual([listed.body, listed.query], [{ school_id: '11', completion: 'low', date_range: 60, search: 'Alg' }, { page: '1', limit: '10' }]);
  const count = data.tests.length;
  const clone = async () => {
    await page.getByRole('button', { name: 'Clone Algebra & Graphs', exact: true }).click();
    const ask = page.getByRole('dialog', { name: 'Clone Test' });
    await ask.getByText('Are you sure you want to clone this test? This action cannot be undone.').waitFor();
    await ask.getByRole('button', { name: 'Clone' }).click();
  };
  await clone();
  await toasts(page).getByText('Clone refused').waitFor();
  await page.getByRole('dialog', { name: 'Clone Test' }).getByRole('button', { name: 'Cancel' }).click();
  assert.equal(data.tests.length, count);
  assert.equal(await page.getByRole('cell', { name: /\(copy\)/ }).count(), 0);

  installStaffTestRoutes(env.fake, data);
  await clone();
  await toasts(page).getByText('Test cloned successfully!!').waitFor();
  const [, sent] = env.fake.requests('POST', '/api/v1/test/v2/clone');
  assert.deepEqual(sent.query, { test_id: '71' });
  await page.getByRole('cell', { name: 'Algebra & Graphs (copy) LIVE' }).waitFor();

  await page.getByRole('row', { name: /^Algebra & Graphs LIVE/ }).getByRole('button', { name: 'Edit' }).click();
  await page.waitForURL((u) => u.pathname === '/test/view/' && u.searchParams.get('ot_id') === '71');
  assert.deepEqual(problems.filter((p) => !p.includes('500')), []);
  await context.close();
});

test('question pictures over 512 KB are refused before sending; the sample sheet has the eleven columns', async () => {
  const { page, context, bridge } = await open('/panel/online_test/add_test_ques/?test_id=71', { bridge: true });
  await page.getByText('1. What does <b> mean?').waitFor();
  await page.getByRole('button', { name: 'Add Question' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Add Question' });
  await dialog.locator('input[type="file"][aria-label="Option 1 image"]').setInputFiles({ name: 'big.png', mimeType: 'image/png', buffer: Buffer.alloc(600 * 1024, 1) });
  await toasts(page).getByText('Image size should be less than 512kb').waitFor();
  await dialog.getByRole('button', { name: 'Add Question' }).click();
  await toasts(page).getByText('Question is required').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/questions/71'), []);

  await dialog.getByRole('textbox', { name: /^Question/ }).fill('Which is a vowel?');
  for (const [n, text] of ['b', 'e', 'k', 'z'].entries()) await dialog.getByRole('textbox', { name: new RegExp(`^Option ${n + 1}`) }).fill(text);
  await dialog.getByRole('button', { name: 'Add Question' }).click();
  await toasts(page).getByText('Please select the correct option').waitFor();
  await dialog.getByRole('radio', { name: 'Option 2 is correct' }).check();
  await dialog.locator('input[type="file"][aria-label="Option 2 image"]').setInputFiles({ name: 'e.png', mimeType: 'image/png', buffer: solidPng(4, 4) });
  await dialog.getByRole('img', { name: 'Option 2 image' }).waitFor();
  await dialog.getByRole('button', { name: 'Add Question' }).click();
  await toasts(page).getByText('Question Added Successfully').waitFor();
  const [added] = env.fake.requests('POST', '/api/v1/questions/71');
  assert.deepEqual([added.body.question, added.body.option2, added.body.answer, added.body.option1_image], ['Which is a vowel?', 'e', 2, '']);
  assert.match(added.body.option2_image, /^data:image\/png;base64,/);
  await page.getByText('3. Which is a vowel?').waitFor();

  // by keyboard: the toasts still cover the header's buttons
  await page.getByRole('button', { name: 'Upload Questions' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('dialog', { name: 'Upload Questions' }).getByRole('button', { name: 'Download sample' }).click();
  await toasts(page).getByText('Sample file downloaded successfully').waitFor();
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(savedBytes(bridge, 'bulk_questions.xlsx'));
  assert.deepEqual(workbook.worksheets[0].getRow(1).values.slice(1), [
    'question', 'option1', 'option2', 'option3', 'option4', 'answer', 'question image', 'option1 image', 'option2 image', 'option3 image', 'option4 image',
  ]);
  await context.close();
});

test('Print saves a question paper PDF; the analysis sorts questions by their wrong share', async () => {
  const { page, context, bridge, problems } = await open('/panel/online_test/', { bridge: true });
  await page.getByRole('button', { name: 'Print Algebra & Graphs', exact: true }).click();
  await toasts(page).getByText(/Saved .*\.pdf to Downloads\./).waitFor();
  const pdf = savedBytes(bridge, 'Algebra_Graphs.pdf');
  assert.equal(pdf.subarray(0, 4).toString('latin1'), '%PDF');
  // the printed paper of an editor test: its own option lists, marks and pictures
  const paper = (await pdfText(pdf)).replace(/\s+/g, ' ');
  assert.match(paper, /Total Marks: 10 /);
  assert.match(paper, /Total Questions: 3 /);
  assert.match(paper, /1\. What does <b> mean\? \(a\) Bold \(b\) Break 2\. Capital of France 3\. Pick the primes \(a\) Seven \(b\) Nine \(c\) Eleven$/);
  assert.equal(pdf.toString('latin1').match(/\/Subtype \/Image/g)?.length, 2, 'the question picture and the option picture are placed');

  env.fake.route('GET /api/v1/test/v2/details', () => ({ status: 500, body: {} }));
  await page.getByRole('button', { name: 'Print Draft Quiz', exact: true }).click();
  await toasts(page).getByText('Failed to download test PDF').waitFor();
  installStaffTestRoutes(env.fake, data);

  await page.goto(`${env.site.url}/panel/online_test/test_analytics/?test_id=71`);
  await page.getByRole('tab', { name: 'All Questions (2)' }).waitFor();
  await page.getByRole('tab', { name: 'Problem Areas (1)' }).waitFor();
  await page.getByRole('tab', { name: 'Well Understood (1)' }).click();
  const panel = page.getByRole('tabpanel');
  await panel.getByText('1. What does <b> mean?').waitFor();
  await panel.getByText('75% Correct').waitFor();
  await panel.getByText('More than 25% students answered this question incorrectly or left it unattempted. The most common incorrect answer(s) is highlighted in red.').waitFor();
  await panel.getByText('B. Break (most common incorrect answer)').waitFor();

  await page.goto(`${env.site.url}/panel/online_test/test_analytics/`);
  await page.getByText('Invalid test id in url params').waitFor();
  assert.deepEqual(problems.filter((p) => !p.includes('500')), []);
  await context.close();
});
