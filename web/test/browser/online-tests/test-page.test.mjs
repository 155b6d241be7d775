// The test page from the cached list: full screen, the integrity watch, restoring after a
// reload, and handing in with and without the server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, until, runClockUntil, pauseClock } from '../harness.mjs';
import { cacheFile, entryWithQuestions, question } from './fixtures.mjs';

const questions = [
  question('q1', 'Which is a prime?', 'SINGLE_CHOICE', [['o1', 'Four'], ['o2', 'Seven']]),
  question('q2', 'Pick the even numbers', 'MULTIPLE_CHOICE', [['o3', 'Two'], ['o4', 'Three'], ['o5', 'Six']]),
  question('q3', 'Six times seven?', 'BLANK'),
];
const userId = 301;
const mapKey = `${userId}-submission-map`;

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

/** A learner on the test page of test 7 (or `entry`), the page clock installed. */
async function openTest({ attempt = 'att-1', entry = entryWithQuestions('7', questions), storage, path } = {}) {
  const opened = await openPage(env, { role: 3, bridge: true, storage });
  opened.bridge.state.cacheFiles.set(`${userId}-tests-list-v2`, cacheFile([entry]));
  await opened.page.clock.install();
  // The leave prompt of a running test is answered "leave" when a test reloads.
  opened.page.on('dialog', (d) => void d.accept());
  await opened.page.goto(opened.url(path ?? `/test/?id=${entry.overview.ot_id}&attempt_id=${attempt}`));
  return opened;
}

// a dialog's window by its title (an alert dialog's wrapper bears the same name)
const dialog = (page, name) => page.getByRole('dialog', { name });

async function pressOk(page) {
  await dialog(page, 'Full Screen').getByRole('button', { name: 'OK' }).click();
  await dialog(page, 'Full Screen').waitFor({ state: 'hidden' });
}

/** Moves the paused clock on in small steps until `shown` is visible. */
const runUntilShown = (page, shown) => runClockUntil(page, () => shown.isVisible(), 'it to show');
/** Moves the paused clock on in small steps until `gone` (a dialog) has left, its closing transition run. */
const runUntilHidden = (page, gone) => runClockUntil(page, async () => !(await gone.isVisible()), 'the dialog to close');

/** pressOk on a paused clock. */
async function pressOkPaused(page) {
  await dialog(page, 'Full Screen').getByRole('button', { name: 'OK' }).click();
  await runUntilHidden(page, dialog(page, 'Full Screen'));
}

/** The page hidden while the window has no focus, as when the learner switches away. */
const leaveWindow = (page, times = 1) =>
  page.evaluate((n) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.hasFocus = () => false;
    for (let i = 0; i < n; i++) window.dispatchEvent(new Event('blur'));
  }, times);

const savedState = (page, attempt) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), `test_${attempt}`);

const mapOf = (bridge) => {
  const text = bridge.state.cacheFiles.get(mapKey);
  return text ? JSON.parse(JSON.parse(text).data) : null;
};

test('a missing attempt id is refused with a notice', async () => {
  const { page, context } = await openTest({ path: '/test/?id=7' });
  await page.locator('#toast-root').getByText('Invalid online test URL.').waitFor();
  await context.close();
});

