import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { installCatalogue } from '../../fake-server/placement.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const catalogueAt = (query = '') => `${env.site.url}/app/placement_preparation/${query}`;
const at = (day) => `2025-06-${String(day).padStart(2, '0')}T09:00:00Z`;

test('"My tests": one row per test with its tries, "Time ran out", and the band filter', async () => {
  installCatalogue(env.fake);
  env.fake.route('GET /sapi/v1/company/dashboard/details/history', () => ({
    status: 200,
    body: {
      total: 3,
      data: [
        { attempt_id: 1, placement_id: 9001, attachment_id: 501, test_name: 'Graphs set 1', topic_name: 'Graphs', company_name: 'Acme', percentage: 30, started_at: at(1), ended_at: at(1) },
        { attempt_id: 2, placement_id: 9001, attachment_id: 501, test_name: 'Graphs set 1', topic_name: 'Graphs', company_name: 'Acme', percentage: 70, started_at: at(3), ended_at: at(3), end_reason: 'TIME_UP' },
        { attempt_id: 3, placement_id: 9005, attachment_id: 505, test_name: 'Trees set', topic_name: 'Trees', company_name: 'Acme', percentage: null, started_at: at(4), ended_at: null },
      ],
    },
  }));
  const { page, problems, context } = await openPage(env, { role: 3 });
  await page.goto(catalogueAt('?tab=my-tests'));
  const rows = page.locator('.my-test');
  await rows.first().waitFor();
  assert.equal(await rows.count(), 2);
  const graphs = page.locator('.my-test[data-attachment="501"]');
  assert.match(await graphs.innerText(), /Finished[\s\S]*70%[\s\S]*Time ran out[\s\S]*2 tries · best 70%/);
  assert.deepEqual(await graphs.getByRole('link').allInnerTexts(), ['Review', 'Retake']);
  const trees = page.locator('.my-test[data-attachment="505"]');
  assert.match(await trees.innerText(), /In progress/);
  const resume = new URL(await trees.getByRole('link', { name: 'Resume test' }).getAttribute('href'), 'http://x');
  assert.deepEqual([resume.pathname.replace(/\/$/, ''), resume.searchParams.get('placementId'), resume.searchParams.get('attachmentPrefix')], ['/placement_preparation', '9005', '3']);

  await page.getByText('Okay (45–64%)').click();
  await page.waitForURL((u) => u.searchParams.get('mt_band') === 'okay');
  await page.getByText('No tests in this band').waitFor();
  await page.getByText('Strong (65% and up)').click();
  await page.waitForURL((u) => u.searchParams.get('mt_band') === 'strong');
  assert.equal(await rows.count(), 1);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a failed list says so and loads again on "Try again"; the news list opens', async () => {
  installCatalogue(env.fake);
  let fail = true;
  env.fake.route('GET /sapi/v1/company/types', () => ({ status: 200, body: { data: [] } }));
  const list = (req, body, params, url) =>
    fail ? { status: 500, body: { message: 'down' } } : { status: 200, body: { data: url.searchParams.get('has_tests') === 'false' ? [] : [{ com_id: 2, com_name: 'Globex', com_module_type: 'COMPANY' }] } };
  env.fake.route('GET /sapi/v1/company', list);
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(catalogueAt());
  const error = page.locator('.catalogue-error').first();
  await error.getByText("Couldn't load companies. Check your connection.").waitFor();
  fail = false;
  await error.getByRole('button', { name: 'Try again' }).click();
  await page.locator('.entry-card[data-entry="2"]').waitFor();

  await page.locator('.job-news').getByText('Campus drive announced').waitFor();
  await page.getByRole('button', { name: 'All news' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByText('2 stories, newest first').waitFor();
  assert.deepEqual(await dialog.locator('.news-story').allInnerTexts().then((t) => t.map((s) => s.split('\n')[0].trim())), ['Campus drive announced', 'Older story']);
  // a story whose link is not a web address is shown as text only
  assert.equal(await dialog.locator('.news-story').nth(1).getByRole('link').count(), 0);
  await context.close();
});
