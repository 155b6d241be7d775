// Contests and problem records the server gets wrong or leaves out: no contest ends on its own
// without a known time, an unknown contest says so, and no field of the wrong type takes a
// problem page down.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, pauseClock } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const start = Date.parse('2025-03-05T11:00:00Z');
const problem = (id, name, extra = {}) => ({
  id,
  name,
  difficulty: 'EASY',
  description: `Statement of ${name}`,
  public_test_case: JSON.stringify([{ input: { a: 1 }, output: 1 }]),
  code_languages: [{ language: 'js', starter_code: `function p${id}(a) {\n  return a;\n}` }],
  answer: 'SOLVED',
  ...extra,
});

/** A page with the page clock installed at `start`; `pause` stops it where it stands once the page is up. */
async function pausedPage(options = { role: 3 }) {
  const p = await openPage(env, options);
  await p.context.clock.install({ time: start });
  p.pause = async () => pauseClock(p.page);
  return p;
}

async function acceptFullScreen(page) {
  const prompt = page.getByRole('dialog', { name: 'Full Screen' });
  await prompt.getByRole('button', { name: 'OK' }).click();
  await prompt.waitFor({ state: 'detached' });
}

const endingsOf = (hid) => env.fake.requests('GET', `/api/v1/hackathon/user/${hid}`).filter((r) => r.query.flag === 'ENDED');
const submits = () => env.fake.requests('POST', '/sapi/v1/code/submit');
const heading = (page, name) => page.locator('.problem-statement').getByRole('heading', { name });

test('a contest whose time is missing, 0 or unreadable keeps the attempt open, from the contest page and from a link', async () => {
  const cases = [
    ['missing', 901, undefined, 'page'],
    ['0', 902, 0, 'page'],
    ['unreadable', 903, 'soon', 'link'],
  ];
  for (const [what, hid, allowed, from] of cases) {
    const ids = [hid * 10, hid * 10 + 1];
    ids.forEach((id, i) => env.fake.problems.put(problem(id, `Untimed ${hid} P${i + 1}`)));
    const record = { id: hid, name: `Untimed ${hid}`, start_time: '', end_time: '', questions: ids, question_list: ids.map((_, i) => `Untimed ${hid} P${i + 1}`) };
    if (allowed !== undefined) record.allowed_time = allowed;
    env.fake.contests.putHackathon(record);
    const { page, context, url, pause } = await pausedPage();
    if (from === 'page') {
      await page.goto(url(`/app/hackathon/open_hackathon?hackathonId=${hid}`));
      await page.getByText('This contest sets no time limit: your attempt stays open until you submit it.').first().waitFor();
      await page.getByRole('button', { name: 'Start contest' }).click();
    } else {
      await page.goto(url(`/app/code_editor/problem?attachmentId=U${hid}&hackathonId=${hid}`));
    }
    await acceptFullScreen(page);
    await heading(page, `Untimed ${hid} P1`).waitFor();
    await page.locator('.contest-countdown').getByText('No time limit').waitFor();
    await page.locator('.contest-untimed').getByText("This contest's time limit isn't known, so your attempt stays open until you press Submit.").waitFor();
    // hours pass: nothing ends, nothing leaves the page
    await pause();
    await page.clock.runFor(3 * 3600_000);
    assert.equal(endingsOf(hid).length, 0, `${what}: no end was asked`);
    assert.match(new URL(page.url()).pathname, /\/code_editor\/problem\/?$/, what);
    // the attempt still counts: the submission carries it, with the record's own id
    const before = submits().length;
    await page.getByRole('button', { name: 'Submit & Next' }).click();
    await heading(page, `Untimed ${hid} P2`).waitFor();
    const sent = submits().slice(before)[0].body;
    assert.equal(sent.question_id, ids[0], `${what}: the record's id, as a number`);
    assert.equal(sent.attachment_type, 'hackathon', what);
    assert.ok(sent.attachment_id, what);
    await context.close();
  }
  env.fake.contests.clear();
});

