// The result dialog of the list page with the fake platform server: opening on the newest
// attempt, the answer key's filters, the PDF report, and asking again while an attempt is graded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, pauseClock } from '../harness.mjs';
import { testEntry, testListBridge } from './fixtures.mjs';
import { attemptReply, cardsReply, mixedQuestions, ringText } from './result-fixtures.mjs';

const detailsPath = '/api/v1/test/v2/attempt/details/';
const cardsPath = '/api/v1/test/v2/analytics/cards/details';
const hour = 3_600_000;

let env;
/** attempt id → the reply the server gives for it now. */
const attempts = new Map();
before(async () => {
  env = await startEnvironment();
  env.fake.route('GET /sapi/v1/checkIfEnrolled', () => ({ status: 200, body: { data: true } }));
  env.fake.route(`GET ${detailsPath}`, (req, body, params, url) => {
    const reply = attempts.get(url.searchParams.get('attempt_id'));
    return reply ? { status: 200, body: reply } : { status: 404, body: { message: 'No such attempt' } };
  });
  env.fake.route(`GET ${cardsPath}`, () => ({ status: 200, body: cardsReply }));
});
after(() => env?.close());

/** An ended, declared test with two attempts, the second the newer. */
function declaredTest(id, title) {
  const now = Date.now();
  return testEntry({
    id, title, fromHours: -48, toHours: -24, attempts: 2, declared: 1,
    attempted_at: [new Date(now - 2 * hour).toISOString(), new Date(now - hour).toISOString()].join(','),
  });
}

async function openDialog(entry, { clock = false } = {}) {
  const opened = await openPage(env, { role: 3, bridge: testListBridge(env.fake, () => [entry]) });
  if (clock) await opened.page.clock.install();
  await opened.page.goto(opened.url('/app/online_test/'));
  // with the clock, page time stands still from here: only the test moves it
  if (clock) {
    await opened.page.getByRole('button', { name: 'Show Result' }).waitFor();
    await pauseClock(opened.page);
  }
  await opened.page.getByRole('button', { name: 'Show Result' }).click();
  const dialog = opened.page.getByRole('dialog', { name: `Result: ${entry.overview.ot_title}` });
  await dialog.waitFor();
  return { ...opened, dialog };
}

async function until(check, what, ms = 20_000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const detailsAsked = (id) => env.fake.requests('GET', detailsPath).filter((r) => r.query.attempt_id === id);
const shownQuestions = (dialog) => dialog.locator('.result-question').evaluateAll((els) => els.map((e) => e.dataset.question));

test('"Show Result" opens the newest attempt; the answer key filters; the PDF goes to Downloads', async () => {
  const entry = declaredTest('5', 'My Test!');
  attempts.set('srv-5-2', attemptReply({ id: 'srv-5-2', testId: '5', title: 'My Test!', obtained: 1, total: 4, questions: mixedQuestions }));
  const { page, dialog, bridge, problems, context } = await openDialog(entry);

  await dialog.locator('.result-ring').getByText('25.0%').waitFor();
  assert.equal(await ringText(dialog), '25.0% FAIL');
  assert.equal(detailsAsked('srv-5-2').length, 1);
  assert.equal(detailsAsked('srv-5-1').length, 0);
  assert.match(await dialog.getByRole('textbox', { name: 'Attempt' }).inputValue(), /^Attempt 2 \(/);
  const [cards] = env.fake.requests('GET', cardsPath);
  assert.deepEqual(cards.query, { test_id: '5', user_id: '301', attempt_number: '2' });
  await dialog.getByText('2 / 9').waitFor();
  await dialog.getByText('25% vs 30%').waitFor();
  await dialog.getByText('Score vs overall average score').waitFor();

  const cases = [
    ['Incorrect Answers (1)', ['q2']],
    ['Unattempted Questions (2)', ['q3', 'q4']],
    ['Correct Answers (1)', ['q1']],
    ['All Answers (4)', ['q1', 'q2', 'q3', 'q4']],
  ];
  for (const [label, ids] of cases) {
    await dialog.getByText(label, { exact: true }).click();
    await page.waitForFunction(
      ([n]) => document.querySelectorAll('.result-dialog .result-question').length === n,
      [ids.length],
    );
    assert.deepEqual(await shownQuestions(dialog), ids, label);
  }
  assert.equal(await dialog.getByRole('link', { name: 'Reattempt test →' }).getAttribute('href'), '/test/instruction/?id=5');

  await dialog.getByRole('button', { name: 'Download PDF' }).click();
  // one toast: the page's text, with the way to the saved file
  await page.locator('#toast-root .toast').filter({ hasText: 'PDF generated successfully' }).getByRole('button', { name: 'Show in folder' }).waitFor();
  const [saved] = bridge.callsOf('save_to_downloads');
  assert.equal(saved.args.fileName, 'My_Test__Test_Result.pdf');
  assert.equal(Buffer.from(saved.args.base64Data, 'base64').subarray(0, 5).toString('latin1'), '%PDF-');
  assert.equal(await page.locator('#toast-root').getByText('Saved My_Test__Test_Result.pdf to Downloads.').count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('an attempt being graded is asked for every 10 s until graded, and never after the dialog closed', async () => {
  const entry = declaredTest('6', 'Graded later');
  const graded = attemptReply({ id: 'srv-6-2', testId: '6', title: 'Graded later', obtained: 3, total: 4, questions: mixedQuestions });
  const grading = attemptReply({ id: 'srv-6-2', testId: '6', title: 'Graded later', evaluated: false, questions: mixedQuestions });
  attempts.set('srv-6-2', grading);
  const { page, dialog, problems, context } = await openDialog(entry, { clock: true });
  const inProgress = 'Result evaluation is in progress. Your results will appear once the evaluation process is completed.';
  await dialog.getByText(inProgress).waitFor();
  assert.equal(detailsAsked('srv-6-2').length, 1);
  await page.clock.runFor(10_000);
  await until(() => detailsAsked('srv-6-2').length === 2, 'the second ask');

  await dialog.getByRole('button', { name: 'Close' }).click();
  // the closing transition
  await page.clock.runFor(500);
  await dialog.waitFor({ state: 'detached' });
  await page.clock.runFor(60_000);
  assert.equal(detailsAsked('srv-6-2').length, 2, 'asked after the dialog closed');

  await page.getByRole('button', { name: 'Show Result' }).click();
  await dialog.getByText(inProgress).waitFor();
  assert.equal(detailsAsked('srv-6-2').length, 3);
  attempts.set('srv-6-2', graded);
  await page.clock.runFor(10_000);
  await dialog.locator('.result-ring').getByText('75.0%').waitFor();
  assert.equal(await ringText(dialog), '75.0% PASS');
  await page.clock.runFor(60_000);
  assert.equal(detailsAsked('srv-6-2').length, 4, 'asked again once graded');
  assert.deepEqual(problems, []);
  await context.close();
});
