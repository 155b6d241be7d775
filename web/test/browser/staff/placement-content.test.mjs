import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, until } from '../harness.mjs';
import { openAs, pick, toasts } from './helpers.mjs';
import { installUploadStandIn } from '../../fake-server/staff.mjs';
import { installPlacementContent } from '../../fake-server/placementContent.mjs';
import { solidPng } from '../../fake-server/staffTests.mjs';

let env;
let state;
let storage;
before(async () => {
  env = await startEnvironment();
  storage = installUploadStandIn(env.fake, 200);
  state = installPlacementContent(env.fake, storage);
});
after(() => env?.close());

const open = (path, options) => openAs(env, 1, path, options);
const questionsPage = '/panel/placement_preparation/add_ques/?id=88';

test('a question: an oversized picture is refused, the explanation stays text, the sample sheet is missing', async () => {
  const { page, context } = await open(questionsPage);
  await page.getByRole('button', { name: 'Add Question' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Question' });
  const png = solidPng(4, 4);
  const big = Buffer.concat([png, Buffer.alloc(5_242_881 - png.length)]);
  await dialog.getByLabel('Question image').setInputFiles({ name: 'big.png', mimeType: 'image/png', buffer: big });
  await toasts(page).getByText('Attachment size should be less than 5MB.').waitFor();
  assert.equal(await dialog.getByRole('img', { name: 'Question image' }).count(), 0);

  const markup = '<img src=x onerror="window.__x=1"> and **bold**';
  await dialog.getByLabel('Explanation').fill(markup);
  const preview = dialog.getByTestId('explanation-preview');
  await preview.getByText('bold').waitFor();
  await preview.getByText('<img src=x onerror="window.__x=1">', { exact: false }).waitFor();
  assert.equal(await preview.locator('img').count(), 0);
  assert.equal(await page.evaluate(() => window.__x), undefined);
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  assert.deepEqual(env.fake.requests('POST', '/sapi/v1/theory/questions'), []);
  assert.deepEqual(storage.received, []);

  await page.getByRole('button', { name: 'Download Sample File' }).click();
  await toasts(page).getByText("Couldn't download the sample file. Please try again.").waitFor();
  await context.close();
});

test('a question with several correct options is saved, and a picture that did not get stored is named', async () => {
  storage.mode = 403;
  const { page, context } = await open(questionsPage);
  await page.getByRole('button', { name: 'Add Question' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Question' });
  await dialog.getByRole('textbox', { name: /^Question/ }).fill('Which are even?');
  for (const [i, text] of ['2', '3', '4', '5'].entries()) await dialog.getByRole('textbox', { name: new RegExp(`^Option ${i + 1}\\b`) }).fill(text);
  await dialog.getByRole('button', { name: 'Save Question' }).click();
  await toasts(page).getByText('At least one option must be marked as correct.').waitFor();
  await dialog.getByLabel('Option 1 is correct').check();
  await dialog.getByLabel('Option 3 is correct').check();
  await dialog.getByLabel('Option 2 image').setInputFiles({ name: 'three.png', mimeType: 'image/png', buffer: solidPng(6, 6) });
  await dialog.getByRole('img', { name: 'Option 2 image' }).waitFor();
  await dialog.getByRole('button', { name: 'Save Question' }).click();
  await toasts(page).getByText('Question added successfully. 1 picture could not be uploaded. Open the question and attach them again.').waitFor();
  const [made] = env.fake.requests('POST', '/sapi/v1/theory/questions');
  assert.equal(made.body.question_type, 'MULTIPLE_CHOICE');
  assert.deepEqual(made.body.options.map((o) => [o.is_correct, o.has_image]), [[true, false], [false, true], [true, false], [false, false]]);
  assert.equal(storage.received.length, 1);
  assert.match(storage.received[0].key, /-o1$/);
  const [linked] = env.fake.requests('POST', '/sapi/v1/placement/section/question/');
  assert.deepEqual(linked.body, { section_id: 61, question_ids: [state.questions[0].tq_id] });
  await page.getByText('1. Which are even?').waitFor();
  storage.mode = 200;
  await context.close();
});

test('a sheet upload is followed again after a reload, and a partial failure names the count', async () => {
  const { page, context } = await open(questionsPage);
  await page.getByRole('button', { name: 'Upload Questions' }).click();
  const dialog = page.getByRole('dialog', { name: 'Upload Questions' });
  await pick(page, dialog, 'Section', 'Numbers');
  await dialog.getByLabel('Questions sheet (.xlsx)').click();
  await page.locator('input[type=file][accept=".xlsx"]').setInputFiles({ name: 'questions.xlsx', mimeType: 'application/octet-stream', buffer: Buffer.from('PK sheet') });
  await dialog.getByRole('button', { name: 'Upload' }).click();
  await page.getByText('Uploading questions').waitFor();
  const [sent] = env.fake.requests('POST', '/api/v1/theory/questions/upload');
  assert.equal(sent.query.section_id, '61');
  assert.equal(await page.evaluate(() => localStorage.getItem('ppQuestionsUploadOperationId')), 'op-7');

  const before = env.fake.requests('GET', '/sapi/v1/insert/excel/status').length;
  state.statusReplies = [{ status: 'Partial_Failed', data: { failed_books: [{ row: 2 }, { row: 5 }, { row: 9 }] } }];
  await page.reload();
  await toasts(page).getByText('3 questions failed to upload. Please try again.').waitFor();
  const polls = env.fake.requests('GET', '/sapi/v1/insert/excel/status');
  assert.ok(polls.length > before);
  assert.equal(polls.at(-1).query.operation_id, 'op-7');
  assert.equal(await page.evaluate(() => localStorage.getItem('ppQuestionsUploadOperationId')), null);
  await context.close();
});

test('attempts of a test: their state, and the result view of one', async () => {
  const { page, context } = await open('/panel/placement_preparation/results/?placementId=88');
  const ended = page.getByRole('row').filter({ hasText: 'Mira Patel' });
  await ended.getByText('ENDED').waitFor();
  assert.match(await ended.innerText(), /3 \/ 4/);
  const running = page.getByRole('row').filter({ hasText: 'Omar Haddad' });
  await running.getByText('In Progress').waitFor();
  assert.equal(await running.getByRole('button', { name: 'View Details' }).isDisabled(), true);
  await ended.getByRole('button', { name: 'View Details' }).click();
  const view = page.getByRole('dialog', { name: 'Attempt details' });
  await view.getByText('3 of 4 marks').waitFor();
  assert.equal(new URL(page.url()).searchParams.get('attemptId'), '701');
  await view.getByRole('button', { name: 'Close' }).click();
  await view.waitFor({ state: 'hidden' });
  assert.equal(new URL(page.url()).searchParams.get('attemptId'), null);
  await context.close();
});

test('a question for an interview set that is not saved yet is refused', async () => {
  const { page, context } = await open('/panel/ai_interview/view/');
  await page.getByLabel('New question').fill('Tell me about a hard bug you fixed.');
  await page.getByRole('button', { name: 'Add Question' }).click();
  await toasts(page).getByText('Please save the interview first').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/sapi/v1/aiinterview/questions/'), []);
  await context.close();
});

test('a round whose link fails says so; resume templates are saved for the entry', async () => {
  state.linkStatus = 500;
  const { page, context } = await open('/panel/company/details/?id=9');
  await page.getByText('Numbers and logic').waitFor();
  await page.getByRole('button', { name: 'Create New Round' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create New Round' });
  await dialog.getByLabel('Round name').fill('Coding');
  await dialog.getByLabel('Round information').fill('Two problems');
  // the dialog may still be opening when the field is first clicked: click until its list shows
  const coding = page.getByRole('option', { name: 'CODING' });
  await until(async () => {
    await dialog.getByRole('textbox', { name: 'Round types' }).click({ force: true });
    return coding.waitFor({ timeout: 5_000 }).then(() => true, () => false);
  }, 'the round types list', 30_000);
  await coding.click();
  await dialog.getByLabel('Time duration (in minutes)').fill('45');
  await dialog.getByRole('button', { name: 'Create Round' }).click();
  await toasts(page).getByText("Round created, but it couldn't be linked to the previous round.").waitFor();
  const [created] = env.fake.requests('POST', '/sapi/v1/company/rounds');
  assert.equal(created.body.cr_prev_round_id, 40);
  const [link] = env.fake.requests('PATCH', '/sapi/v1/company/rounds/');
  assert.equal(link.body.cr_id, 40);

  await page.goto(page.url().replace(/\/panel\/company\/details\/.*/, '/panel/company/resume_templates/?id=9'));
  await page.getByText("Hidden in Resume Templates, so students don't see it").waitFor();
  await page.getByRole('checkbox', { name: 'Compact' }).check();
  await page.getByRole('button', { name: 'Save' }).click();
  await toasts(page).getByText('Templates saved for Acme Systems').waitFor();
  const [put] = env.fake.requests('PUT', '/sapi/v1/company/resume_templates');
  assert.deepEqual([put.query.com_id, put.body.rt_ids], ['9', [1, 2]]);
  await context.close();
});

test('the entry list shows what students get; "Create New Company" refuses a script address, a minimum above the maximum and negative openings', async () => {
  const { page, context, problems } = await open('/panel/company/');
  try {
    const row = page.getByRole('row', { name: /Acme Systems/ });
    // the templates are the entry's as the cases before left them
    await row.getByText(`1 test · 0 syllabus rounds · 2 experiences · ${state.entryTemplates.length} resume template${state.entryTemplates.length === 1 ? '' : 's'}`).waitFor();
    await row.getByText('1 interview topic not linked').waitFor();
    assert.deepEqual(env.fake.requests('GET', '/sapi/v1/company/completeness').at(-1).query, { com_ids: '9' });

    await page.getByRole('button', { name: 'Create New Company' }).click();
    const dialog = page.getByRole('dialog', { name: 'Create New Company' });
    await dialog.getByLabel(/^Company name/).fill('Initech');
    for (const [label, option] of [[/^Company type/, 'Product'], [/^Difficulty/, 'EASY']]) {
      await dialog.getByRole('textbox', { name: label }).click();
      await page.getByRole('option', { name: option, exact: true }).click();
    }
    await dialog.getByLabel('Image address').fill('javascript:alert(1)');
    await dialog.getByLabel('Minimum salary (LPA)').fill('12');
    await dialog.getByLabel('Maximum salary (LPA)').fill('8');
    await dialog.getByLabel('Job openings').fill('-3');
    await dialog.getByRole('button', { name: 'Create', exact: true }).click();
    for (const text of ['The image address must start with http:// or https://', 'Minimum salary cannot be more than the maximum salary', 'Job openings cannot be negative']) {
      await dialog.getByText(text, { exact: true }).waitFor();
    }
    assert.deepEqual(env.fake.requests('POST', '/sapi/v1/company'), []);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