test('an unknown contest, one the reply answers with another record, and a failed read each show their state', async () => {
  env.fake.problems.put(problem(9601, 'Other Contest Problem'));
  const questionReads = () => env.fake.requests('GET', '/sapi/v1/code/questions/9601').length;

  const unknown = await pausedPage();
  await unknown.page.goto(unknown.url('/app/code_editor/problem?attachmentId=Z1&hackathonId=424242'));
  await unknown.page.getByText('Hackathon Not Found').waitFor();
  await unknown.page.getByText('The contest may have been removed, or the link is old.').waitFor();
  assert.equal(await unknown.page.getByText('Loading test cases...').count(), 0);
  await unknown.context.close();

  // the reply holds only another contest: its problems and time are never used
  env.fake.route('GET /api/v1/hackathon/list', () => ({
    status: 200,
    body: { data: [{ id: 960, name: 'Other', allowed_time: 1, questions: '[9601]', question_list: '["Other Contest Problem"]' }] },
  }));
  const other = await pausedPage();
  await other.page.goto(other.url('/app/code_editor/problem?attachmentId=Z2&hackathonId=961'));
  await other.page.getByText('Hackathon Not Found').waitFor();
  await other.pause();
  await other.page.clock.runFor(120_000);
  assert.equal(questionReads(), 0, "the other contest's problem is not read");
  assert.equal(endingsOf(961).length + endingsOf(960).length, 0, 'nothing is ended');
  await other.context.close();

  // a failed read offers another try, which then opens the contest
  let fail = true;
  env.fake.route('GET /api/v1/hackathon/list', () =>
    fail
      ? { status: 500, body: { message: 'busy' } }
      : { status: 200, body: { data: [{ id: 962, name: 'Retry Cup', allowed_time: 30, questions: '[9601]', question_list: '["Other Contest Problem"]' }] } },
  );
  const failed = await pausedPage();
  await failed.page.goto(failed.url('/app/code_editor/problem?attachmentId=Z3&hackathonId=962'));
  await failed.page.getByText('Could not load this contest. Check your connection and try again.').waitFor();
  assert.equal(await failed.page.getByRole('button', { name: 'Submit', exact: true }).count(), 0);
  fail = false;
  // time stands still until the countdown's first second has been seen
  await failed.pause();
  await failed.page.getByRole('button', { name: 'Try again' }).click();
  await failed.page.getByText('00H:30M:00S').waitFor();
  await failed.page.clock.resume();
  // full screen only once there is a contest to work on
  await acceptFullScreen(failed.page);
  await heading(failed.page, 'Other Contest Problem').waitFor();
  await failed.context.close();
  env.fake.restore('GET /api/v1/hackathon/list');
});

test('an untimed empty contest and an unknown contest show their state screens with no Submit and no editor controls; a timed empty one is never ended by a hidden countdown', async () => {
  env.fake.restore('GET /api/v1/hackathon/list');
  env.fake.contests.putHackathon({ id: 931, name: 'Empty Untimed', start_time: '', end_time: '', allowed_time: 0, questions: [], question_list: [] });
  env.fake.contests.putHackathon({ id: 932, name: 'Empty Timed', start_time: '', end_time: '', allowed_time: 1, questions: [], question_list: [] });
  const screens = [
    ['an untimed empty contest', '/app/code_editor/problem?attachmentId=E1&hackathonId=931', 'No problems to open', 931],
    ['a timed empty contest', '/app/code_editor/problem?attachmentId=E2&hackathonId=932', 'No problems to open', 932],
    ['an unknown contest', '/app/code_editor/problem?attachmentId=E3&hackathonId=777777', 'Hackathon Not Found', 777777],
  ];
  for (const [what, address, title, hid] of screens) {
    const { page, context, url, pause } = await pausedPage();
    await page.goto(url(address));
    await page.getByRole('heading', { name: title }).waitFor();
    await page.getByRole('link', { name: 'Back to hackathons' }).waitFor();
    await pause();
    assert.equal(await page.getByRole('button', { name: 'Submit', exact: true }).count(), 0, `${what}: no Submit`);
    assert.equal(await page.getByRole('button', { name: /Submit & (Finish|Next)/ }).count(), 0, `${what}: no editor's Submit`);
    assert.equal(await page.locator('.contest-countdown').count(), 0, `${what}: no countdown`);
    assert.equal(await page.getByRole('button', { name: /^Language: / }).count(), 0, `${what}: no language menu`);
    assert.equal(await page.getByRole('button', { name: 'Reset' }).count(), 0, `${what}: no Reset`);
    assert.equal(await page.getByText('Loading…', { exact: true }).count(), 0, `${what}: nothing loads on`);
    assert.equal(await page.getByRole('dialog', { name: 'Full Screen' }).count(), 0, `${what}: no full screen for a state screen`);
    // well past the timed one's minute: nothing ends and the screen stays
    await page.clock.runFor(5 * 60_000);
    assert.equal(endingsOf(hid).length, 0, `${what}: no end was asked`);
    assert.equal(env.fake.requests('GET', `/api/v1/hackathon/user/${hid}`).length, 0, `${what}: no request for the contest's attempt`);
    await page.getByRole('heading', { name: title }).waitFor();
    await context.close();
  }

  env.fake.contests.clear();
});

