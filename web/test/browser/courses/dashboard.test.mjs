import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { installLearnerData } from '../../fake-server/courses.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const until = async (ok, ms = 20_000) => {
  for (const end = Date.now() + ms; !ok(); ) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 50));
  }
};
const withoutSlash = (href) => href.replace(/\/(?=\?|$)/, '');

const learnerData = () => installLearnerData(env.fake);

test('the dashboard greets the learner with the streak, today\'s task, readiness and quick actions', async () => {
  learnerData();
  const { page, problems, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/`);
  await page.getByRole('heading', { name: 'Hi Lena!' }).waitFor();
  await page.getByText('Start a 1-day streak today').waitFor();

  const task = page.locator('.continue-card');
  await task.getByText('Continue Equations').waitFor();
  assert.match(await task.innerText(), /Today's task[\s\S]*~10 min[\s\S]*Algebra Basics[\s\S]*2 in topic/);
  assert.equal(withoutSlash(await task.getByRole('link').getAttribute('href')), '/app/my_courses/lesson?sub_category_id=41');
  assert.equal(await page.locator('.streak-day').count(), 7);

  const gauge = page.locator('.readiness-card');
  await gauge.getByRole('link', { name: 'Take your first mock test' }).waitFor();
  assert.match(await gauge.innerText(), /Not started/);

  const topics = page.locator('.topic-row');
  assert.deepEqual(await topics.allInnerTexts().then((t) => t.map((s) => s.split('\n')[0])), ['Numbers', 'Equations', 'Graphs']);

  const targets = await page.locator('.quick-action').evaluateAll((as) => as.map((a) => a.getAttribute('href')));
  assert.deepEqual(targets.map(withoutSlash), ['/dsa', '/app/ai_interview_results', '/app/resume', '/app/hackathon']);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a failed placement widget says so instead of "Not started", and its retry loads it', async () => {
  learnerData();
  let up = false;
  env.fake.route('GET /sapi/v1/company/dashboard/widget', () => (up ? { status: 200, body: { data: { last_taken: null } } } : { status: 500, body: { message: 'down' } }));
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/`);
  const gauge = page.locator('.readiness-card');
  await gauge.getByText("Couldn't load", { exact: true }).waitFor();
  assert.doesNotMatch(await gauge.innerText(), /Last attempt: Not started/);
  up = true;
  await gauge.getByRole('button', { name: 'Try loading the last attempt again' }).click();
  await page.waitForFunction(() => document.querySelector('.readiness-last')?.textContent === 'Not started');
  assert.equal(await gauge.getByRole('button', { name: 'Try loading the last attempt again' }).count(), 0);
  await context.close();
});

test('a staff user on /app ends on /panel', async () => {
  const { page, context } = await openPage(env, { role: 1 });
  await page.goto(`${env.site.url}/app/`);
  await page.waitForURL((u) => u.pathname === '/panel/', { timeout: 15_000 });
  await context.close();
});

test('the subject list: category 10 last, a subject without lessons closed, an unknown tab dropped, a tile opens its lessons', async () => {
  learnerData();
  const { page, problems, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/my_courses/?cat=999`);
  await page.locator('.subject-tile').first().waitFor();
  await page.waitForFunction(() => !new URL(location.href).searchParams.has('cat'));

  assert.deepEqual(await page.getByRole('tab').allInnerTexts(), ['All Courses', 'Mathematics', 'Science', 'Extras']);
  assert.deepEqual(await page.locator('.category-section').evaluateAll((s) => s.map((e) => e.getAttribute('aria-label'))), ['Mathematics', 'Science', 'Extras']);

  const geometry = page.locator('.subject-tile[data-subject="42"]');
  await geometry.getByText('Course upload in progress').waitFor();
  assert.equal(await geometry.evaluate((e) => e.tagName), 'DIV');
  assert.equal(await geometry.getAttribute('aria-disabled'), 'true');

  const algebra = page.locator('.subject-tile[data-subject="41"]');
  assert.match(await algebra.innerText(), /3\/8 lessons[\s\S]*38%[\s\S]*Continue/);
  assert.equal(await algebra.locator('img').getAttribute('src'), '/assets/images/main/faviconPro.png');
  await algebra.click();
  await page.waitForURL((u) => u.pathname === '/app/my_courses/lesson/' && u.searchParams.get('sub_category_id') === '41');
  assert.deepEqual(problems, []);
  await context.close();
});

test('opened again with the server down, the subject list shows its snapshot', async () => {
  learnerData();
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/my_courses/`);
  await page.locator('.subject-tile[data-subject="61"]').waitFor();
  // an older snapshot, so the page asks again and the failure has to leave it on screen
  await page.evaluate(() => {
    const key = 'rq:courses:subjects:301';
    const v = JSON.parse(localStorage.getItem(key));
    localStorage.setItem(key, JSON.stringify({ ...v, savedAt: Date.now() - 3_600_000 }));
  });
  env.fake.setDown(true);
  try {
    const asked = env.fake.requests('GET', '/api/v1/student/coursesv2/subjects').length;
    await page.reload();
    await page.locator('.subject-tile[data-subject="61"]').waitFor();
    await until(() => env.fake.requests('GET', '/api/v1/student/coursesv2/subjects').length > asked);
    assert.ok(env.fake.requests('GET', '/api/v1/student/coursesv2/subjects').length > asked, 'the page asked again');
    assert.equal(await page.locator('.subject-tile').count(), 5);
    assert.equal(await page.getByText("Couldn't load your courses").count(), 0);
  } finally {
    env.fake.setDown(false);
  }
  await context.close();
});

test('a 401 on the subject list lands on the sign-in page after 2.5 s', async () => {
  env.fake.route('GET /api/v1/student/coursesv2/subjects', () => ({ status: 401, body: { message: 'Unauthorized' } }));
  const { page, context } = await openPage(env, { role: 3 });
  const answered = page.waitForResponse((r) => r.url().endsWith('/student/coursesv2/subjects') && r.status() === 401).then(() => Date.now());
  await page.goto(`${env.site.url}/app/my_courses/`);
  const at = await answered;
  await page.waitForURL((u) => u.pathname === '/sign_in/', { timeout: 10_000 });
  const waited = Date.now() - at;
  assert.ok(waited >= 2_400, `left after ${waited} ms`);
  await context.close();
});
