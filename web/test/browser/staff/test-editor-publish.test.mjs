import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, until as waitUntil } from '../harness.mjs';
import { openAs, toasts } from './helpers.mjs';
import { installUploadStandIn } from '../../fake-server/staff.mjs';
import { installTestEditorRoutes } from '../../fake-server/testEditor.mjs';
import { installTestEditorPublishRoutes } from '../../fake-server/testEditorPublish.mjs';

let env;
let data;
let extra;
before(async () => {
  env = await startEnvironment();
  const stand = installUploadStandIn(env.fake, 200);
  data = installTestEditorRoutes(env.fake, stand.url);
  extra = installTestEditorPublishRoutes(env.fake, data);
  // semester 141 sits under course 14, division d141 under semester 141
  env.fake.route('POST /api/v1/test/v2/cats/parent', (req, body) => ({
    status: 200,
    body: { cats: body.sub_cats.includes(141) || body.divs.includes('d141') ? [14] : [], sub_cats: body.divs.includes('d141') ? [141] : [] },
  }));
});
after(() => env?.close());

const zone = 'Asia/Kolkata';
const saved = 'Test saved successfully!!';
const noQuestions = 'The test currently has no questions. Please add at least one question.';
const pad = (n) => String(n).padStart(2, '0');
const now = new Date();
const dayLabel = (d) => `${pad(now.getMonth() + 1)}/${pad(d)}/${now.getFullYear()}`;
/** The UTC text of day `d` of this month at `h`:`m` in Kolkata (UTC + 5:30). */
const kolkata = (d, h, m) => new Date(Date.UTC(now.getFullYear(), now.getMonth(), d, h, m) - 330 * 60_000).toISOString();

async function choose(page, label, option) {
  await page.getByRole('textbox', { name: label, exact: true }).click();
  await page.getByRole('option', { name: option, exact: true }).click();
  await page.keyboard.press('Escape');
}

async function addQuestion(page, text) {
  await page.getByRole('button', { name: 'Add Question' }).click();
  await page.getByLabel('Question 1', { exact: true }).fill(text);
  await page.getByLabel('Option 1', { exact: true }).fill('Yes');
  await page.getByLabel('Option 2', { exact: true }).fill('No');
  await page.getByLabel('Option 1 is correct').check();
}

/** Days 10 to 12 of this month, 9:30 AM to 5:05 PM. */
async function setSchedule(page) {
  await page.getByRole('button', { name: 'Schedule', exact: true }).click();
  await page.getByRole('button', { name: dayLabel(12) }).click();
  await page.getByRole('button', { name: dayLabel(10) }).click();
  await page.getByLabel('Start hour').fill('9');
  await page.getByLabel('Start minute').fill('30');
  await page.getByLabel('End hour').fill('5');
  await page.getByLabel('End minute').fill('5');
  await page.getByRole('button', { name: 'End PM' }).click();
  await page.getByRole('button', { name: 'Apply' }).click();
  await page.getByText(`${dayLabel(10)} - ${dayLabel(12)}`).waitFor();
  await page.getByText('9:30 AM - 5:05 PM').waitFor();
}

