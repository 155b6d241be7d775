import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import JSZip from 'jszip';
import { startEnvironment, openPage, until, toastsShown } from '../harness.mjs';
import { installLesson, subjectId, twoPagePdf } from '../../fake-server/lessons.mjs';

let env;
let far;
const farLog = [];
before(async () => {
  env = await startEnvironment();
  // A second loopback origin serving a PDF; it must never see the session token.
  const pdf = twoPagePdf('Far Notes');
  far = http.createServer((req, res) => {
    farLog.push({ path: req.url, headers: req.headers });
    res.writeHead(200, { 'Content-Type': 'application/pdf', 'Access-Control-Allow-Origin': req.headers.origin ?? '*', 'Access-Control-Allow-Headers': '*' });
    res.end(req.method === 'OPTIONS' ? undefined : pdf);
  });
  await new Promise((r) => far.listen(0, '127.0.0.1', r));
});
after(async () => {
  await new Promise((r) => far?.close(r));
  await env?.close();
});

const farOrigin = () => `http://127.0.0.1:${far.address().port}`;
const lessonPath = (query) => `/app/my_courses/lesson/?${new URLSearchParams({ sub_category_id: String(subjectId), ...query })}`;
const rowOf = (page, node) => page.locator(`.lesson-row[data-node="${node}"]`);

async function openLesson(query, options = {}) {
  installLesson(env.fake, { farOrigin: farOrigin(), ...options.fixtures });
  const p = await openPage(env, { role: 3, ...options });
  if (options.clock) await p.page.clock.install();
  await p.page.goto(p.url(lessonPath(query)));
  return p;
}

