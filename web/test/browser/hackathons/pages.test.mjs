import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { openAt, problem, times } from './support.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const until = async (check, what, ms = 20_000) => {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
};

test('an empty list says so; a failed or offline list shows its failure text, not the needs-internet notice', async () => {
  const { page, context } = await openAt(env, openPage, '/app/hackathon');
  await page.getByText('No hackathons available').waitFor();
  await page.getByText('Check back soon — your institute will publish contests here.').waitFor();
  await context.close();

  env.fake.contests.failing.set('GET /hackathon/list', 500);
  const failed = await openAt(env, openPage, '/app/hackathon');
  await failed.page.getByText('Failed to fetch hackathons').waitFor();
  await failed.context.close();
  env.fake.contests.failing.clear();

  const offline = await openAt(env, openPage, '/app/hackathon');
  await offline.page.getByText('No hackathons available').waitFor();
  env.fake.setDown(true);
  await offline.page.goto(offline.url('/app/hackathon'));
  await offline.page.getByText('Failed to fetch hackathons').waitFor({ timeout: 15_000 });
  assert.equal(await offline.page.getByText('Hackathons needs internet').count(), 0);
  env.fake.setDown(false);
  await offline.context.close();
});

test('the contest page by state: the not-yet-open notice, "Contest ended" with its result, resume of a started attempt', async () => {
  const c = env.fake.contests;
  env.fake.problems.put(problem(5201, 'Prefix Sums'));
  c.putHackathon({ id: 831, name: 'Later Cup', ...times.upcoming, allowed_time: 60, questions: [5201], question_list: ['Prefix Sums'] });
  c.putHackathon({ id: 832, name: 'Past Cup', ...times.ended, allowed_time: 60, questions: [5201], question_list: ['Prefix Sums'] });
  c.putHackathon({ id: 833, name: 'Open Cup', ...times.open, allowed_time: 15, questions: [5201], question_list: ['Prefix Sums'], user_status: 'STARTED' });
  env.fake.hackathons.attempts.set('833', [{ attachment_id: 'K5', flag: 'STARTED' }]);

  const { page, context } = await openAt(env, openPage, '/app/hackathon/open_hackathon?hackathonId=831');
  await page.getByText("The contest will open at the scheduled time. Set a reminder so you don't miss it.").waitFor();
  assert.equal(await page.getByRole('button', { name: 'Start contest' }).count(), 0);

  await page.goto(page.url().replace('831', '832'));
  await page.getByText('Contest ended').waitFor();
  assert.match(await page.getByRole('link', { name: 'View result' }).getAttribute('href'), /^\/app\/hackathon\/viewResult\/?\?hackathonId=832$/);

  await page.goto(page.url().replace('832', '833'));
  await page.getByText("You've already started this attempt — finish what you started.").waitFor();
  await page.getByText('Always open · no deadline').waitFor();
  await page.getByRole('button', { name: 'Resume contest' }).click();
  await page.waitForURL((u) => u.searchParams.get('attachmentId') === 'K5' && u.searchParams.get('hackathonId') === '833', { waitUntil: 'commit' });
  await context.close();
  c.clear();
  env.fake.hackathons.clear();
});

test('a record whose problem names cannot be read shows the server\'s message and opens no contest', async () => {
  env.fake.contests.hackathons.push({ id: 841, name: 'Broken Cup', ...times.ongoing, allowed_time: 20, questions: '[5201]', question_list: '["Prefix' });
  env.fake.hackathons.startMessage = 'Attempt recorded';
  const { page, context } = await openAt(env, openPage, '/app/hackathon/open_hackathon?hackathonId=841');
  await page.getByRole('button', { name: 'Start contest' }).click();
  await page.locator('.toast').filter({ hasText: 'Attempt recorded' }).waitFor();
  assert.equal(new URL(page.url()).pathname.replace(/\/$/, ''), '/app/hackathon/open_hackathon');
  assert.equal(env.fake.requests('GET', '/api/v1/hackathon/user/841').length, 1);
  await context.close();
  env.fake.contests.clear();
  env.fake.hackathons.clear();
  env.fake.hackathons.startMessage = 'Hackathon started';
});

test('the problem list: a category sends its tags, the topics step one by one; the institute filter is for the administrator', async () => {
  env.fake.route('GET /sapi/v1/code/questions', () => ({ status: 200, body: { questions: [problem(71, 'Stack Sort', 'MEDIUM', ['Stack'])], count: 1 } }));
  env.fake.hackathons.tags = [{ tag_id: 4, tag: 'Stack' }, { tag_id: 5, tag: 'Queue' }, { tag_id: 6, tag: 'Graph' }];
  const list = () => env.fake.requests('GET', '/sapi/v1/code/questions');
  const { page, context } = await openAt(env, openPage, '/app/coding_problem');
  await page.getByRole('link', { name: 'Stack Sort' }).waitFor();
  assert.equal(await page.getByLabel('Institute').count(), 0);
  await page.locator('label', { hasText: 'Stack & Queue' }).click();
  await until(() => list().at(-1).query.tags === '4,5', 'the category\'s tags');

  await page.locator('label', { hasText: 'Step through topics' }).click();
  await page.getByText('Topic 1 of 3').waitFor();
  await page.getByRole('button', { name: 'Next topic' }).click();
  await page.getByText('Topic 2 of 3').waitFor();
  await until(() => list().at(-1).query.tags === '5', 'the second topic');
  await context.close();

  env.fake.route('GET /api/v1/school', () => ({ status: 500, body: {} }));
  const admin = await openAt(env, openPage, '/app/coding_problem', { role: 1 });
  await admin.page.locator('.toast').filter({ hasText: 'Something went wrong! Failed to fetch campus' }).waitFor();
  await admin.page.getByRole('textbox', { name: 'Institute' }).waitFor();
  await admin.context.close();
});
