import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer, pauseClock } from '../harness.mjs';
import { installReport, myScore, reportPaths } from '../../fake-server/placementReport.mjs';
import { resumeRecord } from '../../fake-server/resume.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const reportPath = '/app/placement_preparation/dashboard/details';
const data = {
  resumes: [resumeRecord(1, 'Main CV', {}, { section: null, score: 70 })],
  rankings: { data: [], me: { user_id: 301, rank: 2, average_percentage: 60, total_test_taken: 4, total_accuracy: 70 }, min_tests: 3, ranked_total: 5, campus_average: 52, total_tests: 20 },
  cards: [{ total_percentage: 50, scored_interviews: 2, total_interviews: 2 }],
  weakTopics: [{ topic_id: 11, topic_name: 'Arrays', company_id: '1', company_name: 'Acme', module: 'COMPANY', mastery: 60, attempts: 2 }],
  myScores: [
    myScore(1, { percentage: 40, attempted_at: new Date(Date.now() - 7_200_000).toISOString() }),
    myScore(1, { percentage: 60 }),
    myScore(2, { percentage: 80, topic_id: 12, topic_name: 'Trees' }),
  ],
  entries: [{ company_id: 1, company_name: 'Acme', module: 'COMPANY', average_percentage: 70, total_attempts: 2, total_tests: 8 }],
  tags: [{ topic_tag: 'arrays', average_percentage: 60, total_attempts: 2 }],
  types: [{ com_type_name: 'Product', module: 'COMPANY', average_percentage: 70 }],
  campus: [{ topic_id: 11, average: 50, students: 4 }],
  history: [{ attempt_id: 9, test_name: 'Test 1', topic_name: 'Arrays', company_name: 'Acme', module: 'COMPANY', percentage: 60, started_at: '2026-03-01T10:00:00Z', ended_at: '2026-03-01T10:05:00Z', end_reason: 'TIME_UP' }],
};
const section = (page, title) => page.locator('.mantine-Card-root', { has: page.locator('h3', { hasText: new RegExp(`^${title}$`) }) });
/** How often each section endpoint was asked so far. */
const callCounts = () => Object.fromEntries(Object.entries(reportPaths).map(([name, path]) => [name, env.fake.requests('GET', path).length]));
const onlyFailedLoads = (problems) => problems.filter((p) => !/Failed to load resource/.test(p));

