import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, pauseClock } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const problem = (id, extra = {}) => ({
  id,
  name: `Panels ${id}`,
  public_test_case: JSON.stringify([{ input: { n: 1 }, output: 1 }]),
  code_languages: [{ language: 'js', starter_code: 'function f(n) {\n  return n;\n}\n' }],
  answer: 'SOLVED',
  ...extra,
});

async function open(id, role = 3) {
  const p = await openPage(env, { role });
  await p.page.goto(p.url(`/app/code_editor/problem?problemId=${id}`));
  await p.page.getByRole('heading', { name: `Panels ${id}` }).waitFor();
  return p;
}

test('submissions newest first; a row opens its code read-only', async () => {
  env.fake.problems.put(problem(4711));
  env.fake.problemExtras.submissions.set('4711', [
    { submission_id: 1, status: 'Failed', time: 0.5, lang: 'py', code: '', created_at: '2025-03-05T09:00:00' },
    { submission_id: 2, status: 'Accepted', time: 1.2345, lang: 'js', code: 'return 42; // mine', created_at: '2025-03-07T09:00:00' },
  ]);
  const { page, context, problems } = await open(4711);
  await page.getByRole('tab', { name: 'Submissions' }).click();
  const table = page.getByRole('table', { name: 'Submissions' });
  await table.getByText('1.23 sec').waitFor();
  const rows = await table.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.innerText.trim())));
  assert.deepEqual(rows, [
    ['Accepted', '1.23 sec', 'JavaScript'],
    ['Failed', '0.50 sec', 'Python'],
  ]);
  await table.locator('tbody tr').nth(1).click();
  const viewer = page.getByRole('dialog', { name: 'Code Viewer' });
  await viewer.getByText('Submitted On: March 5, 2025').waitFor();
  await viewer.getByText('Submission: Failed').waitFor();
  assert.equal(await viewer.getByLabel('Submitted code').innerText(), '// No code provided');
  await viewer.getByRole('button', { name: 'Close' }).click();
  await viewer.waitFor({ state: 'detached' });
  await table.getByRole('button', { name: 'Accepted: view code' }).press('Enter');
  assert.equal(await viewer.getByLabel('Submitted code').innerText(), 'return 42; // mine');
  assert.equal(await viewer.getByLabel('Submitted code').evaluate((el) => el.isContentEditable), false);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a note is read from its reply, deleted on "Delete"; blank text is never sent', async () => {
  env.fake.problems.put(problem(4712));
  env.fake.problemExtras.notes.set('301:4712', 'use a stack');
  const { page, context } = await open(4712);
  await page.getByRole('tab', { name: 'Notes' }).click();
  const box = page.getByRole('textbox', { name: 'Personal Notes' });
  await page.waitForFunction(() => document.querySelector('textarea[aria-label="Personal Notes"]')?.value === 'use a stack');
  await box.fill('   ');
  await box.blur();
  await page.getByRole('button', { name: 'Delete' }).click();
  await page.waitForFunction(() => document.querySelector('textarea[aria-label="Personal Notes"]')?.value === '');
  assert.equal(env.fake.problemExtras.notes.has('301:4712'), false);
  assert.equal(env.fake.requests('PUT', '/sapi/v1/code/questions/4712/note').length, 0);
  // near the limit the counter shows
  await box.fill('x'.repeat(18_001));
  await page.getByText('18001 / 20000').waitFor();
  await context.close();
});

