import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, runClockUntil, pauseClock } from '../harness.mjs';
import { twoPagePdf } from '../../fake-server/lessons.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const problem = (id, extra = {}) => ({
  id,
  name: `Extras ${id}`,
  difficulty: 'MEDIUM',
  public_test_case: JSON.stringify([{ input: { n: 3 }, output: 6 }]),
  code_languages: [{ language: 'js', starter_code: 'function f(n) {\n  return 0;\n}\n' }],
  answer: 'SOLVED',
  ...extra,
});
const hints = [1, 2, 3].map((n) => ({ hint_id: 100 + n, hint_no: n, hint: `Step ${n}: think` }));

async function open(id, { role = 3, query = '', clock = false } = {}) {
  const p = await openPage(env, { role });
  if (clock) await p.context.clock.install();
  await p.page.goto(p.url(`/app/code_editor/problem?problemId=${id}${query}`));
  await p.page.getByRole('heading', { name: `Extras ${id}` }).waitFor();
  return p;
}

const waitFor = async (check, what, ms = 20_000) => {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
};

async function typeCode(page, code) {
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(code);
}

test('two failed submissions open hints 1 and 2, each announced once; the ladder shows both', async () => {
  env.fake.problems.put(problem(4701, { hints }));
  const { page, context } = await open(4701);
  await page.getByRole('tab', { name: 'Hints 0/3' }).waitFor();
  const toast = (n) => page.locator('.toast').filter({ hasText: `Hint ${n} is now available` });
  const submit = page.getByRole('button', { name: 'Submit', exact: true });
  await submit.click();
  await toast(1).waitFor();
  await page.getByText('Wrong answer').waitFor();
  await submit.click();
  await toast(2).waitFor();
  await page.getByText(/^Submit 2/).waitFor();
  assert.equal(await toast(1).count(), 1);
  assert.equal(await toast(2).count(), 1);
  assert.equal(await toast(3).count(), 0);

  const ladder = page.locator('.hint-ladder');
  await ladder.getByText('Help, one step at a time').waitFor();
  assert.deepEqual(
    await ladder.locator('.hint-rung').evaluateAll((els) => els.map((e) => e.innerText.split('\n').filter(Boolean))),
    [
      ['Hint 1 · opened', 'Step 1: think'],
      ['Hint 2 · opened', 'Step 2: think'],
      ['Hint 3', 'Opens after 3 failed attempts'],
      ['Approach', 'Not available for this problem yet'],
      ['Reference code', 'Not available for this problem yet'],
    ],
  );
  await page.getByRole('tab', { name: 'Hints 2/3' }).click();
  await page.getByText('2 of 3 hints unlocked. Review hints step by step.').waitFor();
  await page.getByText('Unlocks after 1 more failed attempt', { exact: true }).waitFor();
  const counts = await page.evaluate(() => JSON.parse(sessionStorage.getItem('code-hint-attempts:301')));
  assert.deepEqual(counts, { 4701: 2 });
  await context.close();
});

test('a note goes out once, 600 ms after the last key; a refused save keeps the text', async () => {
  env.fake.problems.put(problem(4702));
  const { page, context } = await open(4702, { clock: true });
  await page.getByRole('tab', { name: 'Notes' }).click();
  await page.getByText('Private notes for this problem (autosaved)').waitFor();
  const box = page.getByRole('textbox', { name: 'Personal Notes' });
  await box.waitFor();
  await page.waitForFunction(() => !document.querySelector('textarea[aria-label="Personal Notes"]')?.disabled);
  const puts = () => env.fake.requests('PUT', '/sapi/v1/code/questions/4702/note');
  // as the page sends them: a send from a timer is seen by the next round trip to the page
  let sent = 0;
  page.on('request', (r) => {
    if (r.method() === 'PUT' && r.url().includes('/questions/4702/note')) sent += 1;
  });
  await page.clock.pauseAt(Date.now() + 60_000);
  await box.click();
  await page.keyboard.type('sort first');
  await page.clock.runFor(400);
  await page.keyboard.type(', then two pointers');
  await page.clock.runFor(590);
  await page.evaluate(() => new Promise((r) => queueMicrotask(r)));
  assert.equal(sent, 0);
  assert.equal(puts().length, 0);
  await page.clock.runFor(20);
  await waitFor(() => puts().length === 1, 'the PUT');
  assert.deepEqual(puts()[0].body, { note: 'sort first, then two pointers' });
  await page.getByText('Saved', { exact: true }).waitFor();

  env.fake.route('PUT /sapi/v1/code/questions/:id/note', () => ({ status: 500, body: { message: 'database down' } }));
  await page.keyboard.type(' (n log n)');
  await page.clock.runFor(700);
  await page.getByText('Failed to save').waitFor();
  assert.equal(await box.inputValue(), 'sort first, then two pointers (n log n)');
  await context.close();
});

