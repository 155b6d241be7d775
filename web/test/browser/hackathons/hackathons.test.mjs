import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, pauseClock } from '../harness.mjs';
import { openAt, problem, times } from './support.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const rowsOf = async (page) => {
  const rows = page.getByRole('table', { name: 'Hackathons' }).locator('tbody tr');
  return (await rows.allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim());
};

test('the list shows each state and the always-open schedule; "Only Attempted" keeps the started one', async () => {
  const c = env.fake.contests;
  c.putHackathon({ id: 801, name: 'Spring Upcoming', ...times.upcoming, allowed_time: 60 });
  c.putHackathon({ id: 802, name: 'Spring Ongoing', ...times.ongoing, allowed_time: 45, attempted: 1 });
  c.putHackathon({ id: 803, name: 'Winter Ended', ...times.ended, allowed_time: 30 });
  c.putHackathon({ id: 804, name: 'Open Practice', ...times.open, allowed_time: 20 });
  const { page, context, problems } = await openAt(env, openPage, '/app/hackathon');
  await page.getByRole('link', { name: 'Open Practice' }).waitFor();
  const rows = await rowsOf(page);
  assert.deepEqual(rows.map((r) => r.split(' ')[0]), ['Upcoming', 'Ongoing', 'Ended', 'Ongoing']);
  assert.match(rows[0], /Spring Upcoming Starts 6 Mar 2025 .* Ends 6 Mar 2025 .* 60 min Not attempted/);
  assert.match(rows[1], /45 min View result$/);
  assert.match(rows[3], /Open Practice Always open · no deadline 20 min/);

  await page.locator('label', { hasText: 'Only Attempted' }).click();
  await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Hackathons"] tbody tr').length === 1);
  assert.match((await rowsOf(page))[0], /^Ongoing Spring Ongoing/);
  await page.locator('label', { hasText: 'Ended' }).click();
  await page.getByRole('link', { name: 'Winter Ended' }).waitFor();
  assert.equal((await rowsOf(page)).length, 1);
  await page.locator('label', { hasText: 'All' }).first().click();
  await page.getByRole('textbox', { name: 'Search by name' }).fill('spring');
  await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Hackathons"] tbody tr').length === 2);
  assert.deepEqual(problems, []);
  await context.close();
  c.clear();
});

test('"Start contest" sends the STARTED flag and opens the contest layout on the first problem with the allowed time', async () => {
  env.fake.problems.put(problem(5101, 'Reverse Words'));
  env.fake.problems.put(problem(5102, 'Balanced Brackets'));
  env.fake.contests.putHackathon({
    id: 811, name: 'Night Sprint', description: '<b>Bring</b> coffee', ...times.ongoing, allowed_time: 45,
    questions: [5101, 5102], question_list: ['Reverse Words', 'Balanced Brackets'],
  });
  const { page, context } = await openAt(env, openPage, '/app/hackathon/open_hackathon?hackathonId=811');
  await page.getByText('Once you start, the timer runs for 45 minutes.').waitFor();
  // server text stays text
  await page.getByText('<b>Bring</b> coffee').waitFor();
  assert.deepEqual(await page.getByRole('listitem').filter({ hasText: /^(Reverse Words|Balanced Brackets)$/ }).allInnerTexts(), ['Reverse Words', 'Balanced Brackets']);
  // time stands still from here, so the countdown's first second lasts until it has been seen
  await pauseClock(page);
  await page.getByRole('button', { name: 'Start contest' }).click();
  await page.waitForURL((u) => u.pathname.replace(/\/$/, '') === '/app/code_editor/problem', { waitUntil: 'commit' });
  const address = new URL(page.url());
  assert.deepEqual(Object.fromEntries(address.searchParams), { attachmentId: 'H811-1', hackathonId: '811' });
  assert.deepEqual(env.fake.requests('GET', '/api/v1/hackathon/user/811').at(-1).query, { flag: 'STARTED' });
  await page.locator('.toast').filter({ hasText: 'Hackathon started' }).waitFor();
  await page.getByText('00H:45M:00S').waitFor();
  await page.clock.resume();
  const prompt = page.getByRole('dialog', { name: 'Full Screen' });
  await prompt.getByRole('button', { name: 'OK' }).click();
  await page.locator('.problem-statement').getByRole('heading', { name: 'Reverse Words' }).waitFor();
  await context.close();
  env.fake.contests.clear();
  env.fake.hackathons.clear();
});