test('a note changed elsewhere is never overwritten', async () => {
  env.fake.problems.put(problem(4713));
  const notes = env.fake.problemExtras.notes;
  const { page, context, problems } = await open(4713);
  const box = page.getByRole('textbox', { name: 'Personal Notes' });
  const shows = (text) => page.waitForFunction((t) => document.querySelector('textarea[aria-label="Personal Notes"]')?.value === t, text);
  for (const [choice, kept] of [['Keep the newer version', 'use two stacks'], ['Use these edits', 'use a stack; O(n)']]) {
    notes.set('301:4713', 'use a stack');
    await page.reload();
    await page.getByRole('tab', { name: 'Notes' }).click();
    await shows('use a stack');
    // another computer changes the note while this page shows it
    notes.set('301:4713', 'use two stacks');
    await box.fill('use a stack; O(n)');
    await box.blur();
    const dialog = page.getByRole('alertdialog', { name: 'Changed elsewhere since these edits' });
    await dialog.getByText('This note was changed elsewhere since these edits.').waitFor();
    assert.equal(notes.get('301:4713'), 'use two stacks', `${choice}: nothing written before the choice`);
    await dialog.getByRole('button', { name: choice }).click();
    await shows(kept);
    await page.getByRole('status').filter({ hasText: 'Saved' }).waitFor();
    assert.equal(notes.get('301:4713'), kept, choice);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('offline: notes and submissions say they could not load; the timer and hints still work', async () => {
  env.fake.problems.put(problem(4713, { hints: [{ hint_id: 1, hint_no: 1, hint: 'look left' }] }));
  const p = await openPage(env, { role: 3 });
  await p.context.clock.install();
  const { page, context } = p;
  // the note's request is the first to meet the lost connection
  await page.route('**/code/questions/4713/note', (r) => r.abort('internetdisconnected'));
  await page.goto(p.url('/app/code_editor/problem?problemId=4713'));
  await page.getByRole('heading', { name: 'Panels 4713' }).waitFor();
  env.fake.setDown(true);
  try {
    await context.setOffline(true);
    await page.evaluate(() => window.dispatchEvent(new Event('offline')));
    await page.getByRole('button', { name: 'Timer hidden · show' }).click();
    await page.getByRole('dialog', { name: 'Time this attempt' }).getByText('Just a stopwatch').click();
    await page.getByRole('button', { name: 'Start timer' }).click();
    await page.clock.runFor(3_000);
    assert.equal(await page.locator('.problem-timer .timer-time').innerText(), '00:03');
    await page.getByRole('tab', { name: 'Submissions' }).click();
    await page.getByText('Could not load submissions').waitFor();
    await page.getByRole('tab', { name: 'Notes' }).click();
    await page.getByText('Could not load your note.').waitFor();
    await page.getByRole('tab', { name: 'Hints 0/1' }).click();
    await page.getByText('Unlocks after 1 more failed attempt', { exact: true }).waitFor();
  } finally {
    env.fake.setDown(false);
    await context.setOffline(false);
  }
  await context.close();
});

test('a note survives a reload', async () => {
  env.fake.problems.put(problem(4714));
  const notes = env.fake.problemExtras.notes;
  notes.set('301:4714', 'use a stack');
  const p = await openPage(env, { role: 3 });
  const { page, context, problems } = p;
  await page.clock.install();
  const box = page.getByRole('textbox', { name: 'Personal Notes' });
  const shows = (text) => page.waitForFunction((t) => document.querySelector('textarea[aria-label="Personal Notes"]')?.value === t, text);
  const openNotes = async () => {
    await page.getByRole('heading', { name: 'Panels 4714' }).waitFor();
    await page.getByRole('tab', { name: 'Notes' }).click();
  };
  const kept = () => page.evaluate(() => localStorage.getItem('tamsket-draft:practice-note:301:4714'));
  await page.goto(p.url('/app/code_editor/problem?problemId=4714'));
  await openNotes();
  await shows('use a stack');

  // reloaded within the save's wait: the typed text comes back and is saved
  await pauseClock(page);
  await box.fill('use a stack; pop on ")"');
  await page.reload({ waitUntil: 'commit' });
  await page.clock.resume();
  await openNotes();
  await shows('use a stack; pop on ")"');
  await page.getByRole('status').filter({ hasText: 'Saved' }).waitFor();
  assert.equal(notes.get('301:4714'), 'use a stack; pop on ")"');
  assert.equal(await kept(), null, 'a saved note leaves no copy');

  // reloaded after "Failed to save": the same
  const refuse = (route) => (route.request().method() === 'PUT' ? route.fulfill({ status: 500, body: '{}' }) : route.continue());
  await page.route('**/sapi/v1/code/questions/4714/note', refuse);
  await box.fill('use a stack; O(n)');
  await box.blur();
  await page.getByText('Failed to save').waitFor();
  // kept for its user and problem
  await page.waitForFunction(() => /O\(n\)/.test(localStorage.getItem('tamsket-draft:practice-note:301:4714') ?? ''));
  await page.unroute('**/sapi/v1/code/questions/4714/note', refuse);
  await page.reload();
  await openNotes();
  await shows('use a stack; O(n)');
  await page.getByRole('status').filter({ hasText: 'Saved' }).waitFor();
  assert.equal(notes.get('301:4714'), 'use a stack; O(n)');

  // changed elsewhere since the kept text was typed: it comes back, and nothing is written until the learner chooses
  await page.route('**/sapi/v1/code/questions/4714/note', refuse);
  await box.fill('use a deque');
  await box.blur();
  await page.getByText('Failed to save').waitFor();
  await page.unroute('**/sapi/v1/code/questions/4714/note', refuse);
  notes.set('301:4714', 'use two stacks');
  await page.reload();
  const dialog = page.getByRole('alertdialog', { name: 'Changed elsewhere since these edits' });
  await dialog.getByText('This note was changed elsewhere since these edits.').waitFor();
  assert.equal(notes.get('301:4714'), 'use two stacks');
  await dialog.getByRole('button', { name: 'Use these edits' }).click();
  await openNotes();
  await shows('use a deque');
  await page.getByRole('status').filter({ hasText: 'Saved' }).waitFor();
  assert.equal(notes.get('301:4714'), 'use a deque');
  assert.equal(await kept(), null);
  assert.deepEqual(problems.filter((m) => !m.includes('Failed to load resource')), []);
  await context.close();
});
