// The course editor keeps what is typed: the Basic tab through tab switches, a curriculum change
// and a reload; a lesson dialog asks before Escape throws its fields away.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { installUploadStandIn } from '../../fake-server/staff.mjs';
import { installCourseEditorRoutes } from '../../fake-server/courseEditor.mjs';
import { toasts } from './helpers.mjs';

let env;
let data;
before(async () => {
  env = await startEnvironment();
  data = installCourseEditorRoutes(env.fake, installUploadStandIn(env.fake, 200));
});
after(() => env?.close());

test('the Basic tab keeps typed text across tabs', async () => {
  const { page, context, problems, url } = await openPage(env, { role: 1 });
  await page.goto(url('/panel/courses/view/?course_id=900'));
  await page.getByRole('tab', { name: 'Basic' }).click();
  const title = page.getByRole('textbox', { name: /^Title/ });
  const description = page.getByRole('textbox', { name: 'Short description' });
  await page.waitForFunction(() => [...document.querySelectorAll('input')].some((i) => i.value === 'Networks 101'));
  await title.fill('Networks, typed');
  await description.fill('A description typed here');

  // away to the curriculum, which changes the course (a new section), and back
  await page.getByRole('tab', { name: 'Curriculum' }).click();
  await page.getByRole('button', { name: 'Add section', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Add section' });
  await dialog.getByLabel('Section title').fill('Unit 9: Kept');
  await dialog.getByRole('button', { name: 'Add section' }).click();
  await toasts(page).getByText('Section added').waitFor();
  await page.getByRole('tab', { name: 'Basic' }).click();
  assert.equal(await title.inputValue(), 'Networks, typed');
  assert.equal(await description.inputValue(), 'A description typed here');

  // a colleague changes the level meanwhile: it shows, the typed text stays
  data.courses[900].level = 'Advanced';
  await page.reload();
  await page.getByRole('tab', { name: 'Basic' }).click();
  await page.waitForFunction(() => [...document.querySelectorAll('input')].some((i) => i.value === 'Advanced'));
  assert.equal(await title.inputValue(), 'Networks, typed');
  assert.equal(await description.inputValue(), 'A description typed here');
  assert.equal(data.courses[900].title, 'Networks 101', 'nothing was saved');

  // saved: the draft goes with it
  await page.getByRole('button', { name: 'Update metadata' }).click();
  await toasts(page).getByText('Saved — publish to show these changes to students').waitFor();
  assert.equal(data.courses[900].title, 'Networks, typed');
  assert.equal(data.courses[900].level, 'Advanced');
  assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('tamsket-draft:course-basic'))), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a lesson dialog asks before Escape discards typed text', async () => {
  const { page, context, problems, url } = await openPage(env, { role: 1 });
  await page.goto(url('/panel/courses/view/?course_id=900'));
  await page.getByRole('tab', { name: 'Curriculum' }).click();
  await page.getByRole('button', { name: 'Add lesson', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Add lesson' });
  await dialog.getByLabel('Lesson title').fill('Subnetting');
  await page.keyboard.press('Escape');
  const ask = page.getByRole('alertdialog', { name: 'Discard changes?' });
  await ask.getByText('What you typed in this form is not saved yet.').waitFor();
  await ask.getByRole('button', { name: 'Keep editing' }).click();
  await ask.waitFor({ state: 'hidden' });
  assert.equal(await dialog.getByLabel('Lesson title').inputValue(), 'Subnetting');
  await page.keyboard.press('Escape');
  await ask.getByRole('button', { name: 'Discard' }).click();
  await dialog.waitFor({ state: 'hidden' });
  assert.deepEqual(problems, []);
  await context.close();
});
