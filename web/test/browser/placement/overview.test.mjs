import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, settled } from '../harness.mjs';
import { installOverview, learningEntry } from '../../fake-server/placementOverview.mjs';
import { resumeRecord } from '../../fake-server/resume.mjs';
import { users } from '../../fake-server/fixtures.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const overviewPath = '/app/placement_preparation/dashboard';
// résumé 0, tests 40, interviews 60: weighted gaps 13, 10 and 2
const scores = {
  resumes: [resumeRecord(1, 'Main CV', {}, { section: null, score: 0 })],
  rankings: { data: [], me: { user_id: 301, average_percentage: 40, total_test_taken: 4, total_accuracy: 55 }, min_tests: 3, ranked_total: 0 },
  cards: [{ total_percentage: 60, scored_interviews: 1, total_interviews: 1 }],
  interviews: [{ id: 1, created_at: new Date().toISOString(), percentage: 60, ai_interview_type: 'HR' }],
};

async function open(data, storage = {}) {
  installOverview(env.fake, data);
  const p = await openPage(env, { role: 3, storage });
  await p.page.goto(p.url(overviewPath));
  await p.page.locator('.for-you-step').first().waitFor();
  return p;
}
const firstStep = (page) => page.locator('.for-you-step').first();

test('the résumé step leads with gaps 13, 10 and 2, and the plan is stored for the day', async () => {
  installOverview(env.fake, scores);
  const p = await openPage(env, { role: 3 });
  const { page, problems, context } = p;
  await page.addInitScript(() => {
    const set = Storage.prototype.setItem;
    window.__planWrites = 0;
    Storage.prototype.setItem = function (k, v) {
      if (String(k).startsWith('pp_plan:')) window.__planWrites++;
      return set.call(this, k, v);
    };
  });
  await page.goto(p.url(overviewPath));
  await page.locator('.for-you-step').first().waitFor();
  await page.getByRole('heading', { name: 'Welcome, Lena!' }).waitFor();
  assert.equal(await firstStep(page).getAttribute('data-part'), 'resume');
  assert.equal(await firstStep(page).locator('.step-part').innerText(), 'Resume · up next');
  assert.match(await firstStep(page).locator('.step-title').innerText(), /^Fill in "Main CV" with your own details to get a score\.$/);
  const plan = await page.evaluate(() => Object.keys(localStorage).find((k) => k.startsWith('pp_plan:301:')));
  assert.ok(plan, 'the plan is stored');
  // written when made, not again on every render
  await settled(page);
  assert.ok((await page.evaluate(() => window.__planWrites)) <= 2);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a running test known to the server comes first, with Resume', async () => {
  const memory = { v: 1, placement_id: 77, attachmentPrefix: '900', topic_name: 'Arrays', company_name: 'Acme', topic_id: 52, com_id: 1 };
  const active = { 77: { attempt: { ppa_id: 900, remaining_seconds: 530, deadline_at: new Date(Date.now() + 530_000).toISOString() }, answers: {}, ended: null } };
  const { page, problems, context } = await open({ ...scores, active }, { 'pp_active_attempt:301': JSON.stringify(memory) });
  await page.locator('.for-you-step[data-rule="P0"]').waitFor();
  assert.equal(await firstStep(page).getAttribute('data-rule'), 'P0');
  assert.equal(await firstStep(page).locator('.step-title').innerText(), 'Finish your Arrays test. 9 min left.');
  assert.equal(await firstStep(page).locator('.step-part').innerText(), 'Preparation tests · up next');
  const line = page.locator('.running-test');
  assert.match(await line.innerText(), /Arrays · 9 min left/);
  const resume = line.getByRole('link', { name: 'Resume' });
  assert.match(await resume.getAttribute('href'), /attachmentPrefix=900/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('12 new results show 9+; following Full report marks them seen once', async () => {
  const marks = installOverview(env.fake, { ...scores, newCount: 12 });
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}${overviewPath}`);
  const report = page.getByRole('link', { name: /Full report/ });
  await report.locator('.new-results', { hasText: '9+' }).waitFor();
  await report.click();
  await page.waitForURL((u) => u.pathname.startsWith(`${overviewPath}/details`));
  assert.equal(marks.length, 1);
  await context.close();
});

test('continue learning shows 6 of 14 cards, then 12 after scrolling', async () => {
  const inProgress = Array.from({ length: 14 }, (_, i) => learningEntry(100 + i, `Company ${i + 1}`, { topic_name: 'Arrays', round_name: 'Aptitude' }));
  const { page, problems, context } = await open({ ...scores, inProgress });
  const cards = page.locator('.learning-card');
  await cards.first().waitFor();
  assert.equal(await cards.count(), 6);
  await page.getByText('Showing 6 of 14').waitFor();
  await page.locator('.labs-more').scrollIntoViewIfNeeded();
  await page.getByText('Showing 12 of 14').waitFor();
  assert.equal(await cards.count(), 12);
  assert.match(await cards.first().innerText(), /Last: Arrays · Aptitude/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the tip of the day is the same after a reload on the same day', async () => {
  const { page, problems, context } = await open(scores);
  const tipButton = page.getByRole('button', { name: /^Tip of the day/ });
  assert.equal(await tipButton.innerText(), 'Tip of the day, new');
  await tipButton.click();
  const first = await page.locator('.tip-text').innerText();
  assert.ok(first.length > 10);
  await page.reload();
  await page.getByRole('button', { name: 'Tip of the day' }).click();
  assert.equal(await page.locator('.tip-text').innerText(), first);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('pp_tips:301')).today);
  assert.equal(stored.text, first);
  assert.equal(stored.v, 7);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a failed target save keeps the old target; a demo account offers no target change', async () => {
  const acme = { com_id: 1, com_name: 'Acme', com_module_type: 'COMPANY' };
  installOverview(env.fake, { ...scores, targets: { company: acme, role: null, subject: null } });
  env.fake.route('GET /sapi/v1/company', () => ({ status: 200, body: { data: [acme, { com_id: 5, com_name: 'Beta', com_module_type: 'COMPANY' }] } }));
  env.fake.route('PUT /sapi/v1/company/target', () => ({ status: 500, body: { message: 'down' } }));
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}${overviewPath}`);
  await page.getByRole('button', { name: 'Choose your targets' }).click();
  await page.getByRole('textbox', { name: 'Target company' }).click();
  await page.getByRole('option', { name: 'Beta' }).click();
  await page.getByText("Couldn't save your target company. Please try again.").waitFor();
  await page.getByRole('dialog').getByRole('button', { name: 'Done', exact: true }).click();
  assert.equal(await page.locator('.overview-targets').getByText('Acme', { exact: true }).count(), 1);
  await context.close();

  const puts = env.fake.requests('PUT', '/sapi/v1/company/target').length;
  const demo = { ...users.find((u) => u.user_id === 301), is_demo: 1 };
  delete demo.password;
  const persisted = JSON.stringify({ userData: JSON.stringify(demo), _persist: JSON.stringify({ version: -1, rehydrated: true }) });
  const d = await openPage(env, { role: 3, storage: { 'persist:root': persisted } });
  await d.page.goto(`${env.site.url}${overviewPath}`);
  await d.page.locator('.overview-targets').getByText('Acme', { exact: true }).waitFor();
  assert.equal(await d.page.getByRole('button', { name: 'Choose your targets' }).count(), 0);
  assert.equal(env.fake.requests('PUT', '/sapi/v1/company/target').length, puts);
  await d.context.close();
});

test('a failed readiness part shows Couldn\'t load, and no plan is made from the rest', async () => {
  installOverview(env.fake, scores);
  let fail = true;
  env.fake.route('GET /sapi/v1/aiinterview/dash/cards', () => (fail ? { status: 500, body: { message: 'down' } } : { status: 200, body: { data: scores.cards } }));
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}${overviewPath}`);
  const gauge = page.locator('.readiness-card');
  await gauge.getByText("Couldn't load").waitFor({ timeout: 15_000 });
  assert.equal(await page.locator('.for-you-step').count(), 0);
  assert.equal(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('pp_plan:')).length), 0);
  fail = false;
  await gauge.getByRole('button', { name: 'Try again' }).click();
  await page.locator('.for-you-step').first().waitFor();
  assert.equal(await firstStep(page).getAttribute('data-part'), 'resume');
  await context.close();
});
