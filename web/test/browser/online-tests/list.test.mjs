// The online-test list and instruction pages with the fake platform server and the bridge
// stand-in: statuses and actions, refused submissions, an expired sign-in, the start checks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startEnvironment, openPage, until } from '../harness.mjs';
import { cacheFile, entryWithQuestions, question, testEntry, testListBridge } from './fixtures.mjs';

let env;
const enrolled = () => ({ status: 200, body: { data: true } });
before(async () => {
  env = await startEnvironment();
  env.fake.route('GET /sapi/v1/checkIfEnrolled', enrolled);
  // uploads of saved submissions fail, so the seeded maps stay as they are
  env.fake.route('POST /sapi/v1/sync/attempts', () => ({ status: 503, body: { message: 'busy' } }));
});
after(() => env?.close());

const listUrl = '/app/online_test/';
const rowsOf = (page) => page.locator('table[aria-label="Online tests"] tbody tr');

async function openList(entries, seed = {}) {
  const opened = await openPage(env, { role: 3, bridge: testListBridge(env.fake, () => entries) });
  for (const [key, value] of Object.entries(seed)) opened.bridge.state.cacheFiles.set(key, cacheFile(value));
  await opened.page.goto(opened.url(listUrl));
  return opened;
}

test('tests list as Live, Upcoming, Ended with their actions; the Status filter', async () => {
  const entries = [
    testEntry({ id: 1, title: 'Ended, declared', fromHours: -48, toHours: -24, attempts: 1, declared: 1 }),
    testEntry({ id: 2, title: 'Upcoming quiz', fromHours: 24, toHours: 48 }),
    testEntry({ id: 3, title: 'Live, pending', fromHours: -1, toHours: 1, attempts: 2, declared: 0 }),
    testEntry({ id: 4, title: 'Ended, never taken', fromHours: -48, toHours: -24 }),
  ];
  const { page, bridge, problems, context } = await openList(entries);
  const rows = rowsOf(page);
  await rows.nth(3).waitFor();
  const cells = async (i) => (await rows.nth(i).locator('td').allInnerTexts()).map((t) => t.trim());
  const table = [];
  for (let i = 0; i < 4; i++) {
    const c = await cells(i);
    table.push([c[0], c[1], c[4]]);
  }
  assert.deepEqual(table, [
    ['Live', 'Live, pending', '2'],
    ['Upcoming', 'Upcoming quiz', '-'],
    ['Ended', 'Ended, declared', '1'],
    ['Ended', 'Ended, never taken', '-'],
  ]);

  const [fetch] = bridge.callsOf('fetch_test_v2');
  assert.deepEqual(fetch.args, { token: fetch.args.token, userId: '301', serverUrl: env.fake.origin, domainFlag: 'default' });
  assert.ok(fetch.args.token.split('.').length === 3);

  assert.equal(await rows.nth(0).getByRole('link', { name: 'Start Test' }).getAttribute('href'), '/test/instruction/?id=3');
  assert.ok(await rows.nth(1).getByRole('button', { name: 'Stay Tuned!' }).isDisabled());
  const resultButton = (i) => rows.nth(i).getByRole('button').last();
  const states = [];
  for (const i of [0, 2, 3]) {
    const b = resultButton(i);
    states.push([await b.innerText(), await b.getAttribute('title'), await b.getAttribute('data-disabled')]);
  }
  assert.deepEqual(states, [
    ['Results Pending', 'Results are not declared yet', 'true'],
    ['Show Result', 'View your result', null],
    ['Not Attempted', "You haven't attempted this test", 'true'],
  ]);
  await resultButton(3).click();
  await page.locator('#toast-root').getByText('You have not attempted this test yet.').waitFor();
  await resultButton(0).click();
  await page.locator('#toast-root').getByText('Results for this test are not declared yet. Please check back later.').waitFor();

  await page.getByRole('textbox', { name: 'Status' }).click();
  await page.getByRole('option', { name: 'Expired' }).click();
  await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Online tests"] tbody tr').length === 2);
  assert.deepEqual((await rows.allInnerTexts()).map((t) => t.split('\n')[0].trim()), ['Ended', 'Ended']);

  // every focus of the window asks for the list again
  const asked = bridge.callsOf('fetch_test_v2').length;
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await until(() => bridge.callsOf('fetch_test_v2').length > asked, 'a new fetch on focus');
  assert.deepEqual(problems, []);
  await context.close();
});

