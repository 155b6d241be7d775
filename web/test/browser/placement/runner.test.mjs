// The preparation-test runner against one attempt the fake server holds: the save queue, the
// attempt ending under it, submitting offline, one tab at a time, a coding question, and the
// result route recording its result once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer, goOnline } from '../harness.mjs';
import { installRunner, runnerTest } from '../../fake-server/placementRunner.mjs';
import { json, runnerPath as runnerPathOf, until } from './runnerHelpers.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const runnerPath = runnerPathOf();

async function openRunner(options = {}) {
  const opened = await openPage(env, { role: 3, ...options });
  await opened.page.goto(opened.url(runnerPath));
  await opened.page.getByText('Question 1 of', { exact: false }).waitFor();
  return opened;
}

const choose = (page, name) => page.getByRole('radio', { name }).check();

test('an answer changed twice while the first mark is held back sends the last answer only', async () => {
  const state = installRunner(env.fake, { running: true });
  let release;
  state.markReply = (body) =>
    state.marks.length === 1 ? new Promise((r) => (release = () => r(json(200, { data: { tqa_id: 8001 } })))) : json(200, { data: { tqa_id: 8001 } });
  const { page, context, problems } = await openRunner();
  await page.getByText(/Welcome back\. .* left\. No answers saved yet\./).waitFor();
  // the question's markup arrives as text
  await page.getByText('Which index does an array start at? <img src=x onerror=alert(1)>').waitFor();

  await choose(page, 'Zero');
  await page.getByRole('button', { name: 'Save & next' }).click();
  await until(() => state.marks.length === 1, 'the first mark');
  for (const answer of ['One', 'Two']) {
    await page.getByRole('button', { name: 'Previous' }).click();
    await choose(page, answer);
    await page.getByRole('button', { name: 'Save & next' }).click();
  }
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('pp_runner_queue:900:301'))).length, 1, 'one waiting entry for the question');
  release();
  await until(() => state.marks.length === 2, 'the second mark');
  await until(async () => (await page.evaluate(() => localStorage.getItem('pp_runner_queue:900:301'))) === null, 'the queue to empty');
  assert.deepEqual(state.marks.map((m) => m.answered), ['1', '3']);
  assert.deepEqual(state.marks[1], { attachment_type: 'PLACEMENT', attachment_id: '900-31', question_id: '101', answered: '3', tqa_id: 8001 });
  assert.deepEqual(problems, []);
  await context.close();
});

for (const [name, reply, ends] of [
  ['409 "TIME_UP" submits as time up', json(409, { code: 'TIME_UP', message: 'Time is up' }), true],
  ['409 without a code opens the result', json(409, { message: 'Attempt over' }), false],
]) {
  test(`a mark answered ${name}`, async () => {
    const state = installRunner(env.fake, { running: true });
    state.markReply = () => reply;
    const { page, context } = await openRunner();
    await choose(page, 'Zero');
    await page.getByRole('button', { name: 'Save & next' }).click();
    await page.waitForURL((u) => u.pathname.startsWith('/placement_preparation/result'));
    const url = new URL(page.url());
    assert.equal(url.searchParams.get('attemptId'), '900');
    if (ends) {
      await page.getByText("Time's up. We submitted your saved answers.").waitFor();
      assert.equal(url.searchParams.get('reason'), 'time');
      assert.deepEqual(state.ended.map((e) => e.prefix), ['900']);
    } else {
      assert.equal(state.ended.length, 0, 'the server already ended it');
    }
    assert.equal(await page.evaluate(() => localStorage.getItem('pp_runner:900')), null);
    await context.close();
  });
}

