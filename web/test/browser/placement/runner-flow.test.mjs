// The runner from the briefing to time up on the page clock, a reload sending what waited, and
// the result, start and attempts pages around it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, pauseClock } from '../harness.mjs';
import { installRunner, runnerTest } from '../../fake-server/placementRunner.mjs';
import { json, runnerPath as runnerPathOf, until } from './runnerHelpers.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const id = runnerTest.placementId;
const runnerPath = runnerPathOf('&topic_name=Graphs');

test('the briefing starts the attempt; the timer warns at 5 and 1 minutes and submits at 0', async () => {
  const state = installRunner(env.fake);
  const { page, context, url, problems } = await openPage(env, { role: 3 });
  await page.clock.install();
  await page.goto(url(runnerPath));
  await page.getByRole('heading', { name: runnerTest.title }).waitFor();
  for (const line of ['2 questions', '20 minutes', 'The timer starts when you press Start test and keeps running if you leave.',
    'Some questions have more than one right answer; they say “Select all that apply”.',
    'This test counts toward your Graphs mastery; only your latest score is kept.', 'Arrays · 2 questions']) {
    await page.getByText(line, { exact: true }).waitFor();
  }
  await page.getByRole('button', { name: 'Start test' }).click();
  await page.getByText('Question 1 of 2', { exact: false }).waitFor();
  const started = env.fake.requests('POST', `/sapi/v1/placement/attempt/${id}`).filter((r) => r.query.flag === 'STARTED');
  assert.equal(started.length, 1);
  assert.deepEqual({ cta: started[0].query.cta_id, topic: started[0].query.topic_id }, { cta: '501', topic: '51' });
  const kept = JSON.parse(await page.evaluate(() => localStorage.getItem('pp_active_attempt:301')));
  assert.equal(kept.attachmentPrefix, '900');
  assert.equal(kept.topic_name, 'Graphs');

  // from here the test's time passes only when the case moves it
  await pauseClock(page);
  // real time passed between the start and the pause (much of it on a busy machine): move on
  // from what the page shows, so the warning's toast is a second old, not about to close
  const [mm, ss] = (await page.getByText(/^Time left \d\d:\d\d$/).innerText()).slice(-5).split(':').map(Number);
  await page.getByRole('button', { name: 'Hide timer' }).click();
  await page.getByRole('button', { name: 'Timer hidden' }).waitFor();
  await page.clock.runFor((mm * 60 + ss - 299) * 1000);
  await page.locator('.runner-status').getByText('5 minutes left.').waitFor();
  await page.locator('#toast-root').getByText('5 minutes left.').waitFor();
  // no hiding under five minutes
  await page.getByText(/^Time left 04:5\d$/).waitFor();
  assert.equal(await page.getByRole('button', { name: 'Hide timer' }).count(), 0);
  await page.getByText('under 5 min').waitFor();

  await page.clock.runFor(4 * 60_000);
  await page.locator('.runner-status').getByText('1 minute left.').waitFor();
  await page.getByText('under 1 min').waitFor();
  await page.clock.runFor(60_000);
  await page.waitForURL((u) => u.pathname.startsWith('/placement_preparation/result'));
  assert.equal(new URL(page.url()).searchParams.get('reason'), 'time');
  // the runner passes on what it knows of the attempt
  assert.equal(new URL(page.url()).searchParams.get('topic_name'), 'Graphs');
  assert.deepEqual(state.ended.map((e) => e.prefix), ['900']);
  await page.getByText("Time's up. We submitted your saved answers.").waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('pp_active_attempt:301')), null);
  assert.deepEqual(problems.filter((p) => !p.includes('404')), []);
  await context.close();
});

test('a reload of the tab sends the answer that was waiting', async () => {
  const state = installRunner(env.fake, { running: true });
  state.markReply = () => json(500, { message: 'busy' });
  const { page, context, url } = await openPage(env, { role: 3 });
  await page.goto(url(runnerPath));
  await page.getByRole('radio', { name: 'One' }).check();
  await page.getByRole('button', { name: 'Save & next' }).click();
  await page.getByText('An answer is waiting to save · retrying').waitFor();
  assert.equal(state.marks.length, 1);

  state.markReply = () => json(200, { data: { tqa_id: 8100 } });
  await page.reload();
  await until(() => state.marks.length === 2, 'the mark after the reload');
  await until(async () => (await page.evaluate(() => localStorage.getItem('pp_runner_queue:900:301'))) === null, 'the queue to empty');
  assert.equal(state.marks[1].answered, '2');
  // the position survives the reload
  await page.getByText('Question 2 of 2', { exact: false }).waitFor();
  await context.close();
});

