// /test/result with the fake platform server: the integrity notice, failed comparison cards,
// the report with text the PDF fonts lack, and the page offline.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pdfText } from '../pdfText.mjs';
import { startEnvironment, openPage, toastsShown, until } from '../harness.mjs';
import { cacheFile, testEntry } from './fixtures.mjs';
import { attemptQuestion, attemptReply, mixedQuestions, ringText } from './result-fixtures.mjs';

const detailsPath = '/api/v1/test/v2/attempt/details/';
const cardsPath = '/api/v1/test/v2/analytics/cards/details';

let env;
const attempts = new Map();
before(async () => {
  env = await startEnvironment();
  env.fake.route(`GET ${detailsPath}`, (req, body, params, url) => {
    const reply = attempts.get(url.searchParams.get('attempt_id'));
    return reply ? { status: 200, body: reply } : { status: 404, body: { message: 'No such attempt' } };
  });
  env.fake.route(`GET ${cardsPath}`, () => ({ status: 500, body: { message: 'analytics down' } }));
});
after(() => env?.close());

/** The result page of `attemptId`, with test 8 (three attempts) in the cached list. */
async function openResult(query, { offline = false } = {}) {
  const opened = await openPage(env, { role: 3, bridge: true });
  const entry = testEntry({ id: '8', title: 'Hindi Quiz', attempts: 3, declared: 1 });
  opened.bridge.state.cacheFiles.set('301-tests-list-v2', cacheFile([entry]));
  if (offline) {
    await opened.page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => false }));
  }
  await opened.page.goto(opened.url(`/test/result/?${query}`));
  return opened;
}

const main = (page) => page.locator('.test-result-page');

test('an automatic submission is told first; failed cards leave the result; the report writes Devanagari as text', async () => {
  attempts.set('srv-8-2', attemptReply({
    id: 'srv-8-2', testId: '8', title: 'Hindi Quiz', obtained: 7, total: 9, passing: 77.7,
    questions: [attemptQuestion('h1', 'भारत की राजधानी क्या है?', 'BLANK', [], { given: 'दिल्ली', correct: true }), ...mixedQuestions],
  }));
  const { page, bridge, context } = await openResult('id=srv-8-2&isAutoSubmitted=true');
  const notice = page.getByRole('dialog', { name: '⚠️ Test Integrity Violation!' });
  await notice.waitFor();
  await notice.getByRole('button', { name: 'Yes, I Understood' }).click();
  await notice.waitFor({ state: 'hidden' });

  await main(page).getByText('Failed to load comparison analytics data.').waitFor();
  assert.equal(await ringText(main(page)), '77.7% PASS');
  await main(page).getByText('Answer Key').waitFor();
  // the second of three attempts in the cached list
  const [cards] = env.fake.requests('GET', cardsPath);
  assert.equal(cards.query.attempt_number, '2');
  assert.equal(await main(page).getByText('भारत की राजधानी क्या है?').count(), 1);

  const download = main(page).getByRole('button', { name: 'Download PDF' });
  const shownBefore = (await toastsShown(page)).length;
  await download.click();
  // one toast: the page's text, with the way to the file
  await page.locator('#toast-root .toast').filter({ hasText: 'Result downloaded successfully' }).getByRole('button', { name: 'Show in folder' }).waitFor();
  await until(() => download.isEnabled(), 'the download done');
  assert.deepEqual((await toastsShown(page)).slice(shownBefore), ['Result downloaded successfully']);
  const [saved] = bridge.callsOf('save_to_downloads');
  assert.equal(saved.args.fileName, 'Hindi_Quiz_Test_Result.pdf');
  const pdf = Buffer.from(saved.args.base64Data, 'base64');
  assert.ok(pdf.toString('latin1').startsWith('%PDF-'));
  const text = pdfText(pdf);
  for (const t of ['भारत की राजधानी क्या है?', 'Given Answer: दिल्ली']) assert.ok(text.includes(t), `"${t}" in ${text}`);
  await context.close();
});

test('the states of an attempt and of the page offline', async () => {
  const base = { testId: '8', title: 'Hindi Quiz', questions: mixedQuestions };
  attempts.set('open', attemptReply({ ...base, id: 'open', completed: false, evaluated: false }));
  attempts.set('hidden', { attempt: { ...attemptReply({ ...base, id: 'hidden' }).attempt, TestAttemptDetails: { TestDetails: { ot_result_declared: false }, Questions: [] } } });
  attempts.set('empty', { attempt: null });
  const cases = [
    ['open', 'This attempt has not been submitted yet.'],
    ['hidden', 'Results are not declared yet'],
    ['empty', 'No result data found.'],
  ];
  for (const [id, text] of cases) {
    const { page, context } = await openResult(`id=${id}`);
    await main(page).getByText(text, { exact: true }).waitFor();
    assert.equal(await page.getByText('⚠️ Test Integrity Violation!').count(), 0, 'no integrity notice without isAutoSubmitted');
    await context.close();
  }

  const before = env.fake.requests('GET', detailsPath).length;
  const { page, context } = await openResult('id=open', { offline: true });
  await main(page).getByText('You are offline').waitFor();
  assert.equal(env.fake.requests('GET', detailsPath).length, before, 'asked for the details offline');
  await context.close();
});