test('submitting offline waits for the connection and then submits without asking again', async () => {
  const state = installRunner(env.fake, { running: true });
  const { page, context } = await openRunner();
  await page.getByRole('button', { name: 'Question 2, not answered' }).click();
  await page.getByRole('button', { name: 'Mark for review' }).click();

  env.fake.setDown(true);
  await context.setOffline(true);
  try {
    await page.getByText("You're offline. Keep going; we'll save when you're back. The timer keeps running.").waitFor();
    // the frame's own offline notice sits over the header's buttons
    await page.locator('#toast-root').getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: 'Submit test' }).first().click();
    const ask = page.getByRole('dialog', { name: 'Submit your test?' });
    await ask.getByRole('button', { name: 'Submit test' }).click();
    await page.getByText("You're offline. We'll submit as soon as you're back.").waitFor();
    await ask.waitFor({ state: 'hidden' });
    assert.equal(state.ended.length, 0);
  } finally {
    env.fake.setDown(false);
    await context.setOffline(false);
  }
  await page.waitForURL((u) => u.pathname.startsWith('/placement_preparation/result'));
  assert.equal(state.ended.length, 1);
  assert.deepEqual(state.ended[0].body, { marked: ['31|102'] });
  await context.close();
});

test('a second page on the attempt locks the first until the first takes it back', async () => {
  installRunner(env.fake, { running: true });
  const { page, context } = await openRunner();
  const lock = 'This test is open in another tab. Answers here are paused.';
  const second = await context.newPage();
  await second.goto(`${env.site.url}${runnerPath}`);
  await second.getByText('Question 1 of', { exact: false }).waitFor();
  await page.getByText(lock).waitFor();
  assert.equal(await page.getByRole('radio', { name: 'Zero' }).isDisabled(), true);
  assert.equal(await second.getByText(lock).count(), 0);

  await page.getByRole('button', { name: 'Use this tab' }).click();
  await second.getByText(lock).waitFor();
  assert.equal(await page.getByText(lock).count(), 0);
  assert.equal(await page.getByRole('radio', { name: 'Zero' }).isEnabled(), true);
  await context.close();
});

test('a coding question offers "Submit & Next" and submits to the section attachment', async () => {
  installRunner(env.fake, { running: true, coding: true });
  const { page, context } = await openRunner();
  await page.getByRole('button', { name: 'Question 3, not answered' }).click();
  await page.getByRole('heading', { name: 'Sum of two' }).waitFor();
  await page.getByRole('button', { name: 'Submit & Next' }).click();
  await until(() => env.fake.requests('POST', '/sapi/v1/code/submit').length === 1, 'the submission');
  const [sent] = env.fake.requests('POST', '/sapi/v1/code/submit');
  assert.equal(sent.body.attachment_type, 'PLACEMENT');
  assert.equal(sent.body.attachment_id, '900-32');
  assert.equal(sent.body.question_id, '7001');
  await page.getByRole('button', { name: 'Question 3, answered' }).waitFor();
  await context.close();
});

