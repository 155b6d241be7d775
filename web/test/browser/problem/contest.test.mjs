import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, pauseClock } from '../harness.mjs';
import { judge } from '../../fake-server/problems.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const jsStarter = (n) => `function solve${n}(a) {\n  return a;\n}`;
const problem = (id, name, extra = {}) => ({
  id,
  name,
  difficulty: 'MEDIUM',
  description: `Statement of ${name}`,
  public_test_case: JSON.stringify([{ input: { a: 1 }, output: 1 }, { input: { a: 'x' }, output: 'x' }]),
  code_languages: [{ language: 'js', starter_code: jsStarter(id) }],
  answer: 'SOLVED',
  ...extra,
});

/** A contest of three problems; `minutes` of allowed time. */
function contest(hid, firstId, minutes = 90) {
  const ids = [firstId, firstId + 1, firstId + 2];
  ids.forEach((id, i) => env.fake.problems.put(problem(id, `Contest ${hid} P${i + 1}`)));
  env.fake.contests.putHackathon({ id: hid, name: `Contest ${hid}`, allowed_time: minutes, questions: ids, question_list: ids.map((_, i) => `Contest ${hid} P${i + 1}`) });
  return ids;
}

/**
 * Opens a page first so that the layout has somewhere to go back to. With the page clock, the
 * contest's allowed time is let through only once the clock stands still, so the countdown's
 * first second (`countdown`) lasts until it has been seen; the clock runs again after it.
 */
async function openContest(hid, attachment, { clock = true, start, countdown } = {}) {
  const p = await openPage(env, { role: 3 });
  let release = () => {};
  let asked = null;
  if (clock) {
    await p.context.clock.install();
    const gate = new Promise((r) => (release = r));
    let arrived;
    asked = new Promise((r) => (arrived = r));
    await p.context.route(
      (url) => url.pathname.endsWith('/hackathon/list') && url.searchParams.get('id') === String(hid),
      async (route) => {
        arrived();
        await gate;
        await route.continue();
      },
    );
  }
  const target = `/app/code_editor/problem?attachmentId=${attachment}&hackathonId=${hid}`;
  if (start) {
    // as from the contest page: a move inside the app, so going back stays in it
    await p.page.goto(p.url(start));
    await p.page.getByRole('button', { name: 'Run examples' }).waitFor();
    await p.page.evaluate((url) => window.next.router.push(url), target);
  } else await p.page.goto(p.url(target));
  if (clock) {
    await asked;
    await pauseClock(p.page);
    release();
    if (countdown) await p.page.getByText(countdown).waitFor();
    await p.page.clock.resume();
  }
  const prompt = p.page.getByRole('dialog', { name: 'Full Screen' });
  await prompt.getByText('The page is going full screen').waitFor();
  await prompt.getByRole('button', { name: 'OK' }).click();
  await prompt.waitFor({ state: 'detached' });
  return p;
}

const waitFor = async (check, what, ms = 20_000) => {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
};

const statementHeading = (page, name) => page.locator('.problem-statement').getByRole('heading', { name });
const submits = (from) => env.fake.requests('POST', '/sapi/v1/code/submit').slice(from);
const endings = () => env.fake.requests('GET', '/api/v1/hackathon/user/701').concat(env.fake.requests('GET', '/api/v1/hackathon/user/702'));

test('straight from a link with an empty store: the contest is read, problems 1 and 2 move on, the third ends it', async () => {
  const ids = contest(701, 4801);
  const { page, context } = await openContest(701, 'A1', { start: `/app/code_editor/problem?problemId=${ids[0]}`, countdown: '01H:30M:00S' });
  assert.equal(env.fake.requests('GET', '/api/v1/hackathon/list').at(-1).query.id, '701');
  await statementHeading(page, 'Contest 701 P1').waitFor();
  // an attempt hides the earlier submissions
  assert.equal(await page.getByRole('tab', { name: 'Submission' }).count(), 0);
  const before = submits(0).length;
  await page.getByRole('button', { name: 'Submit & Next' }).click();
  await statementHeading(page, 'Contest 701 P2').waitFor();
  assert.equal(await page.getByText('Accepted', { exact: true }).count() + (await page.getByText('Failed', { exact: true }).count()), 0);
  await page.getByRole('button', { name: 'Submit & Next' }).click();
  await statementHeading(page, 'Contest 701 P3').waitFor();
  await page.getByRole('button', { name: 'Submit & Finish' }).click();
  await page.locator('.toast').filter({ hasText: 'Hackathon ended successfully' }).waitFor();
  await page.waitForURL((u) => !u.search.includes('hackathonId'));
  await page.getByRole('button', { name: 'Run examples' }).waitFor();

  const sent = submits(before);
  assert.deepEqual(sent.map((r) => r.body.question_id), ids);
  for (const r of sent) assert.deepEqual([r.body.attachment_id, r.body.attachment_type, r.body.lang, 'case' in r.body], ['A1', 'hackathon', 'js', false]);
  assert.deepEqual(endings().at(-1).query, { flag: 'ENDED', attachment_id: 'A1' });
  // every request saves the code it sent
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tamsketCodes')));
  assert.deepEqual(stored.map((e) => Object.keys(e)[0]), ids.map(String));
  await context.close();
});

