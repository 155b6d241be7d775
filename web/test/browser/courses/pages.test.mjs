import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { installLearnerData, subjectGroups } from '../../fake-server/courses.mjs';
import { userByRole } from '../../fake-server/fixtures.mjs';
import { mintToken } from '../../fake-server/server.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const withoutSlash = (href) => href.replace(/\/(?=\?|$)/, '');

const learnerData = () => installLearnerData(env.fake);
const enrolledIn = (ids) =>
  env.fake.route('GET /api/v1/student/coursesv2/subjects', () => {
    const body = subjectGroups();
    for (const g of body.data) for (const s of g.sub_categories) s.purchased = ids.includes(s.sub_category_id);
    return { status: 200, body };
  });

test('with the server down and no snapshot the subject list shows its failure, not a spinner', async () => {
  const { page, context } = await openPage(env, { role: 3 });
  env.fake.setDown(true);
  try {
    await page.goto(`${env.site.url}/app/my_courses/`);
    await page.getByText("Couldn't load your courses").waitFor();
    await page.getByRole('button', { name: 'Try again' }).waitFor();
  } finally {
    env.fake.setDown(false);
  }
  await context.close();
});

test('the dashboard opens again with the server down, from what it kept', async () => {
  learnerData();
  env.fake.route('GET /api/v1/student-profile/counts', () => ({ status: 200, body: { data: { curr_streak: 4, max_streak: 9 } } }));
  const { page, context } = await openPage(env, { role: 3, bridge: true });
  await page.goto(`${env.site.url}/app/`);
  await page.getByText('Continue Equations').waitFor();
  await page.getByText('4 day streak').waitFor();
  env.fake.setDown(true);
  try {
    await page.reload();
    await page.getByRole('heading', { name: 'Hi Lena!' }).waitFor();
    await page.getByText('Continue Equations').waitFor();
    await page.getByText('4 day streak').waitFor();
    await page.getByText('Best: 9 days').waitFor();
  } finally {
    env.fake.setDown(false);
  }
  await context.close();
});

test('readiness with only a résumé score shows its part and the mock test button', async () => {
  env.fake.route('GET /sapi/v1/admin/resume', () => ({ status: 200, body: { data: [{ id: 1, score: 80 }, { id: 2, score: 0 }] } }));
  env.fake.route('GET /sapi/v1/company/dashboard/widget', () => ({ status: 200, body: { data: { last_taken: new Date(Date.now() - 3 * 86_400_000).toISOString() } } }));
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/`);
  const gauge = page.locator('.readiness-card');
  await gauge.getByText('16 / 100').waitFor();
  await gauge.getByText('1 of 3 started').waitFor();
  await gauge.getByText('3 days ago').waitFor();
  assert.equal(withoutSlash(await gauge.getByRole('link', { name: 'Start mock test' }).getAttribute('href')), '/app/placement_preparation');
  assert.equal(withoutSlash(await gauge.getByRole('link', { name: 'Details' }).getAttribute('href')), '/app/placement_preparation/dashboard');

  env.fake.route('GET /sapi/v1/aiinterview/dash/cards', () => ({ status: 500, body: { message: 'boom' } }));
  const again = await openPage(env, { role: 3 });
  await again.page.goto(`${env.site.url}/app/`);
  await again.page.getByText("Couldn't load your readiness.").waitFor();
  env.fake.route('GET /sapi/v1/aiinterview/dash/cards', () => ({ status: 200, body: { data: [] } }));
  await again.page.locator('.readiness-card').getByRole('button', { name: 'Try again' }).click();
  await again.page.locator('.readiness-card').getByText('1 of 3 started').waitFor();
  await again.context.close();
  env.fake.route('GET /sapi/v1/admin/resume', () => ({ status: 200, body: { data: [] } }));
  await context.close();
});

test('without a record the dashboard invites the learner to pick a course', async () => {
  env.fake.route('GET /api/v1/student/coursesv2/dashboard', () => ({ status: 204 }));
  const { page, context, problems } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/`);
  await page.getByText('Pick a course to start learning').waitFor();
  await page.getByText('No topics yet').waitFor();
  assert.equal(withoutSlash(await page.getByRole('link', { name: 'Explore courses' }).getAttribute('href')), '/app/my_courses');
  assert.deepEqual(problems, []);
  await context.close();
});

test('without a token the dashboard says so and reports the gate to the shell', async () => {
  const { page, context, bridge } = await openPage(env, { bridge: true });
  await page.goto(`${env.site.url}/app/`);
  await page.waitForURL((u) => u.pathname === '/sign_in/');
  const reports = bridge.callsOf('boot_report').map((c) => JSON.stringify(c.args));
  assert.ok(reports.some((r) => r.includes('dashboard-gate:FAILED')), reports.join('\n'));
  await context.close();
});

test('an independent learner sees enrolled subjects, then the others to explore', async () => {
  learnerData();
  const { password, issued_certificates, ...claims } = userByRole(3);
  const independent = { ...claims, school_id: 0, is_univ: 0 };
  const storage = { 'persist:root': JSON.stringify({ userData: JSON.stringify(independent), _persist: JSON.stringify({ version: -1, rehydrated: true }) }) };
  const token = mintToken(independent);
  enrolledIn([41]);
  let p = await openPage(env, { token, storage });
  await p.page.goto(`${env.site.url}/app/my_courses/`);
  const explore = p.page.locator('.explore-section');
  await explore.getByRole('heading', { name: 'Explore Courses' }).waitFor();
  assert.deepEqual(await p.page.locator('.category-section .subject-tile').evaluateAll((t) => t.map((e) => e.dataset.subject)), ['41']);
  assert.equal(await explore.locator('.subject-tile').count(), 4);
  const href = await explore.locator('.subject-tile[data-subject="42"]').getAttribute('href');
  assert.equal(withoutSlash(href), '/app/course?sub_cat_id=42&cat_id=5&class_name=Mathematics&subject_name=Geometry');
  await p.context.close();

  enrolledIn([]);
  p = await openPage(env, { token, storage });
  await p.page.goto(`${env.site.url}/app/my_courses/`);
  await p.page.getByText("You don't have any courses yet.").waitFor();
  await p.page.getByRole('button', { name: 'explore cohorts' }).click();
  await p.page.locator('#toast-root').getByText('Coming Soon').waitFor();
  await p.context.close();
});

test('a learner without groups is told to ask the institute', async () => {
  env.fake.route('GET /api/v1/student/coursesv2/subjects', () => ({ status: 200, body: { data: [] } }));
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/my_courses/`);
  await page.getByText('You have not been assigned any courses yet.').waitFor();
  await page.getByText('Please contact your institute administration for assistance.').waitFor();
  await context.close();
});

test('the journey page shows its three steps', async () => {
  const { page, context, problems } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/journey/`);
  await page.getByRole('heading', { name: 'Placement Preparation Journey' }).waitFor();
  const links = await page.locator('.journey-steps a').evaluateAll((as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
  assert.deepEqual(links.map(([t, h]) => [t, withoutSlash(h)]), [
    ['Build Resume', '/app/resume'],
    ['Take Test', '/app/placement_preparation'],
    ['Give Interview', '/app/ai_interview_results'],
  ]);
  assert.equal(withoutSlash(await page.getByRole('link', { name: 'Placement dashboard' }).getAttribute('href')), '/app/placement_preparation/dashboard');
  assert.deepEqual(problems, []);
  await context.close();
});