test('an unknown hackathonId shows "Hackathon Not Found"', async () => {
  const { page, context } = await openAt(env, openPage, '/app/hackathon/open_hackathon?hackathonId=999');
  await page.getByText('Hackathon Not Found').waitFor();
  assert.equal(await page.getByRole('button', { name: /Start contest|Resume contest/ }).count(), 0);
  await context.close();
});

test('"View code" on the result page shows each submission under its problem\'s name', async () => {
  env.fake.contests.putHackathon({ id: 821, name: 'Code Review Cup', ...times.ended, allowed_time: 30, questions: [1, 2], question_list: ['Sum Pair', 'Max Run'] });
  env.fake.hackathons.attempts.set('821', [{ attachment_id: 'R1', flag: 'ENDED', created_at: '2025-03-04T10:00:00Z' }]);
  env.fake.contests.attemptSubmissions.set('R1', [
    { id: 1, passed: true, lang: 'js', code: 'const sumPair = 1;', created_at: '2025-03-04T10:05:00Z' },
    { id: 2, passed: false, lang: 'py', code: 'max_run = 0', created_at: '2025-03-04T10:09:00Z' },
  ]);
  const { page, context } = await openAt(env, openPage, '/app/hackathon/viewResult?hackathonId=821');
  await page.getByRole('heading', { name: 'Your result' }).waitFor();
  const table = page.getByRole('table', { name: 'Attempt 1 problems' });
  await table.getByText('Max Run').waitFor();
  assert.deepEqual((await table.locator('tbody tr').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim()), ['Sum Pair Accepted JavaScript', 'Max Run Failed Python']);
  await page.getByRole('button', { name: 'View code' }).click();
  const viewer = page.getByRole('dialog', { name: 'Code Viewer' });
  await viewer.getByText('Problem: Sum Pair').waitFor();
  await viewer.getByText('Problem: Max Run').waitFor();
  await viewer.getByText('max_run = 0').waitFor();
  await context.close();
  env.fake.contests.clear();
  env.fake.hackathons.clear();
});

test('the problem list sends "EASY" for Easy and its counts follow the reply and the solved list', async () => {
  const bank = [
    problem(61, 'Two Sum', 'EASY', ['Array']),
    problem(62, 'Valid Parentheses', 'EASY', ['Stack']),
    problem(63, 'Word Ladder', 'HARD', ['Graph']),
  ];
  env.fake.route('GET /sapi/v1/code/questions', (req, body, params, url) => {
    const d = url.searchParams.get('difficulty');
    const questions = bank.filter((q) => !d || q.difficulty === d).map(({ answer, code_languages, ...q }) => q);
    return { status: 200, body: { questions, count: questions.length } };
  });
  env.fake.contests.passed.push(61);
  env.fake.hackathons.tags = [{ tag_id: 1, tag: 'Array' }, { tag_id: 2, tag: 'Stack' }];
  const { page, context } = await openAt(env, openPage, '/app/coding_problem');
  await page.getByText('Practice DSA and SQL problems.').waitFor();
  await page.getByText('Showing 3 of 3 problems').waitFor();
  await page.getByText('1 solved', { exact: true }).waitFor();
  await page.getByText('33% solved').waitFor();
  await page.locator('label', { hasText: 'Easy' }).click();
  await page.getByText('Showing 2 of 2 problems').waitFor();
  await page.getByText('50% solved').waitFor();
  assert.equal(env.fake.requests('GET', '/sapi/v1/code/questions').at(-1).query.difficulty, 'EASY');
  const rows = page.getByRole('table', { name: 'Problems' }).locator('tbody tr');
  assert.equal(await rows.count(), 2);
  assert.equal(await rows.first().getByLabel('Solved').count(), 1);
  assert.match(await page.getByRole('link', { name: 'Two Sum' }).getAttribute('href'), /^\/app\/code_editor\/problem\/?\?problemId=61$/);
  await context.close();
});