test('OK goes full screen through the window plug-in; leaving it asks whether to go on', async () => {
  const { page, bridge, context, problems } = await openTest();
  await page.getByText('The page is going full screen').waitFor();
  await pauseClock(page);
  await pressOkPaused(page);
  assert.deepEqual(bridge.callsOf('plugin:window|set_fullscreen').map((c) => c.args), [{ label: 'main', value: true }]);
  await page.getByText('Time left: 00:30:00').waitFor();

  bridge.state.fullscreen = false;
  await page.evaluate(() => window.dispatchEvent(new Event('resize')));
  const ask = dialog(page, 'Exit Full Screen');
  await runUntilShown(page, ask.getByText('Do you want to continue the test or finish?'));
  await ask.getByRole('button', { name: 'Continue Test' }).click();
  await runUntilHidden(page, ask);
  assert.equal(bridge.state.fullscreen, true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('six warnings, then the seventh violation hands the test in without asking', async () => {
  const { page, context } = await openTest();
  await pressOk(page);
  await page.getByRole('radio', { name: /Seven/ }).click();
  const warning = dialog(page, 'Test Integrity Warning!');
  for (let n = 1; n <= 6; n++) {
    // Two events inside one second count once.
    if (n === 1) await leaveWindow(page, 2);
    else await page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'PrintScreen', bubbles: true })));
    const text = n < 6
      ? 'Navigation detected! Please return to the test immediately!'
      : 'Attention: Your test will be automatically submitted if you navigate away from this page again';
    await warning.getByText(text).waitFor();
    await warning.getByRole('button', { name: 'Yes, I Understood' }).click();
    await warning.waitFor({ state: 'hidden' });
    await page.clock.runFor(1100);
  }
  await page.evaluate(() => document.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })));
  await page.waitForURL((u) => u.pathname === '/app/online_test/', { timeout: 15_000 });
  // the upload starts with the hand-in, without waiting for anything else; it may land after the page moved
  const uploads = () => env.fake.requests('POST', '/sapi/v1/sync/attempts').filter((r) => r.body?.[0]?.attempt_id === 'att-1');
  await until(() => uploads().length > 0, 'the submission upload');
  const [upload] = uploads();
  assert.equal(upload.body[0].alerts, 6);
  assert.deepEqual(upload.body[0].answers, { q1: { ques_id: 'q1', answer: 'o2', ques_type: 'SINGLE_CHOICE' } });
  assert.equal(await page.evaluate(() => localStorage.getItem('test_att-1')), null);
  await context.close();
});

test('a reload restores the question, answers, warnings and remaining time', async () => {
  const { page, context } = await openTest({ attempt: 'att-2' });
  await page.getByText('The page is going full screen').waitFor();
  await pauseClock(page);
  await pressOkPaused(page);
  await page.getByText('Time left: 00:30:00').waitFor();
  await page.getByRole('radio', { name: /Four/ }).click();
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('checkbox', { name: /Two/ }).click();
  await page.getByRole('checkbox', { name: /Six/ }).click();
  await leaveWindow(page);
  const understood = dialog(page, 'Test Integrity Warning!').getByRole('button', { name: 'Yes, I Understood' });
  await runUntilShown(page, understood);
  await understood.click();
  await page.clock.runFor(65_000);
  await page.getByText(/Time left: 00:28:5\d/).waitFor();
  // the page clock stays paused over the reload
  await page.reload();

  await pressOkPaused(page);
  await page.getByRole('heading', { name: 'Question 2' }).waitFor();
  assert.equal(await page.getByRole('checkbox', { name: /Two/ }).getAttribute('aria-checked'), 'true');
  assert.equal(await page.getByRole('checkbox', { name: /Three/ }).getAttribute('aria-checked'), 'false');
  await page.getByText(/Time left: 00:28:5\d/).waitFor();
  for (const label of ['Question 1, answered', 'Question 2, answered', 'Question 3, not visited']) {
    await page.getByRole('button', { name: label }).waitFor();
  }
  await page.getByRole('button', { name: 'Question 1, answered' }).click();
  assert.equal(await page.getByRole('radio', { name: /Four/ }).getAttribute('aria-checked'), 'true');
  await page.getByRole('button', { name: 'Question 3, not visited' }).click();
  await page.getByRole('button', { name: 'Question 3, visited, not answered' }).waitFor();
  // The restored warning is counted on.
  await page.clock.runFor(1100);
  await leaveWindow(page);
  await runUntilShown(page, dialog(page, 'Test Integrity Warning!'));
  await page.clock.runFor(600);
  assert.equal((await savedState(page, 'att-2')).alerts, 2);
  await context.close();
});

test('a saved state whose time ran out is handed in at once, its answers kept', async () => {
  const state = {
    user_id: '301', attempt_id: 'att-3', test_id: '7', timeLeft: 0, selectedQuestion: 2, selectedOption: '42',
    attemptedQuestions: ['q1', 'q3'], completedQuestions: { q1: 'o1' }, alerts: 1,
  };
  const { page, bridge, context } = await openTest({ attempt: 'att-3', storage: { 'test_att-3': JSON.stringify(state) } });
  await context.setOffline(true);
  await dialog(page, "Time's Up! Test Submitted").getByRole('button', { name: 'Okay' }).waitFor();
  assert.equal(await page.getByText('The page is going full screen').count(), 0);
  const record = mapOf(bridge)['7'];
  assert.deepEqual(record.answers, {
    q1: { ques_id: 'q1', answer: 'o1', ques_type: 'SINGLE_CHOICE' },
    q3: { ques_id: 'q3', answer: '42', ques_type: 'BLANK' },
  });
  assert.equal(record.time_taken, 1800);
  await context.close();
});

