// The instruction page when it cannot show a test: no sign-in, no stored list, a test not in it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { cacheFile, testEntry } from './fixtures.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

test('without a sign-in the sign-in page opens for this address', async () => {
  const { page, url, context } = await openPage(env, { bridge: true });
  await page.goto(url('/test/instruction/?id=5'));
  await page.waitForURL(/\/sign_in\//);
  assert.equal(new URL(page.url()).searchParams.get('redirect'), '/test/instruction/?id=5');
  await context.close();
});

test('the instruction page without a stored list, and for a test not in it', async () => {
  const opened = await openPage(env, { role: 3, bridge: true });
  const { page, bridge, url } = opened;
  await page.goto(url('/test/instruction/?id=5'));
  await page.getByText('No test data available. Please ensure you have synced the tests while online.').waitFor();
  assert.ok(await page.getByText('Error Loading Test').isVisible());
  bridge.state.cacheFiles.set('301-tests-list-v2', cacheFile([testEntry({ id: 6 })]));
  await page.goto(url('/test/instruction/?id=5'));
  await page.getByRole('heading', { name: 'Test Not Available' }).waitFor();
  await page.locator('#toast-root').getByText('This test is not available for you. It might be expired or not assigned to your account.').waitFor();
  assert.equal(await page.getByRole('link', { name: 'Back to Tests' }).getAttribute('href'), '/app/online_test/');
  await opened.context.close();
});
