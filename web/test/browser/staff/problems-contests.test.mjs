import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const ok = (body = { message: 'ok' }) => ({ status: 200, body });
const open = async (path) => {
  const p = await openPage(env, { role: 1 });
  await p.page.goto(p.url(path));
  return p;
};
const toast = (page, text) => page.getByText(text, { exact: true }).first().waitFor();

/** A playlist of the signed-in admin (user 101) holding `ids` of three bank problems. */
const bank = [
  { id: 1, name: 'Two sum', difficulty: 'EASY' },
  { id: 2, name: 'Three sum', difficulty: 'MEDIUM' },
  { id: 3, name: 'Four sum', difficulty: 'HARD' },
];
function playlistWith(ids) {
  const questions = bank.filter((q) => ids.includes(q.id)).map((q) => ({ question_id: q.id, name: q.name, difficulty: q.difficulty }));
  env.fake.route('GET /sapi/v1/code/playlists/:id', () => ok({ playlist: { playlist_id: 7, name: 'Warm-up', created_by: 101, is_public: false }, questions }));
  env.fake.route('GET /sapi/v1/code/passed', () => ok({ data: [] }));
}

test('playlist note: the counter past 18,000, "Remove note" for an emptied note, DELETE answered 404 is done', async () => {
  playlistWith([1]);
  env.fake.route('GET /sapi/v1/code/notes', () => ok({ notes: [{ question_id: 1, note: 'use a map' }], total: 1 }));
  env.fake.route('GET /sapi/v1/code/questions/:id/note', () => ok({ note: { question_id: 1, note: 'use a map' } }));
  env.fake.route('DELETE /sapi/v1/code/questions/:id/note', () => ({ status: 404, body: { message: 'Note not found' } }));
  const { page, context, problems } = await open('/panel/coding_problem/playlists/view/?id=7');
  await page.getByRole('button', { name: 'Note on Two sum' }).click();
  const dialog = page.getByRole('dialog', { name: 'Your note' });
  const box = dialog.getByRole('textbox', { name: 'Your note' });
  await page.waitForFunction(() => document.querySelector('textarea[aria-label="Your note"]')?.value === 'use a map');
  await box.fill('x'.repeat(18_001));
  await dialog.getByText('18001 / 20000', { exact: true }).waitFor();
  await box.fill('');
  await dialog.getByRole('button', { name: 'Remove note' }).click();
  await toast(page, 'Note removed');
  assert.equal(env.fake.requests('DELETE', '/sapi/v1/code/questions/1/note').length, 1);
  assert.deepEqual(env.fake.requests('PUT', '/sapi/v1/code/questions/1/note'), []);
  await dialog.waitFor({ state: 'hidden' });
  assert.deepEqual(problems.filter((p) => p.startsWith('pageerror')), []);
  await context.close();
});

test('"Add questions" skips the one already in the playlist and says so', async () => {
  playlistWith([1]);
  env.fake.route('GET /sapi/v1/code/notes', () => ok({ notes: [] }));
  env.fake.route('GET /sapi/v1/code/questions', () => ok({ questions: bank, count: bank.length }));
  env.fake.route('POST /sapi/v1/code/playlists/:id/questions', (req, body) => ok({ added: body.question_ids.length }));
  const { page, context, problems } = await open('/panel/coding_problem/playlists/view/?id=7');
  await page.getByRole('button', { name: 'Add questions' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Add questions' });
  await dialog.getByText(' In playlist').waitFor();
  for (const q of bank) await dialog.getByRole('checkbox', { name: `Add ${q.name}` }).check();
  await dialog.getByRole('button', { name: 'Add 3 questions' }).click();
  await toast(page, 'Added 2 questions (1 already in the playlist)');
  const posts = env.fake.requests('POST', '/sapi/v1/code/playlists/7/questions');
  assert.deepEqual(posts.map((r) => r.body.question_ids), [[2, 3]]);
  assert.deepEqual(problems.filter((p) => p.startsWith('pageerror')), []);
  await context.close();
});

test('problem editor: two test cases are refused without a request; with three the first two are public', async () => {
  env.fake.hackathons.tags = [{ tag_id: 4, tag: 'Arrays' }];
  env.fake.route('POST /sapi/v1/code/questions', () => ok({ message: 'created' }));
  const { page, context, problems } = await open('/panel/coding_problem/add_problem/');
  await page.getByLabel(/^Title/).fill('Double it');
  await page.getByRole('checkbox', { name: 'Python' }).check();
  await page.getByRole('textbox', { name: 'Tags' }).click();
  await page.getByRole('option', { name: 'Arrays' }).click();
  await page.keyboard.press('Escape');
  await page.getByRole('textbox', { name: 'Description' }).fill('Return **twice** the number.');
  await page.getByLabel('Parameter 1 key').fill('n');
  const addCase = async (n, out) => {
    await page.getByRole('button', { name: 'Add test case' }).click();
    const c = page.getByRole('group', { name: `Test case ${await page.getByRole('group', { name: /^Test case / }).count()}` });
    await c.getByLabel('n (Integer)').fill(n);
    await c.getByLabel('Output').fill(out);
  };
  await addCase('1', '2');
  await addCase('5', '10');
  await page.getByRole('button', { name: 'Save Problem' }).click();
  await toast(page, 'Please add at least 3 test cases');
  assert.deepEqual(env.fake.requests('POST', '/sapi/v1/code/questions'), []);

  await addCase('7', '14');
  await page.getByRole('button', { name: 'Save Problem' }).click();
  await toast(page, 'Problem added successfully!');
  const [post] = env.fake.requests('POST', '/sapi/v1/code/questions');
  assert.deepEqual(JSON.parse(post.body.question.public_test_case), [
    { input: { n: 1 }, output: '2' },
    { input: { n: 5 }, output: '10' },
  ]);
  assert.equal(JSON.parse(post.body.test_case).length, 3);
  assert.deepEqual(post.body.tags, [4]);
  assert.deepEqual(problems.filter((p) => p.startsWith('pageerror')), []);
  await context.close();
});

test('a built-in template refuses editing; a hackathon without a problem is not created', async () => {
  env.fake.route('GET /sapi/v1/admin/resume_templates', () => ok({ data: [] }));
  const { page, context } = await open('/panel/resume_templates/');
  await page.getByRole('group', { name: 'Classic' }).getByRole('link', { name: 'Edit' }).click();
  await page.getByText("Built-in templates can't be edited", { exact: true }).waitFor();
  await page.getByText('Start a new template from it instead.', { exact: true }).waitFor();

  await page.goto(page.url().replace(/\/panel\/.*$/, '/panel/hackathon/create_hackathon/'));
  await page.getByRole('heading', { name: 'CREATE HACKATHON' }).waitFor();
  await page.getByLabel(/^Name/).fill('Spring cup');
  await page.getByLabel(/^Description/).fill('Three rounds');
  await page.getByLabel(/^Allowed Time/).fill('60');
  await page.getByLabel(/^Allowed Count/).fill('1');
  await page.getByRole('button', { name: 'Create Hackathon' }).click();
  await toast(page, 'Please fill all the required fields and select at least one problem');
  assert.deepEqual(env.fake.requests('POST', '/api/v1/hackathon/create'), []);
  await context.close();
});