test('offline, finishing saves the record in the submission map; a refusing bridge ends in "Submission Failed"', async () => {
  env.fake.setDown(true);
  try {
    const { page, bridge, context } = await openTest({ attempt: 'att-4' });
    await context.setOffline(true);
    bridge.state.cacheFiles.set(mapKey, cacheFile(JSON.stringify({ 99: { attempt_id: 'other' } })));
    await page.getByText('The page is going full screen').waitFor();
    await pauseClock(page);
    await pressOkPaused(page);
    await page.getByRole('button', { name: 'Question 3, not visited' }).click();
    await page.getByLabel('Your answer').fill('\u200B 42\u00A0');
    await page.clock.runFor(30_000);

    // Every save refused: five tries, 2, 4, 8 and 16 s apart.
    const save = bridge.commands.save_cache_to_file;
    bridge.commands.save_cache_to_file = () => {
      throw 'Failed to write cache file: No space left on device (os error 28)';
    };
    await page.getByRole('button', { name: 'Finish Test' }).click();
    const confirm = dialog(page, 'Finish Test');
    await runUntilShown(page, confirm.getByText('Total Questions: 3'));
    for (const line of ['Total Questions: 3', 'Questions Visited: 2', 'Questions Answered: 1', 'Questions Unanswered: 2']) {
      await confirm.getByText(line).waitFor();
    }
    await confirm.getByRole('button', { name: 'Yes, Submit' }).click();
    await waitFor(() => bridge.callsOf('save_cache_to_file').length === 1, 'the first try');
    for (const wait of [2000, 4000, 8000, 16000]) {
      const before = bridge.callsOf('save_cache_to_file').length;
      await page.clock.runFor(wait - 100);
      if (wait === 2000) await dialog(page, 'Submitting Test').getByText('Please wait while we submit your test').waitFor();
      assert.equal(bridge.callsOf('save_cache_to_file').length, before, `no try before ${wait} ms`);
      await page.clock.runFor(200);
      await waitFor(() => bridge.callsOf('save_cache_to_file').length === before + 1, `the try after ${wait} ms`);
    }
    const failed = dialog(page, 'Submission Failed');
    await runUntilShown(page, failed.getByText("We couldn't save your test on this computer."));
    assert.equal(bridge.callsOf('save_cache_to_file').length, 5);
    assert.equal(await failed.getByText('Attempt id: att-4').count(), 0, 'no ids to note for a submission by the learner');

    bridge.commands.save_cache_to_file = save;
    await failed.getByRole('button', { name: 'Try again' }).click();
    await runUntilShown(page, dialog(page, 'Test Submitted!').getByRole('button', { name: 'Okay' }));
    const map = mapOf(bridge);
    assert.deepEqual(Object.keys(map).sort(), ['7', '99']);
    const { attempted_at, time_taken, ...record } = map['7'];
    assert.ok(!Number.isNaN(Date.parse(attempted_at)));
    // 30 s before Finish, and the closing of the first dialog, on the paused page clock
    assert.ok(time_taken >= 30 && time_taken <= 32, `time taken ${time_taken}`);
    assert.deepEqual(record, {
      attempt_id: 'att-4', test_id: '7', user_id: '301', alerts: 0,
      answers: { q3: { ques_id: 'q3', answer: '42', ques_type: 'BLANK' } },
    });
    assert.equal(await page.evaluate(() => localStorage.getItem('test_att-4')), null);
    assert.equal(bridge.state.fullscreen, false, 'full screen was left');
    await context.close();
  } finally {
    env.fake.setDown(false);
  }
});

