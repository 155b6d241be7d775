import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from './harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
  const { fake } = env;
  fake.route('GET /api/v1/student_dash/classes', () => ({ status: 200, body: { data: [{ id: 1 }] } }));
  fake.route('GET /api/v1/student_dash/courses/subject-explore', () => ({ status: 200, body: { data: [{ id: 10 }, { id: 11 }] } }));
  fake.route('GET /api/v1/student_dash/courses/course', () => ({ status: 200, body: { data: { sections: [{ id: 100 }] } } }));
  fake.route('GET /api/v1/course/lesson/:id', (req, body, params) => ({ status: 200, body: { lesson: params.id } }));
});
after(() => env?.close());

test('/setup downloads the course data, says so, goes to sign-in, and a second visit goes straight on', async () => {
  const { page, problems, context, url } = await openPage(env, { bridge: true });
  await page.goto(url('/setup/'));
  await page.getByRole('heading', { name: 'Welcome to Tamsket' }).waitFor();
  await page.getByText('Download Course Data for Duzivev Access').waitFor();
  await page.getByRole('button', { name: 'Download Course Data' }).click();
  await page.getByText('Installation complete! Redirecting...').waitFor();
  await page.getByRole('heading', { name: 'Complete!' }).waitFor();
  assert.equal(await page.getByTestId('setup-count').innerText(), '4 / 4');
  await page.getByText('Installation complete! All course data cached for offline access.').waitFor();
  await page.waitForURL((u) => u.pathname === '/sign_in/', { timeout: 15_000 });
  assert.equal(env.fake.requests('GET', '/api/v1/course/lesson/100').length, 2);

  await page.goto(url('/setup/'));
  await page.waitForURL((u) => u.pathname === '/sign_in/', { timeout: 15_000 });
  assert.equal(await page.getByRole('button', { name: 'Download Course Data' }).count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('/setup offers the download again after a failure, and skipping goes to sign-in', async () => {
  env.fake.route('GET /api/v1/student_dash/classes', () => ({ status: 500, body: {} }));
  const { page, context, url } = await openPage(env, { bridge: true });
  await page.goto(url('/setup/'));
  await page.getByRole('button', { name: 'Download Course Data' }).click();
  await page.getByText('Installation failed. Please check your internet connection and try again.').waitFor();
  await page.getByRole('heading', { name: 'Welcome to Tamsket' }).waitFor();
  await page.getByRole('button', { name: 'Skip (Online Only)' }).click();
  await page.waitForURL((u) => u.pathname === '/sign_in/', { timeout: 15_000 });
  await context.close();
});