test('every status word shows whole, at 1,400 and at 1,024 px, beside a long title', async () => {
  const entries = [
    testEntry({ id: 1, title: 'Upcoming: '.concat('a long title about data structures and algorithms '.repeat(3)), fromHours: 24, toHours: 48 }),
    testEntry({ id: 2, title: 'Live', fromHours: -1, toHours: 1 }),
    testEntry({ id: 3, title: 'Ended', fromHours: -48, toHours: -24, attempts: 1, declared: 1 }),
  ];
  const { page, context } = await openList(entries);
  const badges = rowsOf(page).locator('td:first-child .mantine-Badge-root');
  await badges.nth(2).waitFor();
  for (const size of [{ width: 1400, height: 900 }, { width: 1024, height: 700 }]) {
    await page.setViewportSize(size);
    const cut = await badges.evaluateAll((list) =>
      list.filter((b) => [b, ...b.querySelectorAll('*')].some((e) => e.scrollWidth > e.clientWidth + 1)).map((b) => b.textContent),
    );
    assert.deepEqual(cut, [], `${size.width}px: status words cut by their badge`);
    assert.deepEqual(await badges.allInnerTexts(), ['Live', 'Upcoming', 'Ended']);
  }
  await context.close();
});

test("the test list fits 1,024 px: the Live row's buttons without sideways scrolling, each date on one line", async () => {
  const entries = [
    testEntry({ id: 2, title: 'Live test of the week', fromHours: -1, toHours: 1, ot_total_marks: 100 }),
    testEntry({ id: 1, title: 'Upcoming: '.concat('a long title about data structures and algorithms '.repeat(3)), fromHours: 24, toHours: 48 }),
  ];
  const { page, context } = await openList(entries);
  await page.setViewportSize({ width: 1024, height: 700 });
  const live = rowsOf(page).filter({ hasText: 'Live test of the week' });
  await live.getByRole('button', { name: 'Not Attempted' }).waitFor();
  const fits = await page.locator('table[aria-label="Online tests"]').evaluate((t) => {
    const view = t.parentElement.closest('.mantine-ScrollArea-viewport') ?? t.parentElement;
    return { table: t.scrollWidth, view: view.clientWidth, right: view.getBoundingClientRect().right };
  });
  assert.ok(fits.table <= fits.view, `the table is ${fits.table} px wide in ${fits.view} px`);
  for (const button of [live.getByRole('link', { name: 'Start Test' }), live.getByRole('button', { name: 'Not Attempted' })]) {
    const b = await button.boundingBox();
    assert.ok(b.x + b.width <= fits.right, 'a button of the Live row is cut off');
  }
  const schedule = live.locator('td:nth-child(4)');
  assert.match(await schedule.textContent(), /^\d{1,2} [A-Z][a-z]{2} \d{4}, \d{1,2}:\d{2} [ap]m – \d{1,2} [A-Z][a-z]{2} \d{4}, \d{1,2}:\d{2} [ap]m$/);
  const lines = await schedule.locator('span').evaluateAll((spans) => spans.map((e) => e.getClientRects().length));
  assert.deepEqual(lines, [1, 1], 'each date on one line');
  await context.close();
});

