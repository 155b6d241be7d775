// Server text in every chart label, legend, tooltip and axis category of the staff charts stays
// text: no element is made from it and the page's policy never has to step in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { installDashboard } from '../../fake-server/dashboard.mjs';
import { installStudentRoutes } from '../../fake-server/students.mjs';

let env;
before(async () => {
  env = await startEnvironment();
  installDashboard(env.fake);
  installStudentRoutes(env.fake);
});
after(() => env?.close());

const bad = (what) => `${what} <img src=x onerror="document.title='hit'">`;
const ok = (body) => ({ status: 200, body });

const markupViews = {
  dau: { count: 3 },
  funnel: [{ name: 'Signed up', users: 5 }],
  heatmap: [],
  hourly_activity: [],
  module_usage: [{ module: bad('Module A'), count: 4 }, { module: bad('Module B'), count: 2 }],
  mau: [{ date: bad('Day 1'), count: 3 }, { label: bad('Day 2'), count: 5 }],
  school_engagement: [],
  student_report: { hours: 1, quiz_attempts: 1, days_active: 1, daily: [], modules: [{ module: bad('Lessons'), count: 6 }, { module: bad('Quizzes'), count: 2 }], quizzes: [] },
};

/** Points at every chart's marks so the tooltips are drawn too. */
async function hoverCharts(page) {
  const marks = page.locator('.apexcharts-series path, .apexcharts-pie-area, .apexcharts-radialbar-area');
  for (let i = 0; i < (await marks.count()); i++) await marks.nth(i).hover({ force: true }).catch(() => {});
  const legends = page.locator('.apexcharts-legend-series');
  for (let i = 0; i < (await legends.count()); i++) await legends.nth(i).hover({ force: true }).catch(() => {});
}

async function assertNothingMade(page, problems, legendText) {
  await page.locator('.apexcharts-legend-text', { hasText: legendText }).first().waitFor();
  await hoverCharts(page);
  assert.equal(await page.locator('img[src=x]').count(), 0);
  assert.notEqual(await page.title(), 'hit');
  assert.deepEqual(problems.filter((m) => /policy violation/.test(m)), []);
}

test('the dashboard module mix, trend axis and a student report drawer read markup as text', async () => {
  env.fake.route('GET /api/v1/admin/posthog/:insight', (req, body, params) => ok({ data: markupViews[params.insight] ?? [] }));
  const { page, context, problems } = await openPage(env, { role: 1 });
  try {
    await page.goto(`${env.site.url}/panel/?school=11`);
    // the legend shows the name as written
    await assertNothingMade(page, problems, 'Module A <img src=x');
    await page.getByRole('button', { name: 'Report of Priya Pupil' }).click();
    await page.locator('.apexcharts-xaxis-label', { hasText: 'Lessons <img' }).first().waitFor();
    await hoverCharts(page);
    assert.equal(await page.locator('img[src=x]').count(), 0);
    assert.deepEqual(problems.filter((m) => /policy violation/.test(m)), []);
  } finally {
    installDashboard(env.fake);
    await context.close();
  }
});

test('a student report with markup in its course and category names draws it as text', async () => {
  env.fake.route('GET /api/v1/user/student/report/:id', () =>
    ok({ data: [
      { course_name: bad('Course A'), category_name: bad('Cat A'), completed_lessons: 3, total_lessons: 5 },
      { course_name: bad('Course B'), category_name: bad('Cat B'), completed_lessons: 1, total_lessons: 4 },
    ] }));
  const { page, context, problems } = await openPage(env, { role: 1 });
  try {
    await page.goto(`${env.site.url}/panel/students/`);
    await page.getByRole('cell', { name: 'Ravi Kumar', exact: true }).waitFor();
    await page.getByRole('button', { name: 'Report', exact: true }).first().click();
    await assertNothingMade(page, problems, 'Cat A <img src=x');
    // the axis carries the course names too
    await page.locator('.apexcharts-xaxis-label', { hasText: 'Course B <img' }).first().waitFor();
    assert.equal(await page.locator('img[src=x]').count(), 0);
  } finally {
    await context.close();
  }
});