for (const [name, setUp, query, texts] of [
  ['an attempt ended while away', (s) => (s.result = { score: 0, total_marks: 2, details: [] }), '&reason=away',
    ['Time ran out while you were away, so we submitted your saved answers.', '0 of 2 marks', 'Back to preparation tests']],
  ['an attempt the server does not know', () => {}, '', ["Couldn't load this result", 'No such attempt']],
]) {
  test(`the result of ${name}`, async () => {
    const state = installRunner(env.fake);
    setUp(state);
    const { page, context, url } = await openPage(env, { role: 3 });
    await page.goto(url(`/placement_preparation/result/?placementId=${id}&attemptId=900${query}`));
    for (const t of texts) await page.getByText(t, { exact: true }).waitFor();
    assert.equal(state.recorded.length, 0, 'nothing recorded without clr=t');
    await context.close();
  });
}

test('"Up next" and the way back come from the attempt\'s own context when the topic is not among the tried ones yet', async () => {
  const state = installRunner(env.fake);
  state.result = { score: 0, total_marks: 2, details: [] };
  const { page, context, url } = await openPage(env, { role: 3 });
  await page.goto(url(`/placement_preparation/result/?placementId=${id}&attemptId=900&cta_id=501&round_type=MCQ&topic_id=51&topic_name=Graphs&com_id=7&com_name=Acme&module=COMPANY`));
  await page.getByText('0 of 2 marks', { exact: true }).waitFor();
  const link = (name) => page.getByRole('link', { name: new RegExp(`^${name}`) });
  await link('Up next in Acme').waitFor();
  await page.getByText('The next round and topic to work on.').waitFor();
  await link('Retake test').waitFor();
  await link('Back to Graphs').waitFor();
  await page.getByText('All the sets in this topic.').waitFor();
  const back = new URL(await link('Back to Graphs').getAttribute('href'), env.site.url);
  assert.deepEqual([back.pathname.replace(/\/$/, ''), back.searchParams.get('id'), back.searchParams.get('topic')], ['/app/placement_preparation/details', '7', '51']);
  assert.equal(await page.getByText('Back to preparation tests').count(), 0);
  await context.close();
});

test('the start page says what to expect; the attempts table opens a result', async () => {
  const state = installRunner(env.fake, { coding: true });
  state.attempts = [
    { ppa_id: 901, percentage: 62.5, attempted: 3, started_at: '2025-06-01T10:00:00Z', coding_pending: true },
    { ppa_id: 902, result_pending: true, attempted: 1, started_at: '2025-06-02T10:00:00Z' },
  ];
  const { page, context, url } = await openPage(env, { role: 3 });
  await page.goto(url(`/app/placement_preparation/open/?id=${id}`));
  await page.getByText('What to Expect').waitFor();
  await page.getByText('You’ll go through 2 sections.').waitFor();
  await page.getByText('Coding questions can only be submitted once').waitFor();
  assert.match(await page.getByRole('link', { name: 'Start Preparation' }).getAttribute('href'), /^\/placement_preparation\/?\?placementId=77$/);

  await page.goto(url('/app/placement_preparation/open/?id=404404'));
  await page.getByText('Placement Not Found').waitFor();

  await page.goto(url(`/app/placement_preparation/viewResult/?id=${id}`));
  await page.getByRole('cell', { name: '62.5%, coding pending' }).waitFor();
  await page.getByRole('cell', { name: 'Result pending' }).waitFor();
  const details = page.getByRole('link', { name: 'View Details' });
  assert.equal(await details.count(), 2);
  const href = new URL(await details.first().getAttribute('href'), env.site.url);
  assert.deepEqual([href.pathname.replace(/\/$/, ''), href.search], ['/placement_preparation/result', `?placementId=${id}&attemptId=901`]);
  await context.close();
});

test('a run the judge cannot take reads "Run isn\'t available" and counts nothing; a failed run counts one', async () => {
  installRunner(env.fake, { running: true, coding: true });
  let reply = json(503, { code: 'RUN_UNAVAILABLE', message: 'Runs are off' });
  env.fake.route('POST /sapi/v1/code/submit', () => reply);
  const { page, context, url } = await openPage(env, { role: 3 });
  await page.goto(url(runnerPath));
  await page.getByRole('button', { name: 'Question 3, not answered' }).click();
  await page.getByRole('heading', { name: 'Sum of two' }).waitFor();
  const failed = () => page.evaluate(() => JSON.parse(sessionStorage.getItem('code-hint-attempts:301') ?? '{}')['7001'] ?? 0);

  await page.getByRole('button', { name: 'Run', exact: true }).click();
  await page.getByText("Run isn't available").waitFor();
  assert.equal(await failed(), 0);

  reply = json(200, { output: { passed: false, result: 'wrong', expected: 3, input: { a: 1, b: 2 } } });
  await page.getByRole('button', { name: 'Run', exact: true }).click();
  await page.getByText('A test case failed').waitFor();
  assert.equal(await failed(), 1);
  const run = env.fake.requests('POST', '/sapi/v1/code/submit').at(-1);
  assert.equal(run.body.case, runnerTest.problem.public_test_case);
  assert.equal(run.body.attachment_type, undefined);
  await context.close();
});