test('code typed in a coding question survives a reload and is gone from storage once the test is submitted', async () => {
  const state = installRunner(env.fake, { running: true, coding: true });
  const { page, context } = await openRunner();
  await page.getByRole('button', { name: 'Question 3, not answered' }).click();
  await page.getByRole('heading', { name: 'Sum of two' }).waitFor();
  const editor = page.locator('.cm-content');
  await editor.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\n// kept across reloads');
  await until(async () => (await page.evaluate(() => localStorage.getItem('pp_runner_code:900:301') ?? '')).includes('kept across reloads'), 'the code in storage');

  await page.reload();
  await page.getByRole('heading', { name: 'Sum of two' }).waitFor();
  await until(async () => (await editor.innerText()).includes('// kept across reloads'), 'the code after the reload');

  await page.getByRole('button', { name: 'Submit test' }).first().click();
  await page.getByRole('dialog', { name: 'Submit your test?' }).getByRole('button', { name: 'Submit test' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/placement_preparation/result'));
  assert.equal(state.ended.length, 1);
  assert.equal(await page.evaluate(() => localStorage.getItem('pp_runner_code:900:301')), null);
  await context.close();
});

test('an answer typed offline survives closing the window', async () => {
  const state = installRunner(env.fake, { running: true, coding: true });
  const { page, context } = await openRunner();
  const kept = (key) => page.evaluate((k) => [localStorage.getItem(`${k}:301`), sessionStorage.getItem(k)], key);
  env.fake.setDown(true);
  // the shell still serves the interface's own files (the editor's code comes after the first screen)
  await cutOffServer(env, context);
  try {
    await page.getByText("You're offline. Keep going; we'll save when you're back. The timer keeps running.").waitFor();
    await page.locator('#toast-root').getByRole('button', { name: 'Close' }).click();
    await choose(page, 'One');
    await page.getByRole('button', { name: 'Save & next' }).click();
    await page.getByText("Duzivev · answers will save when you're back").waitFor();
    await page.getByText('Question 2 of 3', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByRole('heading', { name: 'Sum of two' }).waitFor();
    await page.locator('.cm-content').click();
    await page.keyboard.type('// typed offline, not submitted');
    await until(async () => ((await kept('pp_runner_code:900'))[0] ?? '').includes('typed offline'), 'the code in local storage');
    const [queue, inSession] = await kept('pp_runner_queue:900');
    assert.deepEqual(JSON.parse(queue).map((e) => [e.questionId, e.answered]), [['101', '2']]);
    assert.equal(inSession, null);
    assert.equal((await kept('pp_runner_code:900'))[1], null);
    assert.equal(state.marks.length, 0);
  } finally {
    // the window goes while still offline; the connection is back when it opens again
    await page.close();
    env.fake.setDown(false);
    await goOnline(env, context);
  }

  const again = await context.newPage();
  await again.goto(`${env.site.url}${runnerPath}`);
  await again.getByText('Question 3 of 3', { exact: false }).waitFor();
  await until(() => state.marks.length === 1, 'the waiting answer sent from the new window');
  assert.deepEqual([state.marks[0].question_id, state.marks[0].answered], ['101', '2']);
  await until(async () => (await again.locator('.cm-content').innerText()).includes('// typed offline, not submitted'), 'the typed code in the new window');
  await until(async () => (await again.evaluate(() => localStorage.getItem('pp_runner_queue:900:301'))) === null, 'the queue to empty');
  await context.close();
});

test('the result route with clr=t records the result once and rewrites clr to "fa"', async () => {
  const state = installRunner(env.fake);
  state.result = {
    score: 1, total_marks: 2, time_taken: 90, end_reason: 'SUBMITTED',
    details: {
      sections: [
        { title: 'Arrays', question_source: 'THEORY', questions: [
          { question_id: 101, question: 'Which index?', answered: '1', correct_answer: '1', marks: 1, options: [{ tqo_id: 1, option: 'Zero' }, { tqo_id: 2, option: 'One' }] },
          { question_id: 102, question: 'Pick sorted', answered: '', correct_answer: '4', marks: 0, options: [{ tqo_id: 4, option: '[1, 2]' }] },
        ] },
        { title: 'Coding', question_source: 'CODE', questions: [{ question_id: 7001, name: 'Sum of two', submitted: false }] },
      ],
    },
  };
  const { page, context, url } = await openPage(env, { role: 3 });
  await page.goto(url(`/placement_preparation/result/?placementId=${runnerTest.placementId}&attemptId=900&cta_id=501&round_type=MCQ&clr=t`));
  await page.waitForURL((u) => u.searchParams.get('clr') === 'fa');
  await page.getByText('1 of 2 marks').waitFor();
  await page.getByText('1 correct · 0 wrong · 2 blank').waitFor();
  await page.getByText('No code was submitted in this section.').waitFor();
  // accuracy is correct ÷ answered; the campus average comes from the topic test
  for (const [label, value] of [['Accuracy (correct ÷ answered)', '100%'], ['Campus average on this test', '52%'], ['Time used', '01:30']]) {
    await page.locator('.placement-result').getByText(label, { exact: true }).locator('..').getByText(value, { exact: true }).waitFor();
  }
  await page.getByText('Retake test').waitFor();
  assert.deepEqual(state.recorded, [{ ctaa_topic_attachment_id: 501, ctaa_attachment_attempt_id: 900 }]);
  await context.close();
});
