import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startEnvironment, visit } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const notEnrolled = () => env.fake.route('GET /sapi/v1/checkIfEnrolled', () => ({ status: 200, body: { data: false } }));

test('a learner who is not enrolled gets the same notice in the library and the IDE; staff go straight in', async () => {
  notEnrolled();
  try {
    for (const path of ['/app/virtual_labs/', '/virtual_labs/ide/?lang=71']) {
      const { page, context } = await openPage(env, { role: 3 });
      await page.goto(`${env.site.url}${path}`);
      await page.getByRole('heading', { name: 'Labs are for enrolled learners' }).waitFor();
      assert.equal(await page.getByRole('link', { name: 'Browse Courses' }).getAttribute('href'), '/app/my_courses/');
      assert.equal(await page.getByRole('link', { name: 'Return to Dashboard' }).getAttribute('href'), '/app/');
      assert.equal(await page.locator('.lab-card').count(), 0, `${path}: nothing of the page behind the notice`);
      await context.close();
    }
    const { page, context } = await visit(env, { role: 2 }, '/panel/virtual_labs/');
    await page.getByRole('heading', { name: 'Virtual Labs' }).waitFor();
    await page.locator('.labs-built-in .lab-card').first().waitFor();
    await context.close();
  } finally {
    env.fake.route('GET /sapi/v1/checkIfEnrolled', () => ({ status: 200, body: { data: true } }));
  }
});