test('the countdown at 0 ends the attempt without any click; a 500 submission stays with its failed verdict', async () => {
  contest(702, 4811, 1);
  // the judge fails for the first problem only
  env.fake.route('POST /sapi/v1/code/submit', (req, body) =>
    String(body?.question_id) === '4811' ? { status: 500, body: { message: 'Judge is down' } } : { status: 200, body: judge(env.fake.problems.get(body.question_id), body) });
  const { page, context } = await openContest(702, 'A2', { countdown: '00H:01M:00S' });
  await statementHeading(page, 'Contest 702 P1').waitFor();
  await page.getByRole('button', { name: 'Submit & Next' }).click();
  await page.getByText('Syntax Error: Code Failed To Execute').waitFor();
  await page.getByRole('tab', { name: 'Problem' }).first().click();
  await statementHeading(page, 'Contest 702 P1').waitFor();
  const failed = await page.evaluate(() => JSON.parse(sessionStorage.getItem('code-hint-attempts:301')));
  assert.equal(failed['4811'], 1);

  // offline, a run becomes a failed result and the page stays
  env.fake.setDown(true);
  await page.getByRole('button', { name: 'Run', exact: true }).click();
  await page.getByText('A test case failed').waitFor();
  env.fake.setDown(false);
  await statementHeading(page, 'Contest 702 P1').waitFor();

  const ended = () => endings().filter((r) => r.path.endsWith('/702'));
  assert.equal(ended().length, 0);
  const sentBefore = env.fake.log.length;
  await page.clock.fastForward(61_000);
  await waitFor(() => ended().length > 0, 'the ENDED request');
  assert.deepEqual(ended().at(-1).query, { flag: 'ENDED', attachment_id: 'A2' });
  // opened straight from a link, there is no page of the app behind it: the contest's own page instead
  await page.locator('.toast').filter({ hasText: 'Hackathon ended successfully' }).waitFor();
  await page.waitForURL((u) => u.pathname.startsWith('/app/hackathon/open_hackathon') && u.searchParams.get('hackathonId') === '702');
  // the end is asked once, and more time passing sends nothing more from the attempt
  await page.clock.fastForward(30_000);
  await page.clock.runFor(5_000);
  assert.equal(ended().length, 1);
  const later = env.fake.log.slice(sentBefore).filter((r) => /\/hackathon\/|\/code\//.test(r.path));
  // the contest's own page reads its list once; the attempt asks nothing more
  const paths = later.map((r) => r.path);
  assert.deepEqual(paths.filter((p) => p !== '/api/v1/hackathon/list'), ['/api/v1/hackathon/user/702']);
  assert.ok(paths.filter((p) => p === '/api/v1/hackathon/list').length <= 1, paths.join(', '));
  await context.close();
});

test('starters only in Python and Java: "PY" is current, shortcuts 1 and 2, and PY code survives PY → JV → PY', async () => {
  env.fake.problems.put(problem(4821, 'Two Languages', {
    code_languages: [{ language: 'js', starter_code: '  ' }, { language: 'py', starter_code: 'def solve(a):\n    return a' }, { language: 'java', starter_code: 'class Solution {}' }],
  }));
  env.fake.contests.putHackathon({ id: 703, name: 'Contest 703', allowed_time: 30, questions: [4821], question_list: ['Two Languages'] });
  const { page, context } = await openContest(703, 'A3', { clock: false });
  await statementHeading(page, 'Two Languages').waitFor();
  const picker = page.getByRole('button', { name: 'Language: Python' });
  await picker.waitFor();
  // the short tag repeats the language's name: the style sheet draws it, the name is the text
  assert.equal(await picker.locator('.language-tag').evaluate((e) => getComputedStyle(e, '::before').content), '"PY"');
  assert.equal(await picker.innerText(), 'Python');
  assert.equal(await page.locator('.cm-content').innerText(), 'def solve(a):\n    return a');
  await picker.click();
  const items = page.getByRole('menuitem');
  // the menu opens a frame after the click; its items come together
  await items.first().waitFor();
  assert.deepEqual((await items.allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim()), ['PY Python Ctrl 1', 'JV Java Ctrl 2']);
  await page.keyboard.press('Escape');

  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('def solve(a): return 42');
  await page.keyboard.press('Control+2');
  await page.getByRole('button', { name: 'Language: Java' }).waitFor();
  assert.equal(await page.locator('.cm-content').innerText(), 'class Solution {}');
  await page.keyboard.press('Control+1');
  await page.getByRole('button', { name: 'Language: Python' }).waitFor();
  assert.equal(await page.locator('.cm-content').innerText(), 'def solve(a): return 42');
  // switching saves nothing; a run does
  assert.equal(await page.evaluate(() => localStorage.getItem('tamsketCodes')), null);
  await page.keyboard.press('Control+Enter');
  await page.getByRole('tab', { name: 'Result', selected: true }).waitFor();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tamsketCodes')));
  assert.deepEqual(stored, [{ 4821: { python: 'def solve(a): return 42' } }]);
  await context.close();
});

test('staff on the panel route: no attempt, the timer, a passed verdict, and the bank 20 a page', async () => {
  env.fake.problems.put(problem(4831, 'Staff Try'));
  env.fake.contests.bankPage = {
    count: 45,
    questions: Array.from({ length: 20 }, (_, i) => ({ id: 4900 + i, name: `Bank ${i + 1}`, difficulty: i % 2 ? 'HARD' : 'EASY', code_tags: [{ tag: 'Array' }, { tag: 'google' }] })),
  };
  const { page, context } = await openPage(env, { role: 1 });
  await page.goto(`${env.site.url}/panel/code_editor/problem?problemId=4831`);
  await statementHeading(page, 'Staff Try').waitFor();
  await page.getByRole('button', { name: 'Start timer' }).waitFor();
  await page.getByRole('button', { name: 'Add to playlist' }).waitFor();
  assert.equal(await page.getByRole('dialog', { name: 'Full Screen' }).count(), 0);
  assert.equal(await page.getByText(/\d\dH:\d\dM:\d\dS/).count(), 0);
  await page.getByRole('tab', { name: 'Result' }).click();
  await page.getByText('No output yet').waitFor();
  await page.getByText('Click Run (or press Cmd/Ctrl + Enter) to see your output here.').waitFor();

  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('// SOLVED');
  await page.getByRole('button', { name: 'Submit', exact: true }).click();
  await page.getByText('Your solution passed all test cases successfully.').waitFor();
  const gif = page.locator('.verdict-view img');
  assert.equal(await gif.getAttribute('src'), '/assets/gif/success.gif');
  await page.waitForFunction(() => document.querySelector('.verdict-view img')?.naturalWidth > 0);
  const sent = env.fake.requests('POST', '/sapi/v1/code/submit').at(-1).body;
  assert.equal('attachment_id' in sent, false);

  await page.getByRole('button', { name: 'Problem List' }).click();
  await page.getByText('Bank 20').waitFor();
  await page.getByText('Page 1 of 3').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Previous' }).isDisabled(), true);
  assert.equal(env.fake.requests('GET', '/sapi/v1/code/questions').at(-1).query.limit, '20');
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByText('Page 2 of 3').waitFor();
  assert.equal(env.fake.requests('GET', '/sapi/v1/code/questions').at(-1).query.page, '2');
  assert.match(await page.getByRole('link', { name: /Bank 1\b/ }).first().getAttribute('href'), /^\/panel\/code_editor\/problem\/?\?problemId=4900$/);
  await page.keyboard.press('Escape');
  await page.getByText('Page 2 of 3').waitFor({ state: 'detached' });
  await context.close();
});

const okFullScreen = async (page) => {
  const prompt = page.getByRole('dialog', { name: 'Full Screen' });
  await prompt.getByRole('button', { name: 'OK' }).click();
  await prompt.waitFor({ state: 'detached' });
};
const editorText = (page) => page.locator('.cm-content').innerText();
const draftHolds = (page, key, text) =>
  page.waitForFunction(([k, t]) => JSON.parse(localStorage.getItem(k) ?? 'null')?.value?.includes(t), [key, text]);

test('typed code survives a reload: an attempt shows its stored and typed code again, the staff layout its draft', async () => {
  contest(704, 4841, 60);
  const { page, context } = await openContest(704, 'A4', { clock: false });
  await statementHeading(page, 'Contest 704 P1').waitFor();
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('function solve(a) { return a; } // run in the attempt');
  await page.getByRole('button', { name: 'Run', exact: true }).click();
  await page.getByRole('tab', { name: 'Result', selected: true }).waitFor();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tamsketCodes'))[0][4841].javascript);
  assert.equal(stored, 'function solve(a) { return a; } // run in the attempt');
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' // typed after the run');
  await draftHolds(page, 'tamsket-draft:contest-code:A4:4841:javascript', 'typed after the run');

  await page.reload();
  await okFullScreen(page);
  await statementHeading(page, 'Contest 704 P1').waitFor();
  await page.getByText('// typed after the run').waitFor();
  assert.equal(await editorText(page), 'function solve(a) { return a; } // run in the attempt // typed after the run');
  await context.close();

  env.fake.problems.put(problem(4844, 'Staff Draft'));
  const staff = await openPage(env, { role: 1, storage: { tamsketCodes: JSON.stringify([{ 4844: { javascript: 'function stored() {}' } }]) } });
  await staff.page.goto(`${env.site.url}/panel/code_editor/problem?problemId=4844`);
  await statementHeading(staff.page, 'Staff Draft').waitFor();
  await staff.page.getByText('function stored() {}').waitFor();
  await staff.page.locator('.cm-content').click();
  await staff.page.keyboard.press('Control+End');
  await staff.page.keyboard.type(' // and typed');
  await draftHolds(staff.page, 'tamsket-draft:practice-code:4844:javascript', 'and typed');
  await staff.page.reload();
  await staff.page.getByText('function stored() {} // and typed').waitFor();
  // typing never touches the stored code
  assert.equal(await staff.page.evaluate(() => JSON.parse(localStorage.getItem('tamsketCodes'))[0][4844].javascript), 'function stored() {}');
  await staff.context.close();
});