test('publishing a new test with every setting: the body, the mapping and the published screen', async () => {
  const { page, context, problems, bridge } = await openAs(env, 1, '/test/view/', { timezoneId: zone, bridge: true });
  await page.getByRole('button', { name: 'Edit title and description' }).click();
  await page.getByLabel('Test title').fill('My Test');
  await addQuestion(page, 'Is water wet?');
  await page.getByRole('button', { name: 'Proceed to Publish' }).click();
  await page.getByText('Test Settings', { exact: true }).waitFor();
  await choose(page, 'Select Institute', 'Second School');
  await choose(page, 'Select Course', 'Physics');
  await choose(page, 'Select Course', 'Data Science');
  await choose(page, 'Select Semester', 'Semester 14-1 | Physics');
  await choose(page, 'Select Division', 'Division A | Semester 14-1');
  await page.getByLabel('Pass percentage').fill('40');
  await page.getByLabel('Duration (minutes)').fill('45');
  await page.getByLabel('No. of attempts').fill('');
  await setSchedule(page);

  await page.getByRole('button', { name: 'Publish Test' }).click();
  await page.getByText('Test published successfully').waitFor();
  await page.getByText('Your Test has been made live.').waitFor();
  const [created] = env.fake.requests('POST', '/api/v1/test/v2/');
  const b = created.body;
  assert.deepEqual(
    [b.ot_is_active, b.ot_is_draft, b.ot_campus_id, b.ot_passing_percentage, b.ot_duration, b.ot_maximum_attempts],
    [true, false, 12, 40, 45, 1],
  );
  assert.deepEqual([b.ot_start_date, b.ot_end_date], [kolkata(10, 9, 30), kolkata(12, 17, 5)]);
  // Physics is covered by its division; Data Science has nothing chosen below it
  assert.deepEqual(b.mappings, { categories: [10], sub_categories: [], divisions: ['d141'] });
  const [parents] = env.fake.requests('POST', '/api/v1/test/v2/cats/parent');
  assert.deepEqual(parents.body, { sub_cats: [141], divs: ['d141'] });

  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.getByRole('button', { name: 'Share Test Link' }).click();
  const link = page.getByLabel('Sharing link');
  assert.equal(await link.inputValue(), `${env.site.url}/test/instruction?id=${data.nextId - 1}`);
  await page.getByRole('button', { name: 'Copy', exact: true }).click();
  await toasts(page).getByText('Link copied to clipboard!').waitFor();
  await page.getByRole('button', { name: 'Copied', exact: true }).waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await link.inputValue());
  await page.getByRole('button', { name: 'Download Image' }).click();
  await toasts(page).getByText('Saved My_Test-qr.png to Downloads.').waitFor();
  const [saved] = bridge.callsOf('save_to_downloads');
  assert.equal(saved.args.fileName, 'My_Test-qr.png');
  const png = Buffer.from(saved.args.base64Data, 'base64');
  assert.deepEqual([...png.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a pass mark of 0 is refused and focused; "All" semesters under a course are refused for a saved test', async () => {
  const { page, context } = await openAs(env, 4, '/test/view/', { timezoneId: zone });
  await addQuestion(page, 'Two plus two?');
  await page.getByRole('button', { name: 'Proceed to Publish' }).click();
  await setSchedule(page);
  await page.getByRole('button', { name: 'Publish Test' }).click();
  await toasts(page).getByText('Passing Percentage is missing. Please enter the passing percentage.').waitFor();
  await page.waitForFunction(() => document.activeElement?.id === 'test-editor-pass');
  await context.close();

  const before = env.fake.requests('PATCH', '/api/v1/test/v2').length;
  const p = await openAs(env, 4, '/test/view/?ot_id=72', { timezoneId: zone });
  await p.page.getByRole('tab', { name: 'Schedule' }).click();
  await p.page.getByText('Edit Test Settings').waitFor();
  await choose(p.page, 'Select Course', 'Data Science');
  await p.page.getByRole('tab', { name: 'Test' }).click();
  await p.page.getByRole('button', { name: 'Save as Draft' }).click();
  await toasts(p.page).getByText('Please select at least one Semester.').waitFor();
  // the failure brings the Schedule tab back and focuses the course picker
  await p.page.waitForFunction(() => document.activeElement?.id === 'test-editor-course');
  assert.equal(env.fake.requests('PATCH', '/api/v1/test/v2').length, before);
  await p.context.close();
});

test('saving twice keeps the questions', async () => {
  const kept = structuredClone(data.tests[72]);
  const { page, context, problems } = await openAs(env, 4, '/test/view/?ot_id=72', { timezoneId: zone });
  try {
    const patches = () => env.fake.requests('PATCH', '/api/v1/test/v2');
    const before = patches().length;
    const questions = ['What does <b> mean?', 'Capital of France'];
    await page.getByText(questions[1]).waitFor();
    const save = page.getByRole('button', { name: 'Save as Draft' });
    // nothing changed: each save sends the same draft, and the test comes back the same
    for (const n of [1, 2]) {
      await save.click();
      await waitUntil(() => patches().length === before + n, `save ${n} is sent`);
      await waitUntil(() => save.isEnabled(), `save ${n} is done`);
      await toasts(page).getByText(saved).first().waitFor();
      for (const q of questions) await page.getByText(q).waitFor();
    }
    for (const p of patches().slice(before)) assert.deepEqual(p.body, { ot_id: 72, ot_title: 'Draft Quiz', ot_is_draft: true, questions: [] });

    // and publishing after them is not refused for want of questions
    await page.getByRole('tab', { name: 'Schedule' }).click();
    await choose(page, 'Select Course', 'Data Science');
    await choose(page, 'Select Semester', 'Semester 10-1 | Data Science');
    await page.getByRole('button', { name: 'Publish Test' }).click();
    await page.getByText('Test published successfully').waitFor();
    const published = patches().at(-1).body;
    assert.deepEqual([patches().length, published.ot_is_active, published.ot_is_draft, published.questions], [before + 3, true, false, []]);
    assert.equal(await toasts(page).getByText(noQuestions).count(), 0);
    assert.deepEqual(problems, []);
  } finally {
    data.tests[72] = kept;
    await context.close();
  }
});

/** Waits for a condition of the fake server's log. */
async function until(cond, what) {
  await waitUntil(cond, what);
}

const keys = ['testv2uploadTestId', 'testv2uploadOperationId', 'testv2uploadTimestamp'];
const storedKeys = (page) => page.evaluate((ks) => ks.map((k) => localStorage.getItem(k)), keys);

test('bulk upload: processing then completed, keys removed; a reopened editor resumes a fresh upload', async () => {
  extra.statuses = [{ status: 'Processing' }, { status: 'Completed' }];
  extra.resetStatus();
  const { page, context, problems } = await openAs(env, 4, '/test/view/?ot_id=72');
  await page.clock.install();
  await page.getByText('Capital of France').waitFor();
  await page.getByRole('button', { name: 'Upload Test' }).click();
  const panel = page.getByRole('dialog', { name: 'Upload Test File' });
  await panel.getByRole('button', { name: 'Upload Test' }).click();
  await toasts(page).getByText('Please select a file to upload').waitFor();
  await panel.locator('input[type="file"]').setInputFiles({ name: 'questions.xlsx', mimeType: 'application/octet-stream', buffer: Buffer.from('PK sheet') });
  await panel.getByRole('button', { name: 'Upload Test' }).click();

  const status = page.getByRole('dialog', { name: 'Processing Questions' });
  await status.getByText('Processing your upload...').waitFor();
  const [post] = env.fake.requests('POST', '/api/v1/test/v2/questions/upload');
  assert.deepEqual(post.query, { test_id: '72' });
  assert.ok(post.fields, 'the file goes as form data');
  assert.deepEqual((await storedKeys(page)).slice(0, 2), ['72', 'op-1']);
  await page.clock.fastForward(8000);
  const done = page.getByRole('dialog', { name: 'Upload Complete' });
  await done.getByText('Questions uploaded successfully!').waitFor();
  assert.deepEqual(await storedKeys(page), [null, null, null]);
  assert.equal(await done.getByRole('button', { name: 'Try Again' }).count(), 0);
  const loads = env.fake.requests('GET', '/api/v1/test/v2/details').length;
  await done.getByRole('button', { name: 'Close', exact: true }).last().click();
  await done.waitFor({ state: 'hidden' });
  await until(() => env.fake.requests('GET', '/api/v1/test/v2/details').length > loads, 'the test is loaded again');
  assert.deepEqual(problems, []);
  await context.close();

  extra.statuses = [{ status: 'Processing' }];
  extra.resetStatus();
  const storage = { testv2uploadTestId: '72', testv2uploadOperationId: 'op-7', testv2uploadTimestamp: String(Date.now() - 60_000) };
  const again = await openAs(env, 4, '/test/view/?ot_id=72', { storage });
  await again.page.getByRole('dialog', { name: 'Processing Questions' }).getByText('Processing your upload...').waitFor();
  const polled = env.fake.requests('GET', '/api/v1/test/v2/questions/upload/status').map((r) => r.query.operation_id);
  assert.ok(polled.includes('op-7'));
  await again.context.close();
});

test('an upload without an operation id ends with the reply\'s message and the test reloaded', async () => {
  extra.uploadReply = { test_id: 72, message: '2 questions added to Draft Quiz' };
  const polls = env.fake.requests('GET', '/api/v1/test/v2/questions/upload/status').length;
  const { page, context, problems } = await openAs(env, 4, '/test/view/?ot_id=72');
  try {
    await page.getByText('Capital of France').waitFor();
    const loads = env.fake.requests('GET', '/api/v1/test/v2/details').length;
    await page.getByRole('button', { name: 'Upload Test' }).click();
    const panel = page.getByRole('dialog', { name: 'Upload Test File' });
    await panel.locator('input[type="file"]').setInputFiles({ name: 'questions.xlsx', mimeType: 'application/octet-stream', buffer: Buffer.from('PK sheet') });
    await panel.getByRole('button', { name: 'Upload Test' }).click();
    const done = page.getByRole('dialog', { name: 'Upload Complete' });
    await done.getByText('2 questions added to Draft Quiz').waitFor();
    await until(() => env.fake.requests('GET', '/api/v1/test/v2/details').length > loads, 'the test is loaded again');
    assert.deepEqual(await storedKeys(page), [null, null, null]);
    await page.keyboard.press('Escape');
    await done.waitFor({ state: 'hidden' });
    assert.equal(env.fake.requests('GET', '/api/v1/test/v2/questions/upload/status').length, polls, 'there is nothing to follow');
    assert.deepEqual(problems, []);
  } finally {
    extra.uploadReply = { test_id: 72, operation_id: 'op-1' };
    await context.close();
  }
});

test('AI generation: a short topic is refused; a valid form posts 30 questions and puts them first', async () => {
  extra.aiQuestions = [
    { otq_id: 801, otq_question: 'Which traversal uses a queue?', otq_question_type: 'BLANK', otq_answer: 'BFS', otq_blob: '[]', options: [] },
  ];
  // the server keeps what it generates in the test: the cases after this one start from the fixture
  const kept = structuredClone(data.tests[72]);
  const { page, context, problems } = await openAs(env, 4, '/test/view/?ot_id=72');
  await page.getByText('Capital of France').waitFor();
  await page.getByRole('button', { name: 'Generate Test with AI' }).click();
  const panel = page.getByRole('dialog', { name: 'Generate Test with AI' });
  await panel.getByLabel('Enter Topic:').fill('ab');
  await panel.getByRole('button', { name: 'Generate Test' }).click();
  await panel.getByText('Topic must be at least 3 characters').waitFor();
  assert.equal(env.fake.requests('POST', '/api/v1/test/v2/questions/ai').length, 0);

  await panel.getByLabel('Enter Topic:').fill('Graphs');
  await panel.getByRole('textbox', { name: 'Test Difficulty:' }).click();
  await page.getByRole('option', { name: 'Easy', exact: true }).click();
  await panel.getByRole('button', { name: 'Generate Test' }).click();
  await toasts(page).getByText('Questions generated successfully!').waitFor();
  const [sent] = env.fake.requests('POST', '/api/v1/test/v2/questions/ai');
  assert.deepEqual(sent.body, { quantity: 30, topic: 'Graphs', difficulty: 'Easy', test_id: 72 });
  const top = async (t) => (await page.getByText(t).boundingBox()).y;
  assert.ok((await top('Which traversal uses a queue?')) < (await top('What does <b> mean?')));
  // the form starts afresh
  await page.getByRole('button', { name: 'Generate Test with AI' }).click();
  assert.equal(await panel.getByLabel('Enter Topic:').inputValue(), '');
  assert.equal(data.tests[72].questions[0].otq_id, 801);
  data.tests[72] = kept;
  assert.deepEqual(problems, []);
  await context.close();
});

test('a schedule that ends before it starts is refused on "Apply" and by the save checks; nothing is sent', async () => {
  const endBefore = 'End date and time must be greater than start date and time.';
  const { page, context, problems } = await openAs(env, 4, '/test/view/', { timezoneId: zone });
  await page.getByRole('button', { name: 'Proceed to Publish' }).click();
  await page.getByText('Test Settings', { exact: true }).waitFor();
  // no dates yet: no times either
  assert.equal((await page.getByRole('button', { name: 'Schedule', exact: true }).innerText()).trim(), 'Select date range');
  await page.getByRole('button', { name: 'Schedule', exact: true }).click();
  const picker = page.getByRole('dialog', { name: 'Choose the schedule' });
  await picker.getByRole('button', { name: dayLabel(12) }).click();
  await picker.getByRole('button', { name: dayLabel(12) }).click();
  await picker.getByLabel('Start hour').fill('10');
  await picker.getByLabel('Start minute').fill('30');
  await picker.getByLabel('End hour').fill('9');
  await picker.getByLabel('End minute').fill('59');
  await picker.getByRole('button', { name: 'Apply' }).click();
  await picker.getByRole('alert').getByText(endBefore).waitFor();
  // the end a minute after the start is taken
  await picker.getByLabel('End hour').fill('10');
  await picker.getByLabel('End minute').fill('31');
  await picker.getByRole('button', { name: 'Apply' }).click();
  await picker.waitFor({ state: 'hidden' });
  await page.getByText(`${dayLabel(12)} - ${dayLabel(12)}`).waitFor();
  await page.getByText('10:30 AM - 10:31 AM').waitFor();
  assert.deepEqual(problems, []);
  await context.close();

  // a draft saved with such a range before: neither saved again nor published
  data.tests[73] = {
    ...structuredClone(data.tests[72]), ot_id: 73, ot_title: 'Late Quiz', cats: { 10: {} },
    ot_start_date: kolkata(5, 10, 30), ot_end_date: kolkata(5, 9, 59),
  };
  const patches = env.fake.requests('PATCH', '/api/v1/test/v2').length;
  const p = await openAs(env, 4, '/test/view/?ot_id=73', { timezoneId: zone });
  await p.page.getByText('Capital of France').waitFor();
  await p.page.getByRole('button', { name: 'Save as Draft' }).click();
  await toasts(p.page).getByText(endBefore).waitFor();
  // the Schedule tab comes up with the picker focused
  await p.page.getByText('Edit Test Settings').waitFor();
  await p.page.waitForFunction(() => document.activeElement?.id === 'test-editor-schedule-target');
  const publish = p.page.getByRole('button', { name: 'Publish Test' });
  await publish.focus();
  await publish.click();
  // the press takes the focus; the refusal gives it back to the picker
  await p.page.waitForFunction(() => document.activeElement?.id === 'test-editor-schedule-target');
  await toasts(p.page).getByText(endBefore).first().waitFor();
  assert.equal(env.fake.requests('PATCH', '/api/v1/test/v2').length, patches);
  assert.deepEqual(p.problems, []);
  await p.context.close();
});

test('unsaved questions are not dropped unasked: the back arrow and closing the page ask first', async () => {
  const { page, context, problems } = await openAs(env, 4, '/test/view/');
  await addQuestion(page, 'Still here?');
  const back = page.getByRole('link', { name: 'Back to tests' });
  await back.click();
  const ask = page.getByRole('dialog', { name: 'Discard changes?' });
  await ask.getByText('The questions you added are not saved yet.').waitFor();
  await ask.getByRole('button', { name: 'Keep editing' }).click();
  await ask.waitFor({ state: 'hidden' });
  assert.equal(await page.getByLabel('Question 1', { exact: true }).inputValue(), 'Still here?');

  // a reload or closing the window gets the browser's question
  const asked = page.waitForEvent('dialog');
  await page.close({ runBeforeUnload: true });
  const question = await asked;
  assert.equal(question.type(), 'beforeunload');
  await question.dismiss();
  assert.equal(page.isClosed(), false);

  await back.click();
  await ask.getByRole('button', { name: 'Discard', exact: true }).click();
  await page.waitForURL(/\/panel\/online_test\/?$/);
  // what the test list asks of the fake server is not this suite's concern
  assert.deepEqual(problems.filter((m) => !/Failed to load resource/.test(m)), []);
  await context.close();
});

test('a typed title or pass mark is not dropped unasked; an untouched test leaves at once', async () => {
  const { page, context, problems } = await openAs(env, 4, '/test/view/?ot_id=72');
  try {
    await page.getByText('Capital of France').waitFor();
    const back = page.getByRole('link', { name: 'Back to tests' });
    const ask = page.getByRole('dialog', { name: 'Discard changes?' });
    await page.getByRole('button', { name: 'Edit title and description' }).click();
    const title = await page.getByLabel('Test title').inputValue();
    await page.getByLabel('Test title').fill(`${title}, renamed`);
    await back.click();
    await ask.getByText('Your changes to this test are not saved yet.').waitFor();
    await ask.getByRole('button', { name: 'Keep editing' }).click();
    await ask.waitFor({ state: 'hidden' });
    // typed back as it was: nothing to lose
    await page.getByLabel('Test title').fill(title);
    await page.getByRole('tab', { name: 'Schedule' }).click();
    const pass = await page.getByLabel('Pass percentage').inputValue();
    await page.getByLabel('Pass percentage').fill(String(Number(pass) + 15));
    await back.click();
    await ask.getByText('Your changes to this test are not saved yet.').waitFor();
    await ask.getByRole('button', { name: 'Keep editing' }).click();
    await page.getByLabel('Pass percentage').fill(pass);
    await back.click();
    await page.waitForURL(/\/panel\/online_test\/?$/);
    assert.equal(await ask.count(), 0);
    assert.deepEqual(problems.filter((m) => !/Failed to load resource/.test(m)), []);
  } finally {
    await context.close();
  }
});

test('the editor\'s failure screen keeps the back arrow and a way to try again', async () => {
  const { page, context } = await openAs(env, 4, '/test/view/?ot_id=404');
  try {
    await page.getByRole('alert').getByText('Test not found').waitFor();
    await page.getByRole('button', { name: 'Try again' }).waitFor();
    assert.equal(await page.getByRole('heading', { name: 'New Test' }).count(), 0);
    await page.getByRole('heading', { name: 'Untitled Test' }).waitFor();
    await page.getByRole('link', { name: 'Back to tests' }).click();
    await page.waitForURL(/\/panel\/online_test\/?$/);
  } finally {
    await context.close();
  }
});
