import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { installLesson, subjectId } from '../../fake-server/lessons.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

test('the Virtual Labs drawer lists the visible labs by unit and opens one inside it', async () => {
  installLesson(env.fake);
  const { page, context } = await openPage(env, { role: 3, bridge: true });
  await page.goto(`${env.site.url}/app/my_courses/lesson/?sub_category_id=${subjectId}&course_id=7&node_id=11`);
  await page.getByRole('button', { name: 'Virtual Labs' }).click();
  const drawer = page.getByRole('dialog', { name: 'Virtual Labs' });
  const unit = drawer.locator('.labs-unit', { hasText: 'Notes' });
  await unit.getByText('IOT').waitFor();
  // the lab the server does not list for this learner is left out of the count
  assert.equal(await unit.locator('.mantine-Badge-root').textContent(), '1');
  await unit.getByText('IOT').click();
  await drawer.getByRole('button', { name: 'Back' }).waitFor();
  const frame = drawer.locator('iframe.lab-frame');
  await frame.waitFor();
  assert.match(await frame.getAttribute('src'), /\/virtuals\/iot\/circuitjs\.html/);
  await drawer.getByRole('button', { name: 'Fullscreen' }).click();
  await page.locator('.drawer-lab.fullscreen-iframe').waitFor();
  await drawer.getByRole('button', { name: 'Fullscreen' }).click();
  await page.locator('.drawer-lab:not(.fullscreen-iframe)').waitFor();
  await drawer.getByRole('button', { name: 'Back' }).click();
  await unit.getByText('IOT').waitFor();
  await context.close();
});