test('one odd question never hides the list', async () => {
  const odd = entryWithQuestions(
    51,
    [
      question('q1', 'Two plus two?', 'SINGLE_CHOICE', [['o1', '4'], ['o2', '5']]),
      { ...question('q2', 'The capital of France is ____.', 'BLANK'), options: null },
      question('q3', 'Write an essay.', 'ESSAY'),
    ],
    { ot_title: null, ot_duration: null, ot_no_of_questions: 3 },
  );
  const { page, url, context, problems } = await openList([odd, testEntry({ id: 52, title: 'Second quiz' })]);
  const rows = rowsOf(page);
  await rows.nth(1).waitFor();
  assert.deepEqual((await rows.locator('td:nth-child(2)').allInnerTexts()).map((t) => t.trim()), ['Untitled test', 'Second quiz']);
  assert.equal(await page.getByText(/Failed to parse tests/).count(), 0);

  await page.goto(url('/test/instruction/?id=51'));
  await page.getByRole('heading', { name: 'Untitled test' }).waitFor();
  await page.getByText('Assessment Duration: 30 Minutes').waitFor();
  assert.match(await page.locator('.instruction-page').innerText(), /Total Duration:\s*30 Minutes/);
  await page.getByText('1 question could not be shown').waitFor();
  await page.getByLabel('I have read instructions carefully and have understood them.').check();
  await page.getByRole('button', { name: 'Start Test' }).click();
  await page.waitForURL(/\/test\/\?/);
  await page.getByRole('dialog', { name: 'Full Screen' }).getByRole('button', { name: 'OK' }).click();
  await page.getByText('Two plus two?').waitFor();
  // the two that can be answered, and no way to one that cannot
  assert.equal(await page.locator('.question-palette button').count(), 2);
  assert.equal(await page.getByText('Write an essay.').count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a stalled list falls back to the cache', async () => {
  const entries = [testEntry({ id: 61, title: 'Cached quiz' })];
  const { page, url, context } = await openList(entries);
  await rowsOf(page).first().waitFor();
  // the server now takes 25 s to answer; the program's copy is answered long before
  let release;
  const stalled = new Promise((r) => (release = r));
  env.fake.route('GET /sapi/v1/sync/test', async () => {
    await stalled;
    return { status: 200, body: { data: entries } };
  });
  try {
    const started = Date.now();
    await page.goto(url(listUrl));
    const notice = page.getByRole('status').filter({ hasText: 'Loaded from cache (server error)' });
    await notice.waitFor({ timeout: 20_000 });
    assert.ok(Date.now() - started < 20_000, 'the copy came before the server');
    assert.deepEqual((await rowsOf(page).locator('td:nth-child(2)').allInnerTexts()).map((t) => t.trim()), ['Cached quiz']);
    // the learner can try again: the server answers this time
    release();
    testListBridge(env.fake, () => [...entries, testEntry({ id: 62, title: 'New quiz' })]);
    await notice.getByRole('button', { name: 'Try again' }).click();
    await rowsOf(page).filter({ hasText: 'New quiz' }).waitFor();
    await notice.waitFor({ state: 'hidden' });
  } finally {
    release();
    testListBridge(env.fake, () => entries);
  }
  await context.close();
});

test('a list the native side cannot give reads as no tests, with its reason', async () => {
  const opened = await openPage(env, { role: 3, bridge: { commands: { fetch_test_v2: () => { throw 'Failed to read cache: disk gone'; } } } });
  await opened.page.goto(opened.url(listUrl));
  await opened.page.getByText('Failed to read cache: disk gone').waitFor();
  assert.equal(await rowsOf(opened.page).count(), 0);
  await opened.context.close();
});

test('refused submissions are named with the reason; a status of an older attempt does not count', async () => {
  const entries = [testEntry({ id: 11, title: 'Algebra quiz' }), testEntry({ id: 12, title: 'Geometry quiz' })];
  const at = Date.now();
  const { page, bridge, context } = await openList(entries, {
    '301-submission-map': JSON.stringify({ 11: { test_id: 11, attempt_id: 'att-1' }, 12: { test_id: 12, attempt_id: 'att-2' } }),
    '301-submission-status': JSON.stringify({
      11: { state: 'rejected', reason: 'maximum attempts reached', attempt_id: 'att-1', at },
      12: { state: 'rejected', reason: 'invalid test id', attempt_id: 'att-0', at },
    }),
  });
  const waiting = page.getByText('⚠️ You have test results that need to be synced. Please connect to the internet to sync your results.');
  await waiting.waitFor();
  await page.getByText('Your answers for Algebra quiz were not accepted: all attempts for this test were already used.').waitFor();
  assert.equal(await page.getByText(/were not accepted/).count(), 1);
  assert.equal(await page.getByText('They are still saved on this computer. Please tell your teacher.').count(), 1);

  // read again within 5 s: now the second one is refused for its own attempt too
  bridge.state.cacheFiles.set(
    '301-submission-status',
    cacheFile(
      JSON.stringify({
        11: { state: 'rejected', reason: 'maximum attempts reached', attempt_id: 'att-1', at },
        12: { state: 'rejected', reason: 'invalid test id', attempt_id: 'att-2', at },
      }),
    ),
  );
  await page.getByText('Your answers for Geometry quiz were not accepted: the test no longer exists.').waitFor();
  await waiting.waitFor({ state: 'detached' });
  assert.equal(await page.getByText('They are still saved on this computer. Please tell your teacher.').count(), 1);
  await context.close();
});

test('an expired sign-in is told, and 2.5 s later the sign-in page opens for this page', async () => {
  env.fake.route('GET /sapi/v1/checkIfEnrolled', () => ({ status: 401, body: { message: 'Unauthorized' } }));
  try {
    const { page, context } = await openList([testEntry({ id: 1 })]);
    await page.locator('#toast-root').getByText('Your login has expired. Please sign in again.').waitFor();
    const told = Date.now();
    await page.waitForURL(/\/sign_in\//, { timeout: 10_000 });
    assert.ok(Date.now() - told >= 1_500, 'the sign-in page opened too early');
    assert.equal(new URL(page.url()).searchParams.get('redirect'), listUrl);
    assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
    await context.close();
  } finally {
    env.fake.route('GET /sapi/v1/checkIfEnrolled', enrolled);
  }
});

test('the instruction page: the start checks in order, an attempt id made once, titles as text', async () => {
  const hostile = '<img src=x onerror="window.__ran=1">';
  const entries = [
    testEntry({ id: 21, fromHours: 24, toHours: 48 }),
    testEntry({ id: 22, fromHours: -48, toHours: -24 }),
    testEntry({ id: 23, ot_maximum_attempts: 2, attempts: 2 }),
    testEntry({ id: 24 }),
    testEntry({ id: 25, title: hostile, ot_maximum_attempts: -1, attempts: 9, ot_negative_marking: 1 }),
  ];
  const opened = await openPage(env, { role: 3, bridge: testListBridge(env.fake, () => entries) });
  const { page, bridge, url, problems } = opened;
  bridge.state.cacheFiles.set('301-tests-list-v2', cacheFile(entries));
  bridge.state.cacheFiles.set('301-submission-map', cacheFile(JSON.stringify({ 24: { test_id: 24, attempt_id: 'waiting' } })));
  const consent = 'I have read instructions carefully and have understood them.';
  // one load, then moves inside the page as a link would
  await page.goto(url('/test/instruction/?id=21'));
  await page.getByLabel(consent).waitFor();
  const show = (id) => page.evaluate((to) => window.next.router.push(to), `/test/instruction/?id=${id}`);
  const start = async (id) => {
    await show(id);
    await page.getByText(`About Test ${id}`).or(page.getByText(`About ${hostile}`)).waitFor();
    await page.getByLabel(consent).check();
    await page.getByRole('button', { name: 'Start Test' }).click();
  };
  const refusals = [
    [21, /^Test has not started yet\. It will be available from \d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}(am|pm)$/],
    [22, /^Test has ended\. The deadline was \d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}(am|pm)$/],
    [23, /^You have exhausted all 2 attempts for this test\. No more attempts available\.$/],
    [24, /^Cannot start test again\. Please wait for your previous attempt to sync or contact support\.$/],
  ];
  for (const [id, message] of refusals) {
    await start(id);
    const alert = page.getByRole('alert').filter({ hasText: message });
    await alert.waitFor();
    assert.ok(await page.getByRole('button', { name: 'Start Test' }).isDisabled());
  }

  await start(25);
  await page.waitForURL(/\/test\/\?/);
  const first = new URL(page.url()).searchParams;
  assert.equal(first.get('id'), '25');
  assert.match(first.get('attempt_id'), /^duzivev-\d+-[0-9a-z]{1,13}$/);
  const kept = JSON.parse(JSON.parse(bridge.state.cacheFiles.get('301-test-attempt-ids')).data);
  assert.deepEqual(kept, { 25: first.get('attempt_id') });
  const events = await page.evaluate(() => JSON.parse(sessionStorage.getItem('_ph_recent_events') ?? '[]'));
  assert.deepEqual(events.filter((e) => e.name === 'online_test.started').map((e) => e.properties.test_id), ['25']);

  await start(25);
  await page.waitForURL(/\/test\/\?/);
  assert.equal(new URL(page.url()).searchParams.get('attempt_id'), first.get('attempt_id'));

  // the hostile title is text; a test with negative marking gets no "No negative marking" line
  await show(25);
  await page.getByRole('heading', { name: hostile }).waitFor();
  assert.equal(await page.locator('img[src="x"]').count(), 0);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(await page.getByText('No negative marking').count(), 0);
  assert.ok(await page.getByText('Attempts for this test: No limit').isVisible());
  await show(24);
  await page.getByText('No negative marking').waitFor();
  // the waiting submission's upload fails on purpose (see above)
  assert.deepEqual(problems.filter((p) => !p.includes('(Service Unavailable)')), []);
  await opened.context.close();
});