test('typed code survives leaving and coming back: the attempt keeps its code and its contest', async () => {
  contest(705, 4851, 60);
  const { page, context } = await openContest(705, 'A5', { clock: false });
  await statementHeading(page, 'Contest 705 P1').waitFor();
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' // left and back');
  const reads = () => env.fake.requests('GET', '/api/v1/hackathon/list').filter((r) => r.query.id === '705').length;
  const before = reads();
  await page.getByRole('link', { name: 'Tamsket' }).click();
  await page.waitForURL((u) => u.pathname.replace(/\/$/, '') === '/app');
  await page.locator('.contest-problem').waitFor({ state: 'detached' });
  await page.goBack();
  await okFullScreen(page);
  await statementHeading(page, 'Contest 705 P1').waitFor();
  await page.getByText('// left and back').waitFor();
  assert.equal(await editorText(page), `${jsStarter(4851)} // left and back`);
  // the store still held this very attempt: nothing read again
  assert.equal(reads(), before);
  await context.close();
});

const countdownSeconds = async (page) => {
  const [, h, m, s] = /^(\d\d)H:(\d\d)M:(\d\d)S$/.exec((await page.locator('.contest-countdown').innerText()).trim()) ?? [];
  return h === undefined ? null : Number(h) * 3600 + Number(m) * 60 + Number(s);
};

