import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { entryTest, installEntryReport } from '../../fake-server/placementReportEntry.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const reportPath = (user) => `/placement_preparation/report?com_id=7&user_id=${user}&c_id=3`;
const toasts = (page) => page.locator('#toast-root');
// a link's path (without the export's trailing slash) and query
async function target(link) {
  const u = new URL(await link.getAttribute('href'), env.site.url);
  return { path: u.pathname.replace(/(.)\/$/, '$1'), query: Object.fromEntries(u.searchParams) };
}

// Rounds listed out of their linked order; the second round's topics name each other in a cycle.
const overview = {
  com_id: 7,
  com_name: 'Acme',
  com_module_type: 'COMPANY',
  Rounds: [
    {
      cr_id: 2, cr_name: 'Technical', cr_round_type: 'CODING', cr_prev_round_id: 1, cr_next_round_id: null,
      Topics: [
        { crt_id: 21, crt_topic_name: 'Graphs', crt_prev_topic_id: 22, crt_next_topic_id: 22, Attachments: [entryTest(210, 'Graphs 1', 20)] },
        { crt_id: 22, crt_topic_name: 'Trees', crt_prev_topic_id: 21, crt_next_topic_id: 21, Attachments: [entryTest(220, 'Trees 1')] },
      ],
    },
    {
      cr_id: 1, cr_name: 'Aptitude', cr_round_type: 'MCQ', cr_prev_round_id: null, cr_next_round_id: 2,
      SubCats: [{
        crsc_id: 5, crsc_sub_category_name: 'Quant',
        Topics: [
          { crt_id: 11, crt_topic_name: 'Percentages', crt_prev_topic_id: null, crt_next_topic_id: 12, Attachments: [entryTest(110, 'Percentages 1', 40), entryTest(111, 'Percentages 2')] },
          { crt_id: 12, crt_topic_name: 'Ratios', crt_prev_topic_id: 11, crt_next_topic_id: null, Attachments: [entryTest(120, 'Ratios 1', 90)] },
        ],
      }],
    },
  ],
};
const ranking = { average: 57.4, rank: 4 };

async function openReport(data, options, user) {
  const calls = installEntryReport(env.fake, data);
  const p = await openPage(env, options);
  await p.page.goto(p.url(reportPath(user)));
  return { ...p, calls };
}

test('403 shows "This report is private"; signed out shows "Sign in to view this report" without asking; nothing is asked twice', async () => {
  const cases = [
    [{ role: 3 }, 999, 'This report is private', 'Only the student who took these tests, and their placement staff, can see this report.', 2],
    [{}, 301, 'Sign in to view this report', 'Placement reports are only visible after you sign in.', 0],
  ];
  for (const [options, user, title, note, asked] of cases) {
    const { page, context, calls, problems } = await openReport({ overview, ranking }, options, user);
    await page.getByRole('heading', { name: title }).waitFor();
    assert.ok(await page.getByText(note).isVisible());
    assert.equal(await page.getByRole('button', { name: 'Try Again' }).count(), 0);
    assert.equal(calls.length, asked, 'each call once, not retried');
    assert.deepEqual(problems.filter((x) => !/status of 403/.test(x)), []);
    await context.close();
  }
});

