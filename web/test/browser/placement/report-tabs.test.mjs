import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer, until } from '../harness.mjs';
import { installReportTabs } from '../../fake-server/placementReportTabs.mjs';
import { resumeRecord } from '../../fake-server/resume.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const reportPath = '/app/placement_preparation/dashboard/details';
const daysAgo = (n) => new Date(Date.now() - n * 86_400_000).toISOString();

const interviews = {
  cards: [
    { module_type: 'HR', total_percentage: 72, scored_interviews: 2, total_interviews: 2 },
    { module_type: 'TECH', total_percentage: 50, scored_interviews: 1, total_interviews: 2 },
  ],
  timeline: [
    { created_at: daysAgo(2), percentage: 80, module_type: 'HR', type: 'adaptiblity' },
    { created_at: daysAgo(50), percentage: 64, module_type: 'HR', type: 'communication' },
    { created_at: daysAgo(200), percentage: 50, module_type: 'TECHNICAL', type: '' },
  ],
  skills: [{ skill: 'Listening', average: 70, interviews: 2 }],
  recent: [
    { id: 11, created_at: daysAgo(2), percentage: 80, ai_interview_module_type: 'HR', ai_interview_type: 'adaptiblity', overall_review: JSON.stringify({ 'Overall feedback summary': { feedback: 'Keep answers short.' } }) },
    { id: 12, created_at: daysAgo(50), percentage: 64, ai_interview_module_type: 'HR', ai_interview_type: 'communication' },
    { id: 13, created_at: daysAgo(200), percentage: 50, ai_interview_module_type: 'TECHNICAL', ai_interview_type: 'TECH' },
  ],
};

const section = (page, title) => page.locator('.mantine-Card-root').filter({ has: page.getByRole('heading', { name: title, exact: true }) });

test('the interview filters live in the address, and a failed section retries alone', async () => {
  const fail = { skills: true };
  const seen = installReportTabs(env.fake, interviews, fail);
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}${reportPath}?adt=AI+Interviewer&round=HR&range=90`);

  await page.locator('.interview-summary').waitFor();
  assert.equal(
    await page.locator('.interview-summary').innerText(),
    "Your interview score is 65 over 3 scored interviews. Best at HR (72), weakest at Technical (50). 1 unfinished interview isn't counted.",
  );
  assert.equal(await page.getByRole('textbox', { name: 'Round' }).inputValue(), 'HR');
  assert.equal(await page.getByRole('radio', { name: '3 months' }).isChecked(), true);
  // 3 months of HR: two interviews, the older Technical one is outside both filters
  const recent = section(page, 'Recent interviews');
  await recent.locator('.recent-interview').first().waitFor();
  assert.deepEqual(await recent.locator('.recent-interview').evaluateAll((els) => els.map((e) => e.dataset.id)), ['11', '12']);
  const first = recent.locator('.recent-interview').first();
  assert.match(await first.getByRole('link').getAttribute('href'), /^\/ai_interview\/result\/?\?id=11$/);
  assert.match(await first.innerText(), /HR · Adaptability[\s\S]*Keep answers short\./);
  assert.match(await section(page, 'By question type').innerText(), /Adaptability[\s\S]*Communication/);

  // only the skills failed; its retry asks for the skills alone
  const skills = section(page, 'Skills');
  await skills.getByText("We couldn't load this section.").waitFor();
  assert.equal(await page.getByText("We couldn't load this section.").count(), 1);
  const before = { timeline: seen.timeline.length, recent: seen.recent.length, cards: seen.cards.length, skills: seen.skills.length };
  fail.skills = false;
  await skills.getByRole('button', { name: 'Try again' }).click();
  await skills.getByText('Listening').waitFor();
  assert.equal(seen.skills.length, before.skills + 1);
  assert.deepEqual([seen.timeline.length, seen.recent.length, seen.cards.length], [before.timeline, before.recent, before.cards]);

  // changing the filters rewrites the address
  await page.locator('label', { hasText: /^All time$/ }).click();
  await page.waitForURL((u) => u.searchParams.get('range') === 'all');
  await page.getByRole('textbox', { name: 'Round' }).click();
  await page.getByRole('option', { name: 'Technical' }).click();
  await page.waitForURL((u) => u.searchParams.get('round') === 'TECHNICAL');
  await recent.locator('.recent-interview[data-id="13"]').waitFor();
  assert.equal(await recent.locator('.recent-interview').count(), 1);
  assert.equal(new URL(page.url()).searchParams.get('adt'), 'AI Interviewer');
  await context.close();
});

test('without a scored interview the tab says so and offers one', async () => {
  installReportTabs(env.fake, { cards: [{ module_type: 'HR', scored_interviews: 0, total_interviews: 1 }] });
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}${reportPath}?adt=AI+Interviewer`);
  await page.locator('.interview-summary').getByText("You haven't had a scored AI interview yet. Take one and your results show here.").waitFor();
  assert.match(await page.getByRole('link', { name: 'Take an AI interview' }).getAttribute('href'), /^\/ai_interview\/?$/);
  // the default period
  assert.equal(await page.getByRole('radio', { name: '12 months' }).isChecked(), true);
  await context.close();
});