test('a 15-minute countdown with 5 more minutes stops at 00:00 after 20; the next start offers 15 again', async () => {
  env.fake.problems.put(problem(4703));
  const { page, context } = await open(4703, { clock: true });
  await page.getByRole('button', { name: 'Timer hidden · show' }).click();
  const dialog = page.getByRole('dialog', { name: 'Time this attempt' });
  await dialog.getByText("Pick a target so you don't lose track of time, or run a free-form stopwatch.").waitFor();
  await dialog.getByText('15 min').click();
  // from the start on, only the test moves the page clock
  await pauseClock(page);
  await dialog.getByRole('button', { name: 'Start timer' }).click();
  // the dialog's closing transition, well inside the first second
  await page.clock.runFor(300);
  await dialog.waitFor({ state: 'hidden' });
  const time = page.locator('.problem-timer .timer-time');
  assert.equal(await time.innerText(), '15:00');
  await page.getByRole('button', { name: 'Timer options (pause, reset, +5m)' }).click();
  const more = page.getByRole('menuitem', { name: 'Add 5 minutes' });
  await runClockUntil(page, () => more.isVisible(), 'the timer menu', 20);
  await more.click();
  assert.equal(await time.innerText(), '20:00');
  // a jump, as a hidden window's throttled timers would see it
  await page.clock.fastForward(10 * 60_000);
  await page.clock.runFor(1000);
  assert.equal(await time.innerText(), '09:59');
  await page.clock.fastForward(599_000);
  await page.clock.runFor(5_000);
  assert.equal(await time.innerText(), '00:00');
  await page.getByRole('button', { name: 'Timer options (pause, reset, +5m)' }).click();
  const reset = page.getByRole('menuitem', { name: 'Reset timer' });
  await runClockUntil(page, () => reset.isVisible(), 'the timer menu');
  assert.equal(await page.getByRole('menuitem', { name: /Pause timer|Resume timer/ }).count(), 0);
  await reset.click();
  await page.getByRole('button', { name: 'Timer hidden · show' }).click();
  await runClockUntil(page, () => dialog.isVisible(), 'the timer dialog');
  assert.equal(await dialog.getByRole('radio', { name: '15 min' }).isChecked(), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('ovx-editor:timer-last-choice')), JSON.stringify({ kind: 'countdown', minutes: 15 }));
  await context.close();
});