test('the practice page without a valid problemId shows its state and no editor', async () => {
  const cases = [
    ['no problemId', '/app/code_editor/problem', 'No problem selected'],
    ['an empty problemId', '/app/code_editor/problem?problemId=', 'No problem selected'],
    ['an unknown problemId', '/app/code_editor/problem?problemId=999999', 'Problem not found'],
  ];
  for (const [what, address, title] of cases) {
    const { page, context, url } = await openPage(env, { role: 3 });
    await page.goto(url(address));
    await page.getByRole('heading', { name: title }).waitFor();
    assert.equal(await page.locator('.cm-editor').count(), 0, `${what}: no editor`);
    assert.equal(await page.getByRole('button', { name: /^(Run examples|Submit)$/ }).count(), 0, `${what}: nothing to run`);
    assert.equal(await page.getByText('Loading problem...').count(), 0, what);
    await page.getByRole('link', { name: 'Back to DSA Practice' }).click();
    await page.waitForURL((u) => u.pathname.replace(/\/$/, '') === '/dsa');
    await context.close();
  }

  // a failed read offers another try, which opens the problem
  env.fake.problems.put(problem(9611, 'Second Try'));
  let fail = true;
  const { page, context, url } = await openPage(env, { role: 3 });
  await page.route(`${env.fake.origin}/sapi/v1/code/questions/9611*`, (route) => (fail ? route.fulfill({ status: 500, body: '{"message":"busy"}', contentType: 'application/json' }) : route.fallback()));
  await page.goto(url('/app/code_editor/problem?problemId=9611'));
  await page.getByText('Could not load this problem. Check your connection and try again.').waitFor();
  assert.equal(await page.locator('.cm-editor').count(), 0);
  fail = false;
  await page.getByRole('button', { name: 'Try again' }).click();
  await page.locator('.problem-header').getByText('Second Try').waitFor();
  await page.locator('.cm-editor').waitFor();
  await context.close();
});

test('an example explanation given as an object takes no page down; both faces send the same id and carry their titles', async () => {
  env.fake.problems.put(
    problem(9701, 'Odd Record', {
      public_test_case: JSON.stringify([
        { input: { a: 2 }, output: 2, explanation: { text: 'as an object' } },
        { input: { a: 3 }, output: 3, explanation: 'Three stays three' },
      ]),
      constraints: { max: 10 },
      expected_time: 'soon',
      extras: 'not json',
    }),
  );
  const { page, context, problems, url } = await pausedPage();
  await page.goto(url('/app/code_editor/problem?problemId=9701'));
  await page.getByRole('heading', { name: 'Odd Record' }).first().waitFor();
  await page.getByText('Three stays three').waitFor();
  assert.equal(await page.getByText('Oops! Something Went Wrong').count(), 0);
  assert.equal(await page.title(), 'Odd Record · Coding Problems');
  const before = submits().length;
  await page.getByRole('button', { name: 'Submit', exact: true }).click();
  await page.getByText('Wrong answer', { exact: true }).waitFor();
  assert.equal(submits().slice(before)[0].body.question_id, 9701);
  assert.deepEqual(problems.filter((p) => p.startsWith('pageerror')), []);
  await context.close();

  // the contest layout's face (staff route) reads the same record
  const staff = await pausedPage({ role: 1 });
  await staff.page.goto(staff.url('/panel/code_editor/problem?problemId=9701'));
  await heading(staff.page, 'Odd Record').waitFor();
  assert.equal(await staff.page.title(), 'Odd Record · Coding Problems');
  const sentBefore = submits().length;
  await staff.page.getByRole('button', { name: 'Run', exact: true }).click();
  await staff.page.getByRole('tab', { name: 'Result' }).waitFor();
  await staff.page.waitForFunction(() => !document.body.innerText.includes('Running…'));
  assert.equal(submits().slice(sentBefore)[0].body.question_id, 9701);
  assert.deepEqual(staff.problems.filter((p) => p.startsWith('pageerror')), []);
  await staff.context.close();
});
