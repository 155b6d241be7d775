// Saves of the staff editors over a record changed elsewhere while it was open: the other change
// stays, a change to the same field asks, and only what was changed here is sent.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment } from '../harness.mjs';
import { openAs, toasts } from './helpers.mjs';
import { installUploadStandIn } from '../../fake-server/staff.mjs';
import { installTestEditorRoutes } from '../../fake-server/testEditor.mjs';
import { installCourseEditorRoutes } from '../../fake-server/courseEditor.mjs';

let env;
let tests;
let courses;
before(async () => {
  env = await startEnvironment();
  const stand = installUploadStandIn(env.fake, 200);
  tests = installTestEditorRoutes(env.fake, stand.url);
  courses = installCourseEditorRoutes(env.fake, stand);
});
after(() => env?.close());

const conflictQuestion = (page) => page.getByRole('alertdialog', { name: 'Changed elsewhere since these edits' });

test("a save never overwrites a newer server copy: the test's title", async () => {
  const kept = structuredClone(tests.tests[72]);
  const { page, context, problems } = await openAs(env, 4, '/test/view/?ot_id=72');
  try {
    const patches = () => env.fake.requests('PATCH', '/api/v1/test/v2');
    await page.getByText('Capital of France').waitFor();
    // a colleague renames the test after it was opened here
    tests.tests[72].ot_title = 'Renamed by a colleague';
    await page.getByRole('button', { name: 'Edit title and description' }).click();
    await page.getByLabel('Test description').fill('Bring a calculator');
    await page.getByRole('button', { name: 'Save as Draft' }).click();
    await toasts(page).getByText('Test saved successfully!!').waitFor();
    const [first] = patches();
    assert.equal(first.body.ot_title, 'Renamed by a colleague');
    assert.equal(first.body.ot_desc, 'Bring a calculator');
    assert.deepEqual([tests.tests[72].ot_title, tests.tests[72].ot_desc], ['Renamed by a colleague', 'Bring a calculator']);

    // both change the description: the page asks, and keeping the newer one sends nothing
    tests.tests[72].ot_desc = 'No calculators';
    const edit = page.getByRole('button', { name: 'Edit title and description' });
    if (await edit.count()) await edit.click();
    await page.getByLabel('Test description').fill('Calculators allowed');
    await page.getByRole('button', { name: 'Save as Draft' }).click();
    const ask = conflictQuestion(page);
    await ask.getByText('This test was changed elsewhere since these edits (Description).').waitFor();
    await ask.getByRole('button', { name: 'Keep the newer version' }).click();
    await ask.waitFor({ state: 'hidden' });
    assert.equal(patches().length, 1);
    // the page now shows the colleague's text (in the open field, or on the closed heading)
    const shown = (await edit.count()) ? await edit.innerText() : await page.getByLabel('Test description').inputValue();
    assert.match(shown, /No calculators/);
    assert.deepEqual(problems, []);
  } finally {
    tests.tests[72] = kept;
    await context.close();
  }
});

test("a save never overwrites a newer server copy: the course's metadata", async () => {
  const { page, context, problems } = await openAs(env, 1, '/panel/courses/view/?course_id=900');
  await page.getByRole('tab', { name: 'Basic' }).click();
  const title = page.getByRole('textbox', { name: /^Title/ });
  await title.waitFor();
  await page.waitForFunction(() => [...document.querySelectorAll('input')].some((i) => i.value === 'Networks 101'));
  // a colleague changes the level meanwhile
  courses.courses[900].level = 'Advanced';
  await title.fill('Networks 102');
  await page.getByRole('button', { name: 'Update metadata' }).click();
  await toasts(page).getByText('Saved — publish to show these changes to students').waitFor();
  const [patch] = env.fake.requests('PATCH', '/api/v1/admin/coursesv2/');
  assert.deepEqual(patch.body, { title: 'Networks 102' });
  assert.deepEqual([courses.courses[900].title, courses.courses[900].level], ['Networks 102', 'Advanced']);

  // the same field on both sides: asked, and "Use these edits" writes this one
  courses.courses[900].title = 'Networks (colleague)';
  await title.fill('Networks 103');
  await page.getByRole('button', { name: 'Update metadata' }).click();
  const ask = conflictQuestion(page);
  await ask.getByText('This course was changed elsewhere since these edits (Title).').waitFor();
  await ask.getByRole('button', { name: 'Use these edits' }).click();
  await toasts(page).getByText('Saved — publish to show these changes to students').nth(1).waitFor();
  assert.equal(courses.courses[900].title, 'Networks 103');
  assert.equal(courses.courses[900].level, 'Advanced');
  assert.deepEqual(problems, []);
  await context.close();
});