test('staff: "Add" on a playlist that already holds the problem reads "Already in it"', async () => {
  env.fake.problems.put(problem(4704));
  env.fake.problemExtras.playlists.push(
    { playlist_id: 71, name: 'Interview set', is_public: false, school_id: null, created_by: 101, question_ids: [4704] },
    { playlist_id: 72, name: 'Someone else’s', is_public: true, school_id: 3, created_by: 999, question_ids: [] },
  );
  const { page, context } = await open(4704, { role: 1 });
  await page.getByRole('button', { name: 'Add to playlist' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add to playlist' });
  await dialog.getByText('Adding Extras 4704').waitFor();
  await dialog.getByText('Starts private, with this question in it. You can publish it later from the playlist page.').waitFor();
  const row = dialog.getByRole('listitem', { name: 'Interview set' });
  await row.getByText('Private · 1 question', { exact: true }).waitFor();
  assert.equal(await dialog.getByRole('listitem', { name: 'Someone else’s' }).count(), 0);
  await row.getByRole('button', { name: 'Add' }).click();
  await row.getByRole('button', { name: 'Already in it' }).waitFor();
  const [sent] = env.fake.requests('POST', '/sapi/v1/code/playlists/71/questions');
  assert.deepEqual(sent.body, { question_ids: [4704] });

  await dialog.getByRole('tab', { name: 'All I can edit' }).click();
  const other = dialog.getByRole('listitem', { name: 'Someone else’s' });
  await other.getByText('Public to one campus · 0 questions', { exact: true }).waitFor();
  await dialog.getByRole('textbox', { name: 'Search playlists…' }).fill('zebra');
  await dialog.getByText('No playlists match “zebra”.').waitFor();
  await context.close();
});

test('lesson files: a DOCX offers "Download"; a PDF stays on its own host', async () => {
  env.fake.problems.put(problem(4705, { extras: { attachmentKey: 'code_ques/file/notes.docx' } }));
  env.fake.problemExtras.files.set('code_ques/file/notes.docx', `${env.fake.origin}/files/notes.docx`);
  const { page, context } = await open(4705);
  await page.getByRole('button', { name: 'Lesson' }).click();
  const dialog = page.getByRole('dialog', { name: 'Lesson' });
  await dialog.getByText("This file (DOCX) can't be previewed here.").waitFor();
  assert.equal(await dialog.getByRole('link', { name: 'Download' }).getAttribute('href'), `${env.fake.origin}/files/notes.docx`);
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  await context.close();

  // a PDF is drawn by the bundled viewer, fetched from the file's own host and nowhere else
  env.fake.problems.put(problem(4707, { extras: { attachmentKey: 'code_ques/file/week.pdf' } }));
  env.fake.problemExtras.files.set('code_ques/file/week.pdf', `${env.fake.origin}/files/week.pdf`);
  env.fake.route('GET /files/week.pdf', () => ({ status: 200, raw: twoPagePdf('Week Slides'), type: 'application/pdf' }));
  const second = await open(4707);
  const hosts = new Set();
  second.page.on('request', (r) => hosts.add(new URL(r.url()).origin));
  await second.page.getByRole('button', { name: 'Lesson' }).click();
  const viewer = second.page.getByRole('dialog', { name: 'Lesson' }).locator('.pdf-viewer');
  await viewer.getByText('Page 1 of 2').waitFor();
  assert.equal(env.fake.requests('GET', '/files/week.pdf').length, 1);
  assert.deepEqual([...hosts].filter((h) => h !== env.fake.origin && h !== new URL(env.site.url).origin), []);
  assert.deepEqual(second.problems, []);
  await second.context.close();
});

test('inside a DSA playlist, "dsa.problem_submitted" carries the example runs and the time spent', async () => {
  env.fake.problems.put(problem(4706));
  env.fake.problems.putPlaylist({
    playlist_id: 78,
    playlist: { playlist_id: 78, name: 'Sums Card' },
    sections: [{ section_id: 5, name: 'Warm-up' }],
    questions: [{ question_id: 4706, name: 'Extras 4706', section_id: 5, solved: false }],
  });
  const p = await openPage(env, { role: 3 });
  await p.context.clock.install();
  await p.page.addInitScript(() => {
    window.__events = [];
    window.addEventListener('analytics:captured', (e) => window.__events.push(e.detail));
  });
  const { page, context } = p;
  await page.goto(p.url('/app/code_editor/problem?problemId=4706&playlist_id=78'));
  await page.getByRole('link', { name: 'Back to Sums Card' }).waitFor();
  const events = (name) => page.evaluate((n) => window.__events.filter((e) => e.name === n).map((e) => e.properties), name);
  await page.waitForFunction(() => window.__events.some((e) => e.name === 'dsa.problem_opened'));
  const [opened] = await events('dsa.problem_opened');
  assert.deepEqual(
    [opened.module, opened.question_id, opened.question_title, opened.playlist_id, opened.section_id, opened.section_title, opened.already_solved],
    ['dsa', 4706, 'Extras 4706', '78', 5, 'Warm-up', false],
  );

  const run = page.getByRole('button', { name: 'Run examples' });
  const sent = () => env.fake.requests('POST', '/sapi/v1/code/submit').filter((r) => r.body?.question_id === 4706).length;
  await run.click();
  await page.getByText('Example test case failed').waitFor();
  await run.click();
  await waitFor(() => sent() === 2, 'the second run');
  await page.getByText('Example test case failed').waitFor();
  await page.clock.runFor(90_000);
  await typeCode(page, '// SOLVED');
  await page.getByRole('button', { name: 'Submit', exact: true }).click();
  await page.getByText('Accepted · clean').waitFor();
  await page.waitForFunction(() => window.__events.some((e) => e.name === 'dsa.problem_submitted'));
  await page.getByRole('button', { name: 'Submit', exact: true }).click();
  await page.waitForFunction(() => window.__events.filter((e) => e.name === 'dsa.problem_submitted').length === 2);
  const [first, second] = await events('dsa.problem_submitted');
  assert.deepEqual(
    [first.run_count, first.passed, first.verdict, first.language, first.section_title, first.hints_total],
    [2, true, 'accepted', 'javascript', 'Warm-up', 0],
  );
  assert.ok(first.time_spent_sec >= 90 && first.time_spent_sec < 120, `time_spent_sec ${first.time_spent_sec}`);
  assert.equal(second.run_count, 0);
  assert.equal((await events('dsa.problem_opened')).length, 1);
  await context.close();
});
