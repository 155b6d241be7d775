import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

test('profile: the field fallbacks, then "Edit profile" sends multipart and renames the signed-in user', async () => {
  let user = { user_id: 301, first_name: 'Lena', last_name: 'Learner', email: 'learner@example.test', image: '', other_details: '{"roll_number":"R-17"}' };
  env.fake.route('GET /api/v1/student-profile', () => ({ status: 200, body: { User: user, school_name: 'Fixture School', Mappings: [] } }));
  env.fake.route('PATCH /api/v1/student-profile/update_profile', (req, body) => {
    user = { ...user, first_name: 'Lina' };
    return { status: 200, body: { message: 'ok' } };
  });
  const { page, context, problems } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/profile`);
  await page.getByRole('heading', { name: 'Lena Learner' }).waitFor();
  await page.getByText('R-17').waitFor();
  assert.equal(await page.getByText('Enrollment number: —').count(), 1);

  await page.getByRole('button', { name: 'Edit profile' }).click();
  const dialog = page.getByRole('dialog', { name: 'Edit profile' });
  await dialog.getByLabel('First name').fill('Lina');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await page.getByRole('heading', { name: 'Lina Learner' }).waitFor();
  const [sent] = env.fake.requests('PATCH', '/api/v1/student-profile/update_profile');
  assert.equal(sent.query.id, '301');
  assert.equal(sent.fields.first_name, 'Lina');
  assert.equal(sent.fields.last_name, 'Learner');
  const stored = await page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('persist:root')).userData).user_name);
  assert.equal(stored, 'Lina Learner');
  assert.deepEqual(problems, []);
  await context.close();
});

test('profile: a reply without User shows "No profile found"', async () => {
  env.fake.route('GET /api/v1/student-profile', () => ({ status: 200, body: { school_name: 'x' } }));
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/profile`);
  await page.getByText('No profile found').waitFor();
  await context.close();
});