test('an unreadable submission map shows a banner on the test list, and starting that test says what to do', async () => {
  const { page, bridge, context } = await openList([testEntry({ id: 31, title: 'Kept quiz' })]);
  bridge.state.cacheFiles.set('301-submission-map', cacheFile('{"31": {"attempt_id": "a-1"'));
  const banner = page.getByRole('alert').filter({ hasText: "The test results saved on this computer can't be read, so they can't be sent." });
  await banner.waitFor();
  assert.match(await banner.innerText(), /They are kept as they are\. Please tell your teacher\.$/);
  await rowsOf(page).first().getByRole('link', { name: 'Start Test' }).click();
  await page.getByLabel('I have read instructions carefully and have understood them.').check();
  await page.getByRole('button', { name: 'Start Test' }).click();
  await page.getByRole('alert').filter({ hasText: /can't be read, so the test was not started: .* Please tell your teacher\.$/ }).waitFor();
  // a retry cannot read it either: the button stays off until the file is mended
  assert.ok(await page.getByRole('button', { name: 'Start Test' }).isDisabled());
  assert.equal(JSON.parse(bridge.state.cacheFiles.get('301-submission-map')).data, '{"31": {"attempt_id": "a-1"');
  await context.close();
});

// What a disk or a hand can leave in place of a saved file: each the program reads as damaged.
const damage = [
  ['bytes that are not text', (f) => fs.writeFileSync(f, Buffer.from([0x7b, 0x22, 0xff, 0xfe, 0x22, 0x7d]))],
  ['cut JSON', (f) => fs.writeFileSync(f, '{"data":"{\\"41\\": {\\"attempt_id\\": \\"a-')],
  ['a folder', (f) => fs.mkdirSync(f)],
  ['a special file', (f) => execFileSync('mkfifo', [f])],
];
const unreadableBanner = (page) => page.getByRole('alert').filter({ hasText: "The test results saved on this computer can't be read, so they can't be sent." });

test('a damaged map of any kind shows the banner once', async () => {
  for (const [kind, make] of damage) {
    const { page, bridge, url, context } = await openList([testEntry({ id: 41, title: 'Kept quiz' })]);
    await rowsOf(page).first().waitFor();
    const file = path.join(bridge.harness.data, 'cache', '301-submission-map.json');
    make(file);
    const uploads = env.fake.requests('POST', '/sapi/v1/sync/attempts').length;
    await page.goto(url(listUrl));
    await unreadableBanner(page).waitFor();
    assert.equal(await unreadableBanner(page).count(), 1, `${kind}: one banner`);
    await rowsOf(page).first().getByRole('link', { name: 'Start Test' }).click();
    await page.getByLabel('I have read instructions carefully and have understood them.').check();
    await page.getByRole('button', { name: 'Start Test' }).click();
    await page.getByRole('alert').filter({ hasText: /can't be read, so the test was not started: .* Please tell your teacher\.$/ }).waitFor();
    // no retry that cannot help
    assert.ok(await page.getByRole('button', { name: 'Start Test' }).isDisabled(), `${kind}: Start Test stays off`);
    assert.equal(await page.getByText(/Please try again/).count(), 0, `${kind}: no "Please try again"`);
    assert.equal(env.fake.requests('POST', '/sapi/v1/sync/attempts').length, uploads, `${kind}: nothing was sent`);
    assert.ok(fs.lstatSync(file), `${kind}: the file is kept`);
    await context.close();
  }
});

test('an accepted paper is never sent twice when the attempt ids are damaged', async () => {
  env.fake.route('POST /sapi/v1/sync/attempts', (req, body) => ({ status: 200, body: { results: body.map((p) => `ok ${p.attempt_id}`) } }));
  try {
    for (const [kind, make] of damage) {
      const sent = () => env.fake.requests('POST', '/sapi/v1/sync/attempts').filter((r) => r.body.some((p) => p.attempt_id === `paper-${kind}`)).length;
      const opened = await openPage(env, { role: 3, bridge: testListBridge(env.fake, () => [testEntry({ id: 43 })]) });
      const ids = path.join(opened.bridge.harness.data, 'cache', '301-test-attempt-ids.json');
      fs.mkdirSync(path.dirname(ids), { recursive: true });
      make(ids);
      opened.bridge.state.cacheFiles.set('301-submission-map', cacheFile(JSON.stringify({ 43: { test_id: '43', attempt_id: `paper-${kind}` } })));
      await opened.page.goto(opened.url(listUrl));
      await until(() => sent() === 1, `${kind}: the paper sent`);
      await until(() => JSON.parse(JSON.parse(opened.bridge.state.cacheFiles.get('301-submission-map')).data)[43] === undefined, `${kind}: the paper left the map`);
      await opened.page.goto(opened.url(listUrl));
      await rowsOf(opened.page).first().waitFor();
      await opened.page.waitForTimeout(500);
      assert.equal(sent(), 1, `${kind}: sent once`);
      assert.ok(fs.lstatSync(ids), `${kind}: the attempt ids are kept`);
      await opened.context.close();
    }
  } finally {
    env.fake.route('POST /sapi/v1/sync/attempts', () => ({ status: 503, body: { message: 'busy' } }));
  }
});

test('after the check-failed refusal "Start Test" stays on with the box ticked, and a second press starts', async () => {
  const { page, bridge, url, context } = await openList([testEntry({ id: 32 })]);
  // the list is in the program's cache once the page shows it
  await rowsOf(page).first().waitFor();
  // reading the map fails as a disk fault would: a retry may read it
  const load = bridge.commands.load_cache_from_file;
  bridge.commands.load_cache_from_file = (args) => {
    if (args.key === '301-submission-map') throw 'Failed to read cache file: Input/output error (os error 5)';
    return load(args);
  };
  await page.goto(url('/test/instruction/?id=32'));
  const consent = page.getByLabel('I have read instructions carefully and have understood them.');
  await consent.check();
  await page.getByRole('button', { name: 'Start Test' }).click();
  await page.getByRole('alert').filter({ hasText: /^Couldn't check this computer .* Please try again\.$/ }).waitFor();
  assert.equal(await consent.isChecked(), true);
  assert.equal(await page.getByRole('button', { name: 'Start Test' }).isDisabled(), false);
  delete bridge.commands.load_cache_from_file;
  await page.getByRole('button', { name: 'Start Test' }).click();
  await page.waitForURL(/\/test\/\?/);
  assert.equal(new URL(page.url()).searchParams.get('id'), '32');
  await context.close();
});