test('two contests and Back never cross: B\'s attempt is never sent A\'s problem, and an ended attempt never reopens', async () => {
  const c = env.fake.contests;
  const b = [5301, 5302];
  const a = [5311, 5312];
  [...b, ...a].forEach((id, i) => env.fake.problems.put(problem(id, `${i < 2 ? 'B' : 'A'} problem ${(i % 2) + 1}`)));
  c.putHackathon({ id: 851, name: 'Cup B', ...times.open, allowed_time: 60, questions: b, question_list: ['B problem 1', 'B problem 2'] });
  c.putHackathon({ id: 852, name: 'Cup A', ...times.open, allowed_time: 20, questions: a, question_list: ['A problem 1', 'A problem 2'] });
  const heading = (page, name) => page.locator('.problem-statement').getByRole('heading', { name });
  const okFullScreen = async (page) => {
    const prompt = page.getByRole('dialog', { name: 'Full Screen' });
    await prompt.getByRole('button', { name: 'OK' }).click();
    await prompt.waitFor({ state: 'detached' });
  };
  const start = async (page) => {
    await page.getByRole('button', { name: 'Start contest' }).click();
    await page.waitForURL((u) => u.searchParams.has('attachmentId'));
    await okFullScreen(page);
    return new URL(page.url()).searchParams.get('attachmentId');
  };

  const { page, context } = await openAt(env, openPage, '/app/hackathon/open_hackathon?hackathonId=851');
  const attemptB = await start(page);
  await heading(page, 'B problem 1').waitFor();
  await page.evaluate(() => window.next.router.push('/app/hackathon/open_hackathon?hackathonId=852'));
  const attemptA = await start(page);
  await heading(page, 'A problem 1').waitFor();
  assert.notEqual(attemptA, attemptB);

  // two presses of Back: B's address, with A's problems still in the store
  const readsOfB = () => env.fake.requests('GET', '/api/v1/hackathon/list').filter((r) => r.query.id === '851').length;
  const before = readsOfB();
  await page.goBack();
  await page.getByRole('button', { name: 'Start contest' }).or(page.getByRole('button', { name: 'Resume contest' })).waitFor();
  await page.goBack();
  await page.waitForURL((u) => u.searchParams.get('attachmentId') === attemptB);
  await okFullScreen(page);
  await heading(page, 'B problem 1').waitFor();
  assert.ok(readsOfB() > before, 'the contest of the address is read again');
  await page.getByText(/^(01H:00M:00S|00H:59M:\d\dS)$/).waitFor();
  await page.getByRole('button', { name: 'Submit & Next' }).click();
  await heading(page, 'B problem 2').waitFor();
  await page.getByRole('button', { name: 'Submit & Finish' }).click();
  await page.locator('.toast').filter({ hasText: 'Hackathon ended successfully' }).waitFor();
  await page.waitForURL((u) => !u.searchParams.has('attachmentId'));

  const sent = env.fake.requests('POST', '/sapi/v1/code/submit').filter((r) => r.body.attachment_id);
  assert.deepEqual(sent.map((r) => [r.body.attachment_id, r.body.question_id]), [[attemptB, b[0]], [attemptB, b[1]]]);
  const ends = env.fake.log.filter((r) => r.method === 'GET' && /\/hackathon\/user\//.test(r.path) && r.query.flag === 'ENDED');
  assert.deepEqual(ends.map((r) => [r.path, r.query.attachment_id]), [['/api/v1/hackathon/user/851', attemptB]]);

  // forward to the ended attempt: no countdown, no prompt, nothing to submit; after a reload the server says so
  const submitted = env.fake.requests('POST', '/sapi/v1/code/submit').length;
  for (const step of ['forward', 'reload']) {
    if (step === 'forward') await page.goForward();
    else await page.reload();
    await page.waitForURL((u) => u.searchParams.get('attachmentId') === attemptB);
    await page.getByText('This attempt has ended').waitFor();
    assert.equal(await page.getByText(/\d\dH:\d\dM:\d\dS/).count(), 0, step);
    assert.equal(await page.getByRole('dialog', { name: 'Full Screen' }).count(), 0, step);
    assert.equal(await page.getByRole('button', { name: /^Submit/ }).count(), 0, step);
    await page.keyboard.press('Control+Shift+Enter');
  }
  await page.getByRole('link', { name: 'View result' }).waitFor();
  assert.equal(env.fake.requests('POST', '/sapi/v1/code/submit').length, submitted);
  await context.close();
  c.clear();
  env.fake.hackathons.clear();
});