test('an unknown node opens the last touched lesson; the tree goes out without the token', async () => {
  const before = env.fake.log.length;
  const { page, context, problems } = await openLesson({ node_id: '999' });
  await page.getByRole('heading', { name: 'Reading' }).waitFor();
  await page.getByText('Looks like this lesson is empty. Try another one.').waitFor();
  await page.waitForURL((u) => u.searchParams.get('node_id') === '14' && u.searchParams.get('course_id') === '7');

  const trees = env.fake.log.slice(before).filter((r) => r.path === '/trees/7.json');
  assert.ok(trees.length >= 1);
  for (const r of trees) {
    assert.equal(r.headers.authorization, undefined);
    assert.equal(r.headers['x-skip-auth'], undefined);
  }

  // Numbering, lesson labels and the opened path.
  const content = page.locator('.course-content');
  await content.getByText('1. Algebra Basics').waitFor();
  await content.getByText('2. Geometry').waitFor();
  await content.locator('.course-lessons').getByText('5 lessons').waitFor();
  assert.deepEqual(await content.locator('.section-title').allTextContents(), ['1.1 Notes', '1.2 Checks']);
  assert.equal(await rowOf(page, 11).locator('.lesson-label').textContent(), '0h 2m 5s');
  assert.equal(await rowOf(page, 14).getAttribute('aria-current'), 'true');
  // the opened path shows every lesson of its section
  for (const n of [11, 12, 13, 14]) await rowOf(page, n).waitFor();
  await page.locator('.progress-count').getByText('(3/8 lessons)').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('a lesson posts its completion once per visit, a quiz never', async () => {
  const before = env.fake.requests('POST', '/api/v1/student/coursesv2/progress').length;
  const { page, context } = await openLesson({ course_id: '7', node_id: '14' });
  await page.getByRole('heading', { name: 'Reading' }).waitFor();
  const section = (name) => page.locator('.content-section > button', { hasText: name });
  for (let round = 0; round < 2; round++) {
    // opening a section keeps only its own path open
    await section('1.2 Checks').click();
    await rowOf(page, 14).waitFor({ state: 'hidden' });
    await rowOf(page, 21).click();
    await page.getByRole('button', { name: 'Start quiz' }).waitFor();
    await section('1.1 Notes').click();
    // the other section has closed: nothing moves under the pointer any more
    await rowOf(page, 21).waitFor({ state: 'hidden' });
    await rowOf(page, 14).click();
    await page.getByRole('heading', { name: 'Reading' }).waitFor();
  }
  const posts = () => env.fake.requests('POST', '/api/v1/student/coursesv2/progress').slice(before);
  await until(() => posts().length > 0, 'the completion');
  // one new completion on top of the subject's two
  await page.locator('.progress-count').getByText('(3/8 lessons)').waitFor();
  assert.deepEqual(posts().map((r) => r.body), [{ node_id: 14, state: 'COMPLETED', progress: 100 }]);
  await context.close();
});

test('the quiz clock running out submits the answers so far', async () => {
  const before = env.fake.requests('POST', '/api/v1/student/coursesv2/quiz').length;
  const { page, context } = await openLesson({ course_id: '7', node_id: '21' }, { clock: true });
  await page.getByText('1 min · 2 questions').waitFor();
  await page.getByRole('button', { name: 'Start quiz' }).click();
  await page.getByText('Question 1 of 2').waitFor();
  await page.getByText('1. Pick the primes').waitFor();
  await page.getByRole('checkbox', { name: '4' }).check();
  await page.getByRole('checkbox', { name: '1' }).check();
  await page.getByRole('button', { name: 'Submit & next' }).click();
  await page.getByText('2. Which are <b>odd</b>?').waitFor();
  await page.getByRole('button', { name: 'Check results' }).waitFor();
  await page.clock.runFor(61_000);
  await page.getByText('You got 1 correct out of 2').waitFor();
  const posts = env.fake.requests('POST', '/api/v1/student/coursesv2/quiz').slice(before);
  assert.equal(posts.length, 1);
  assert.equal(posts[0].body.node_id, 21);
  assert.deepEqual(posts[0].body.answers, [
    { question_id: 501, chosen_index: '1,3' },
    { question_id: 502, chosen_index: '' },
  ]);
  assert.ok(!Number.isNaN(Date.parse(posts[0].body.started_at)));
  const answers = await page.locator('.quiz-your-answer').allTextContents();
  assert.deepEqual(answers, ['1, 4', '(no answer)']);
  assert.deepEqual(await page.locator('.quiz-correct-answer').allTextContents(), ['2, 5', '7, 9']);
  await context.close();
});

test('the PDF pages; the token goes to the API origin only', async () => {
  farLog.length = 0;
  const before = env.fake.log.length;
  const { page, context, problems } = await openLesson({ course_id: '7', node_id: '12' }, { bridge: true });
  const viewer = page.locator('.pdf-viewer');
  await viewer.getByText('Page 1 of 2').waitFor();
  await viewer.locator('.pdf-title').getByText('Week 1 Notes').waitFor();
  const fetched = env.fake.log.slice(before).filter((r) => r.path === '/api/v1/files/notes.pdf');
  assert.equal(fetched.length, 1);
  assert.match(fetched[0].headers.authorization ?? '', /^Bearer .+/);
  assert.equal(fetched[0].headers.accept, 'application/pdf');

  await viewer.getByRole('button', { name: 'Zoom In' }).click();
  await viewer.getByText('125%').waitFor();
  await viewer.getByRole('button', { name: 'Next Page' }).click();
  await viewer.getByText('Page 2 of 2').waitFor();
  await page.keyboard.press('Home');
  await viewer.getByText('Page 1 of 2').waitFor();

  await viewer.getByRole('button', { name: 'Enter Fullscreen' }).click();
  await page.locator('.pdf-viewer.fullscreen-iframe').waitFor();
  await viewer.getByRole('button', { name: 'Exit Fullscreen' }).click();
  await page.locator('.pdf-viewer:not(.fullscreen-iframe)').waitFor();

  await rowOf(page, 13).click();
  await page.locator('.pdf-viewer .pdf-title').getByText('Far Notes').waitFor();
  await page.locator('.pdf-viewer').getByText('Page 1 of 2').waitFor();
  assert.ok(farLog.some((r) => r.path === '/far.pdf'));
  for (const r of farLog) assert.equal(r.headers.authorization, undefined);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the resources bundle saves resources.zip with numbered names, with one toast', async () => {
  const { page, context, bridge } = await openLesson({ course_id: '7', node_id: '12' }, { bridge: true });
  const button = page.getByRole('button', { name: 'Download Resources (2)' });
  await button.click();
  await page.locator('.toast').filter({ hasText: 'Saved 2 resources as resources.zip' }).getByRole('button', { name: 'Show in folder' }).waitFor();
  await until(() => button.isEnabled(), 'the button back');
  assert.deepEqual(await toastsShown(page), ['Saved 2 resources as resources.zip']);
  const zip = await JSZip.loadAsync(bridge.state.downloads.get('resources.zip'));
  const names = Object.keys(zip.files).sort();
  assert.deepEqual(names, ['Notes (2).pdf', 'Notes.pdf']);
  assert.equal(await zip.file('Notes.pdf').async('string'), 'lesson notes');
  assert.equal(await zip.file('Notes (2).pdf').async('string'), 'section notes');

  // the toast names the saved file for a second bundle beside the first
  await button.click();
  await page.locator('.toast').filter({ hasText: 'Saved 2 resources as resources (2).zip' }).getByRole('button', { name: 'Show in folder' }).waitFor();
  await until(() => button.isEnabled(), 'the button back');
  assert.deepEqual(await toastsShown(page), ['Saved 2 resources as resources.zip', 'Saved 2 resources as resources (2).zip']);
  assert.ok(bridge.state.downloads.get('resources (2).zip'), 'the second bundle was saved beside the first');
  await context.close();
});