test("the student's own report: ordered rounds and topics, cards, weak areas and the student's extras", async () => {
  let release;
  const hold = new Promise((resolve) => (release = resolve));
  const { page, context, calls, problems } = await openReport({ overview, ranking, hold }, { role: 3 }, 301);
  await page.getByText('Loading report data...').waitFor();
  release();
  await page.getByRole('heading', { name: 'Acme Final Placement Report' }).waitFor();
  assert.match(await page.title(), /^Acme Final Placement Report/);
  assert.deepEqual(calls.map((c) => c.query), [0, 1].map(() => ({ company_id: '7', user_id: '301', campus_id: '3' })));
  assert.ok(await page.getByText('Comprehensive analysis of your preparation across all assessment rounds').isVisible());
  assert.equal(await page.locator('.entry-counts').textContent(), '2 Rounds •  4 Topics');
  assert.deepEqual(await page.locator('.entry-card-value').allInnerTexts(), ['3 / 5', '50%', '57%', '4']);
  assert.deepEqual(await page.locator('.entry-round').evaluateAll((rs) => rs.map((r) => r.dataset.round)), ['1', '2']);
  assert.deepEqual(await page.locator('.entry-topic').evaluateAll((ts) => ts.map((t) => t.dataset.topic)), ['11', '12', '21', '22']);

  const weak = page.locator('.weak-area');
  assert.equal(await weak.count(), 2);
  assert.match(await weak.nth(0).innerText(), /Technical- Graphs[\s\S]*20%[\s\S]*1\/1 Tests/);
  assert.match(await weak.nth(1).innerText(), /Aptitude \(Quant\)- Percentages[\s\S]*40%[\s\S]*1\/2 Tests/);
  assert.deepEqual(await target(weak.nth(1).getByRole('link', { name: 'Retry' })), { path: '/app/placement_preparation/details', query: { id: '7', topic: '11' } });

  // reattempts only on taken tests, into the runner with the topic and entry
  assert.equal(await page.getByRole('link', { name: 'Reattempt This Test' }).count(), 3);
  assert.deepEqual(await target(page.locator('.entry-test', { hasText: 'Percentages 1' }).getByRole('link', { name: 'Reattempt This Test' })), {
    path: '/placement_preparation',
    query: { placementId: '1100', cta_id: '110', round_type: 'MCQ', topic_id: '11', topic_name: 'Percentages', com_id: '7', com_name: 'Acme', module: 'COMPANY' },
  });
  const crumbs = page.getByRole('navigation', { name: 'Breadcrumb' });
  assert.deepEqual(await crumbs.getByRole('link').allInnerTexts(), ['Dashboard', 'Overall Report']);
  assert.equal((await target(page.getByRole('link', { name: 'Go to Overall Report' }))).path, '/app/placement_preparation/dashboard/details');
  assert.equal((await target(page.getByRole('link', { name: 'Go to Dashboard' }))).path, '/app/placement_preparation/dashboard');

  // Share Report copies the page address; a refusing clipboard is said so, never reported as copied
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.getByRole('button', { name: 'Share Report' }).click();
  await toasts(page).getByText('Link copied to clipboard').waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), page.url());
  // the notice sits over the header's buttons
  await toasts(page).getByRole('button', { name: 'Close' }).click();
  await page.evaluate(() => {
    navigator.clipboard.writeText = () => Promise.reject(new Error('refused'));
  });
  await page.getByRole('button', { name: 'Share Report' }).click();
  await toasts(page).getByText('Could not copy the link to the clipboard.').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("staff see someone else's report without the student's extras", async () => {
  const { page, context, problems } = await openReport({ overview, ranking: {}, staff: [201] }, { role: 2 }, 301);
  await page.getByRole('heading', { name: 'Acme Final Placement Report' }).waitFor();
  assert.deepEqual(await page.locator('.entry-card-value').allInnerTexts(), ['3 / 5', '50%', '-', '-']);
  assert.equal(await page.locator('.weak-area').count(), 2);
  for (const name of ['Share Report', 'Go to Overall Report', 'Retry', 'Reattempt This Test', 'Go to Dashboard']) {
    assert.equal(await page.getByRole('link', { name }).or(page.getByRole('button', { name })).count(), 0, name);
  }
  assert.equal(await page.getByRole('navigation', { name: 'Breadcrumb' }).count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('any other failure shows "Failed to load report" with the server\'s message; "Try Again" reloads', async () => {
  const { page, context, calls } = await openReport({ overview, ranking, status: 500 }, { role: 3 }, 301);
  await page.getByRole('heading', { name: 'Failed to load report' }).waitFor();
  assert.ok(await page.getByText('Refused').isVisible());
  assert.equal(calls.length, 2);
  await Promise.all([page.waitForEvent('load'), page.getByRole('button', { name: 'Try Again' }).click()]);
  await page.getByRole('heading', { name: 'Failed to load report' }).waitFor();
  assert.equal(calls.length, 4, 'the reloaded page asks again');
  await context.close();
});