test('a résumé PDF is handed to the shell; a résumé that cannot be drawn says where to go', async () => {
  const profile = { name: 'Lena Park', email: 'lena@example.org', phone: '9876543210', url: 'https://lena.example.org', location: 'Pune' };
  const resumes = [
    resumeRecord(1, 'Main CV', profile, { updated_at: daysAgo(1) }),
    resumeRecord(2, 'resume_1767225600', {}, { section: null, score: 0, updated_at: daysAgo(3) }),
  ];
  installReportTabs(env.fake, { resumes });
  const { page, bridge, context } = await openPage(env, { role: 3, bridge: true });
  await page.goto(`${env.site.url}${reportPath}?adt=Resume+Builder`);

  await page.locator('.resume-summary').waitFor();
  assert.match(await page.locator('.resume-summary').innerText(), /^Your resume score is \d+ over 1 scored resume\. Your best is "Main CV" at \d+\.$/);
  const best = page.locator('.best-resume');
  assert.match(await best.innerText(), /Sections filled: 1 of 10[\s\S]*Add: Summary, Work experience \+7/);
  const rows = page.locator('.resume-row');
  assert.deepEqual(await rows.evaluateAll((els) => els.map((e) => e.dataset.id)), ['1', '2']);
  assert.match(await rows.nth(1).innerText(), /Resume from 1 Jan 2026[\s\S]*Sections filled: 0 of 10[\s\S]*Not scored yet/);
  assert.match(await rows.nth(1).getByRole('link', { name: /Improve/ }).getAttribute('href'), /^\/new-resume-builder\/?\?id=2$/);

  await rows.first().getByRole('button', { name: 'PDF of Main CV' }).click();
  await until(() => bridge.callsOf('save_to_downloads').length > 0, 'the PDF saved');
  const [saved] = bridge.callsOf('save_to_downloads');
  assert.equal(saved.args.fileName, 'Main_CV.pdf');
  assert.equal(Buffer.from(saved.args.base64Data, 'base64').subarray(0, 5).toString(), '%PDF-');

  // drawing fails: the learner is sent to the builder
  await page.evaluate(() => {
    HTMLCanvasElement.prototype.getContext = () => null;
  });
  await rows.first().getByRole('button', { name: 'PDF of Main CV' }).click();
  await page.locator('#toast-root').getByText('Could not make the PDF. Open the resume and download it from the builder.').waitFor();
  assert.equal(bridge.callsOf('save_to_downloads').length, 1);
  await context.close();
});

test('offline the tab shows what the response cache holds, and the rest fails by section', async () => {
  installReportTabs(env.fake, interviews);
  const { page, context } = await openPage(env, { role: 3, bridge: true });
  await page.goto(`${env.site.url}${reportPath}?adt=AI+Interviewer`);
  const recent = section(page, 'Recent interviews');
  await recent.locator('.recent-interview').first().waitFor();
  await section(page, 'Skills').getByText('Listening').waitFor();
  await page.waitForLoadState('networkidle');
  // the export itself stays reachable, as it does inside the shell
  await cutOffServer(env, context);
  await page.reload();
  await recent.locator('.recent-interview').first().waitFor();
  await section(page, 'Skills').getByText('Listening').waitFor();
  assert.match(await page.locator('.interview-summary').innerText(), /^Your interview score is 65/);
  // a period never loaded before has nothing stored: its sections fail, the others stay
  await page.locator('label', { hasText: /^3 months$/ }).click();
  await section(page, 'Score over time').getByText("We couldn't load this section.").waitFor();
  await section(page, 'Skills').getByText("We couldn't load this section.").waitFor();
  assert.equal(await recent.locator('.recent-interview').count(), 2);
  assert.equal(await section(page, 'Interview kinds').locator('.report-figure').count(), 2);
  await context.close();
});

test('a résumé list that fails says so in the summary and the list, and comes back with Try again', async () => {
  const fail = { resumes: true, cards: true };
  installReportTabs(env.fake, { ...interviews, resumes: [resumeRecord(1, 'Main CV', {}, { section: null, score: 70 })] }, fail);
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}${reportPath}?adt=Resume+Builder`);
  await page.getByText("We couldn't load your resume totals.").waitFor();
  const list = section(page, 'Your resumes');
  await list.getByText("We couldn't load this section.").waitFor();
  fail.resumes = false;
  await list.getByRole('button', { name: 'Try again' }).click();
  await list.locator('.resume-row[data-id="1"]').waitFor();
  assert.match(await page.locator('.resume-summary').innerText(), /^Your resume score is 70 over 1 scored resume\./);
  assert.equal(await list.getByRole('link', { name: 'Score Main CV' }).count(), 1);

  // the interview totals fail on their own too
  await page.getByRole('tab', { name: 'AI interview' }).click();
  await page.getByText("We couldn't load your interview totals.").waitFor();
  await section(page, 'Recent interviews').locator('.recent-interview').first().waitFor();
  await context.close();
});