test('question texts are shown as text, never run as markup', async () => {
  const evil = '<img src=x onerror=window.__x=1> & <b>bold</b>';
  const entry = entryWithQuestions('8', [question('e1', evil, 'SINGLE_CHOICE', [['e2', '<script>window.__x=2</script>']])]);
  const { page, context } = await openTest({ entry, attempt: 'att-5' });
  await pressOk(page);
  await page.getByText(evil, { exact: true }).waitFor();
  await page.getByText('<script>window.__x=2</script>', { exact: true }).waitFor();
  assert.equal(await page.evaluate(() => window.__x), undefined);
  assert.equal(await page.locator('.test-question img, .test-question b').count(), 0);
  await context.close();
});

test('below 960 px the palette slides in; Previous and Next wrap around', async () => {
  const { page, context } = await openTest({ attempt: 'att-6' });
  await page.setViewportSize({ width: 900, height: 800 });
  await pressOk(page);
  assert.equal(await page.getByRole('button', { name: 'Question 2, not visited' }).count(), 0, 'no palette beside the question');
  await page.getByRole('button', { name: 'Previous' }).click();
  await page.getByRole('heading', { name: 'Question 3' }).waitFor();
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('heading', { name: 'Question 1' }).waitFor();
  await page.getByRole('button', { name: 'Question palette' }).click();
  const drawer = page.getByRole('dialog', { name: 'Questions' });
  await drawer.getByRole('button', { name: 'Question 3, visited, not answered' }).waitFor();
  await drawer.getByRole('button', { name: 'Question 2, not visited' }).click();
  await page.getByRole('heading', { name: 'Question 2' }).waitFor();
  await drawer.waitFor({ state: 'hidden' });
  await context.close();
});

test('staff previewing a test finish into the test editor, keeping nothing', async () => {
  const opened = await openPage(env, { role: 1, bridge: true });
  const { page, bridge, context } = opened;
  bridge.state.cacheFiles.set('101-tests-list-v2', cacheFile([entryWithQuestions('7', questions)]));
  await page.goto(opened.url('/test/?id=7&attempt_id=preview-1'));
  await pressOk(page);
  await page.getByRole('radio', { name: /Seven/ }).click();
  await page.getByRole('button', { name: 'Finish Test' }).click();
  await dialog(page, 'Finish Test').getByRole('button', { name: 'Yes, Submit' }).click();
  await page.waitForURL((u) => u.pathname === '/test/view/' && u.searchParams.get('ot_id') === '7');
  assert.equal(bridge.state.cacheFiles.has('101-submission-map'), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('test_preview-1')), null);
  await context.close();
});

test('an automatic submission that cannot be saved lists the ids to note and offers no way back', async () => {
  const state = {
    user_id: '301', attempt_id: 'att-7', test_id: '7', timeLeft: 0, selectedQuestion: 0, selectedOption: 'o1',
    attemptedQuestions: ['q1'], completedQuestions: {}, alerts: 0,
  };
  const opened = await openPage(env, { role: 3, bridge: true, storage: { 'test_att-7': JSON.stringify(state) } });
  const { page, bridge, context } = opened;
  bridge.state.cacheFiles.set(`${userId}-tests-list-v2`, cacheFile([entryWithQuestions('7', questions, { ot_title: 'Primes <b>&amp;</b> more' })]));
  bridge.commands.load_cache_from_file = ({ key }) => {
    if (key === mapKey) throw 'Failed to read cache file: Permission denied (os error 13)';
    return bridge.state.cacheFiles.get(key) ?? null;
  };
  await page.clock.install();
  await page.goto(opened.url('/test/?id=7&attempt_id=att-7'));
  await dialog(page, "Time's Up!").waitFor();
  const failed = dialog(page, 'Submission Failed');
  for (let i = 0; i < 20 && !(await failed.isVisible()); i++) await page.clock.runFor(4000);
  await failed.getByText('Attempt id: att-7').waitFor();
  await failed.getByText('Test id: 7').waitFor();
  await failed.getByText('Test: Primes <b>&</b> more').waitFor();
  assert.equal(await failed.getByRole('button', { name: 'Back to test' }).count(), 0);
  assert.equal(bridge.callsOf('save_cache_to_file').length, 0, 'a map that could not be read is never written back');
  assert.ok(await page.evaluate(() => localStorage.getItem('test_att-7')), 'the answers stay on this computer');
  await context.close();
});

async function waitFor(pred, what, timeout = 20_000) {
  const end = Date.now() + timeout;
  while (!pred()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}