test('a contest reload stays on the second problem with its clock', async () => {
  contest(706, 4861, 60);
  const { page, context } = await openContest(706, 'A6', { countdown: '01H:00M:00S' });
  await statementHeading(page, 'Contest 706 P1').waitFor();
  await page.getByRole('button', { name: 'Submit & Next' }).click();
  await statementHeading(page, 'Contest 706 P2').waitFor();
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' // on problem 2');
  await draftHolds(page, 'tamsket-draft:contest-code:A6:4862:javascript', 'on problem 2');
  // twenty minutes of the attempt go by; then the clock stands still for the reading
  await page.clock.fastForward(20 * 60_000);
  await pauseClock(page);
  const left = await countdownSeconds(page);
  assert.ok(left !== null && left <= 40 * 60 && left > 39 * 60, `about 40 minutes left, not ${left} s`);

  await page.reload();
  await statementHeading(page, 'Contest 706 P2').waitFor();
  await page.getByText('// on problem 2').waitFor();
  await page.locator('.contest-countdown').waitFor();
  assert.equal(await countdownSeconds(page), left, 'the attempt keeps its own time');
  await page.clock.resume();
  await okFullScreen(page);

  // leaving and coming back: the same problem, the time still running down
  await page.getByRole('link', { name: 'Tamsket' }).click();
  await page.locator('.contest-problem').waitFor({ state: 'detached' });
  await page.goBack();
  await okFullScreen(page);
  await statementHeading(page, 'Contest 706 P2').waitFor();
  const back = await countdownSeconds(page);
  assert.ok(back !== null && back <= left && back > left - 60, `${back} s after ${left} s`);
  await page.getByRole('button', { name: 'Submit & Next' }).click();
  await statementHeading(page, 'Contest 706 P3').waitFor();
  await page.getByRole('button', { name: 'Submit & Finish' }).click();
  await page.locator('.toast').filter({ hasText: 'Hackathon ended successfully' }).waitFor();
  // the ended attempt keeps nothing
  assert.equal(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('tamsket-contest-attempt:')).length), 0);
  await context.close();
});
