import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { sapi, until } from './support.mjs';
import { installInterviews, savedReport } from '../../fake-server/interview.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

// links are written with the export's trailing slash
const href = async (link) => (await link.getAttribute('href')).replace(/\/(\?|$)/, '$1');

test('"Interviews": the empty list, the mock modes and the scoring note', async () => {
  installInterviews(env.fake, []);
  const { page, problems, context, url } = await openPage(env, { role: 3 });
  await page.goto(url('/app/ai_interview_results'));
  await page.getByRole('heading', { name: 'Interviews', exact: true }).waitFor();
  await page.getByText('No interviews yet').waitFor();
  await page.getByText('Your first mock interview takes about 15 minutes. You will get a full report the moment you finish.').waitFor();
  assert.deepEqual(
    await page.locator('.mock-mode h3').allInnerTexts(),
    ['HR round', 'Technical round', 'Hiring round'],
  );
  await page.getByText('How Velda scores you').waitFor();
  assert.equal(await href(page.getByRole('link', { name: 'Take Interview' }).first()), '/ai_interview');
  assert.deepEqual(problems, []);
  await context.close();
});

test('placement-round interviews and the learner\'s results, each opening its report', async () => {
  installInterviews(env.fake, [savedReport(), savedReport({ id: 78, percentage: 30, ai_interview_type: 'TECH', created_at: '2025-07-20T10:00:00Z' })]);
  env.fake.route(`GET ${sapi('/aiinterview/dash/company_interviews')}`, () => ({ status: 200, body: { data: [{ cta_id: 9, cta_attachment_id: 40, cta_company_topic_id: 5, cta_name: 'Acme HR interview' }] } }));
  env.fake.route(`GET ${sapi('/company/rounds/topics/attachments/context')}`, () => ({ status: 200, body: { data: { com_id: 1, com_name: 'Acme', crt_topic_name: 'Behaviour' } } }));
  const { page, problems, context, url } = await openPage(env, { role: 3 });
  await page.goto(url('/app/ai_interview_results'));
  const round = page.locator('.placement-interview');
  await round.getByText('Acme · Behaviour').waitFor();
  assert.equal(await href(round.getByRole('link', { name: 'Set up interview: Acme HR interview' })), '/ai_interview?selectedPage=2&cta_id=9&cta_attachment_id=40&topic_id=5');
  assert.equal(env.fake.requests('GET', sapi('/company/rounds/topics/attachments/context')).at(-1).query.cta_id, '9');

  const rows = page.getByRole('table', { name: 'Your interviews' }).locator('tbody tr');
  await until(async () => (await rows.count()) === 2);
  assert.match(await rows.nth(0).innerText(), /HR round[\s\S]*70%[\s\S]*Strong/);
  assert.match(await rows.nth(1).innerText(), /Technical round[\s\S]*30%[\s\S]*Needs work/);
  const asked = env.fake.requests('GET', sapi('/admin/interviewer')).at(-1).query;
  assert.deepEqual([asked.page, asked.limit], ['1', '10']);
  await rows.nth(1).getByRole('link', { name: /View report/ }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/ai_interview/result') && u.searchParams.get('id') === '78');
  await page.getByRole('heading', { name: 'Interview report' }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('the report: twice-encoded fields, "undefined" photo review, server text kept as text, and "Retake"', async () => {
  installInterviews(env.fake);
  const { page, problems, context, url } = await openPage(env, { role: 3 });
  await page.goto(url('/ai_interview/result?id=77'));
  await page.getByText('70%', { exact: true }).first().waitFor();
  await page.getByText('Strong', { exact: true }).first().waitFor();
  await page.getByText('Overall feedback summary feedback.').waitFor();
  // strongest first, the weakest three as focus areas
  const strongest = page.locator('.mantine-Card-root', { hasText: 'Your strongest areas in this interview' });
  assert.match(await strongest.innerText(), /Energy · 9\/10[\s\S]*Engagement · 8\/10/);
  const focus = page.locator('.mantine-Card-root', { hasText: 'Where a little practice moves your score most' });
  assert.match(await focus.innerText(), /Stress · 4\/10/);
  const answers = page.locator('.interview-answer');
  assert.equal(await answers.count(), 2);
  assert.match(await answers.nth(0).innerText(), /8\/10[\s\S]*I build <b>things<\/b>\.[\s\S]*Good story\./);
  assert.match(await answers.nth(1).innerText(), /No answer was captured for this question\.[\s\S]*No feedback available\./);
  await page.getByText("We couldn't review your photo this time").waitFor();
  assert.equal(await href(page.getByRole('link', { name: 'Retake' })), '/ai_interview');

  await page.getByRole('tab', { name: 'Full report' }).click();
  assert.equal(await page.locator('.interview-report-page').count(), 2);
  for (const t of ['Presentation Overview', 'Overall Overview', 'Questions Overview', 'City College', 'asha@example.com', '9000000001']) {
    await page.locator('.interview-report-page').getByText(t, { exact: true }).first().waitFor();
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('a report whose capture fails says so and saves nothing', async () => {
  installInterviews(env.fake);
  const { page, bridge, context, url } = await openPage(env, { role: 3, bridge: true });
  await page.goto(url('/ai_interview/result?id=77'));
  await page.getByText('Overall feedback summary feedback.').waitFor();
  // the canvas refuses to draw
  await page.evaluate(() => {
    HTMLCanvasElement.prototype.toDataURL = () => {
      throw new Error('canvas lost');
    };
  });
  await page.getByRole('button', { name: 'Download PDF' }).click();
  await page.getByText("Couldn't download the interview report. Please try again.").waitFor();
  assert.equal(bridge.callsOf('save_to_downloads').length, 0);
  await context.close();
});

test('a placement round offers "All Assessments" and "Next Assessment"; a missing report says so', async () => {
  installInterviews(env.fake);
  env.fake.route(`GET ${sapi('/company/rounds/topics/attachments/context')}`, () => ({ status: 200, body: { data: { com_id: 1, com_name: 'Acme' } } }));
  env.fake.route(`GET ${sapi('/company/rounds/topics/attachments/next')}`, () => ({ status: 200, body: { data: { cta_id: 10, cta_attachment_id: 41, cta_round_type: 'INTERVIEW', cta_company_topic_id: 5 } } }));
  const { page, context, url } = await openPage(env, { role: 3 });
  await page.goto(url('/ai_interview/result?id=77&cta_id=9&round_type=INTERVIEW'));
  await page.getByRole('button', { name: 'Next Assessment' }).waitFor();
  assert.equal(await page.getByRole('link', { name: 'Retake' }).count(), 0);
  await until(async () => (await href(page.getByRole('link', { name: 'All Assessments' }))) === '/app/placement_preparation/details?id=1');
  assert.equal(env.fake.requests('GET', sapi('/company/rounds/topics/attachments/next')).at(-1).query.round_type, 'INTERVIEW');
  await page.getByRole('button', { name: 'Next Assessment' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/ai_interview') && u.searchParams.get('cta_id') === '10');

  await page.goto(url('/ai_interview/result?id=999'));
  await page.getByText("We couldn't load this report").waitFor();
  await page.getByText('The link may be broken or the report is no longer available.').waitFor();
  assert.equal(await href(page.getByRole('link', { name: 'Back to interviews' })), '/app/ai_interview_results');
  await context.close();
});