test('one failing section shows its own error; "Try again" asks only it again and the others stay', async () => {
  const server = installReport(env.fake, data, { failing: ['tags'] });
  const { page, problems, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}${reportPath}?adt=${encodeURIComponent('Placement Tests')}`);
  const skills = section(page, 'Skill areas');
  await skills.getByText("We couldn't load this section.").waitFor();
  const byEntry = section(page, 'By company, role and exam');
  await byEntry.getByText('1 of 1 at Strong. Best: Acme (70); lowest: Acme (70).').waitFor();
  await section(page, 'Retake gains').getByText('Retakes raised 1 of your 1 retaken test by 20 points on average.').waitFor();
  await section(page, 'Test history').getByText('Time ran out').waitFor();
  assert.equal(await page.getByText("We couldn't load this section.").count(), 1, 'only the failing section shows the error');
  const before = callCounts();
  assert.equal(before.tags, 1);

  server.heal('tags');
  await skills.getByRole('button', { name: 'Try again' }).click();
  await skills.getByText('Arrays', { exact: true }).waitFor();
  assert.deepEqual(callCounts(), { ...before, tags: 2 }, 'no other section asked again');
  assert.equal(await page.getByText("We couldn't load this section.").count(), 0);
  await byEntry.getByText('1 of 1 at Strong. Best: Acme (70); lowest: Acme (70).').waitFor();
  assert.match(await page.locator('.tests-summary').innerText(), /^Your test average is 70 across 2 tests\./);
  assert.deepEqual(onlyFailedLoads(problems), []);
  await context.close();
});

test('adt=nonsense opens "Resumes"; arrow keys cycle the tabs and Home and End jump to the ends', async () => {
  installReport(env.fake, data);
  const { page, problems, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}${reportPath}?adt=nonsense`);
  const tab = (name) => page.getByRole('tab', { name });
  await page.getByRole('heading', { name: 'Placement Report' }).waitFor();
  await page.waitForFunction(() => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent === 'Resumes');
  const selected = () => page.locator('[role="tab"][aria-selected="true"]').innerText();
  // the exported HTML already shows "Resumes"; a loaded score means the page has come alive
  // readiness 0.2 × 70 + 0.4 × 60 + 0.4 × 50
  await page.locator('.report-readiness-score', { hasText: '58' }).waitFor();

  await tab('Resumes').focus();
  await page.keyboard.press('ArrowRight');
  await page.waitForURL((u) => u.searchParams.get('adt') === 'Placement Tests');
  assert.equal(await selected(), 'Preparation tests');
  await page.keyboard.press('End');
  await page.waitForURL((u) => u.searchParams.get('adt') === 'AI Interviewer');
  await page.keyboard.press('ArrowRight');
  await page.waitForURL((u) => u.searchParams.get('adt') === 'Resume Builder');
  await page.keyboard.press('ArrowLeft');
  await page.waitForURL((u) => u.searchParams.get('adt') === 'AI Interviewer');
  await page.keyboard.press('Home');
  await page.waitForURL((u) => u.searchParams.get('adt') === 'Resume Builder');
  assert.equal(await selected(), 'Resumes');

  assert.match(await page.locator('.report-part-practice').innerText(), /60[\s\S]*4 tests/);
  assert.match(await page.locator('.report-part-interview').innerText(), /2 interviews/);
  assert.equal(await page.getByRole('button', { name: 'Download Excel' }).isEnabled(), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('test history: a page past the end becomes the last, search waits 500 ms, a filter starts again from page 1', async () => {
  const history = Array.from({ length: 12 }, (_, i) => ({ ...data.history[0], attempt_id: i + 1, test_name: `Test ${i + 1}`, end_reason: 'SUBMITTED' }));
  installReport(env.fake, { ...data, history });
  const { page, problems, context } = await openPage(env, { role: 3 });
  await page.clock.install();
  const asked = () => env.fake.requests('GET', reportPaths.history).map((r) => r.query);
  const seen = asked().length;
  await page.goto(`${env.site.url}${reportPath}?adt=${encodeURIComponent('Placement Tests')}&page=9`);
  const card = section(page, 'Test history');
  await card.getByText('11–12 of 12').waitFor();
  assert.equal(new URL(page.url()).searchParams.get('page'), '3');
  assert.equal(await card.getByText('Time ran out').count(), 0);

  // time stands still from here until the test moves it
  await pauseClock(page, 5_000);
  await card.getByRole('textbox', { name: 'Search your attempts' }).fill('Arr');
  await page.clock.runFor(400);
  assert.ok(!asked().slice(seen).some((q) => q.search), 'nothing searched before 500 ms');
  await page.clock.runFor(150);
  await page.waitForFunction(() => !new URL(location.href).searchParams.has('page'));
  await card.getByText('1–5 of 12').waitFor();
  const searched = asked().slice(seen).filter((q) => q.search);
  assert.deepEqual(searched.map((q) => [q.search, q.page, q.limit]), [['Arr', '1', '5']]);
  await page.clock.resume();

  await card.getByRole('button', { name: 'next page' }).click();
  await card.getByText('6–10 of 12').waitFor();
  const lastMonth = page.waitForRequest((r) => r.url().includes(reportPaths.history) && new URL(r.url()).searchParams.get('days') === '30');
  await card.getByRole('textbox', { name: 'When' }).click();
  await page.getByRole('option', { name: 'Last 30 days' }).click();
  const q = new URL((await lastMonth).url()).searchParams;
  assert.deepEqual([q.get('search'), q.get('page')], ['Arr', '1']);
  await card.getByText('1–5 of 12').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('offline, sections come from the stored answers; one never stored shows its error', async () => {
  installReport(env.fake, data, { failing: ['tags'] });
  const { page, context } = await openPage(env, { role: 3, bridge: true });
  await page.goto(`${env.site.url}${reportPath}?adt=${encodeURIComponent('Placement Tests')}`);
  await section(page, 'Test history').getByText('Time ran out').waitFor();
  await page.waitForLoadState('networkidle');
  // the interface's own files still come through, as the shell serves them from the program
  await cutOffServer(env, context);
  await page.reload();
  await section(page, 'By company, role and exam').getByText('1 of 1 at Strong. Best: Acme (70); lowest: Acme (70).').waitFor();
  await section(page, 'Test history').getByText('Time ran out').waitFor();
  await section(page, 'Skill areas').getByText("We couldn't load this section.").waitFor();
  await page.locator('.report-readiness-score', { hasText: '58' }).waitFor();
  assert.equal(await page.getByText("We couldn't load this section.").count(), 1);
  await context.close();
});
