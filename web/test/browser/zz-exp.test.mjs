import { test, before, after } from 'node:test';
import { startEnvironment, openPage } from './harness.mjs';
import { testEntry, testListBridge } from './online-tests/fixtures.mjs';
let env;
before(async () => { env = await startEnvironment(); env.fake.route('GET /sapi/v1/checkIfEnrolled', () => ({ status: 200, body: { data: true } })); });
after(() => env?.close());
test('exp', async () => {
  const entries = [
    testEntry({ id: 1, title: 'Upcoming: '.concat('a long title about data structures and algorithms '.repeat(3)), fromHours: 24, toHours: 48 }),
    testEntry({ id: 2, title: 'Live', fromHours: -1, toHours: 1 }),
    testEntry({ id: 3, title: 'Ended', fromHours: -48, toHours: -24, attempts: 1, declared: 1 }),
  ];
  const { page, context } = await openPage(env, { role: 3, bridge: testListBridge(() => entries) });
  await page.goto(`${env.site.url}/app/online_test/`);
  const badges = page.locator('table[aria-label="Online tests"] tbody tr td:first-child .mantine-Badge-root');
  await badges.nth(2).waitFor();
  const cut = () => badges.evaluateAll((list) => list.filter((b) => [b, ...b.querySelectorAll('*')].some((e) => e.scrollWidth > e.clientWidth + 1)).map((b) => b.textContent));
  console.log('with fix', await cut());
  await badges.evaluateAll((list) => list.forEach((b) => { b.style.minWidth = ''; b.style.flexShrink = ''; }));
  console.log('without fix', await cut());
  await page.screenshot({ path: '/tmp/b-shots/tests-nofix.png' });
  await context.close();
});
