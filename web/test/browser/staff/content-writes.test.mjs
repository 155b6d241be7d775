// The staff content lists after their own writes, against a server that keeps what it is sent and
// the program's cache behind the bridge: what the page shows is what the server holds, at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, toastShown } from '../harness.mjs';
import { openAs } from './helpers.mjs';
import { createStaffTestData, installStaffTestRoutes, solidPng } from '../../fake-server/staffTests.mjs';
import { createCatalogueData, installCatalogueRoutes } from '../../fake-server/catalogue.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const contest = (id, name) => ({ id, name, description: `About ${name}`, start_time: '', end_time: '', allowed_time: 60, allowed_count: 1, is_active: true, questions: [1], question_list: ['Two Sum'] });

/** Each list: its page, the fixtures, the row that goes, the row that stays, and the server's record of it. */
const lists = [
  {
    thing: 'question',
    path: '/panel/online_test/add_test_ques/?test_id=71',
    install: () => installStaffTestRoutes(env.fake, createStaffTestData(env.fake.origin)),
    gone: '2. Pick the prime',
    stays: '1. What does <b> mean?',
    row: (page, text) => page.locator('.mantine-Card-root').filter({ hasText: text }),
    toast: 'Question deleted successfully',
    held: (data) => data.questions.map((q) => q.id),
    after: [501],
  },
  {
    thing: 'hackathon',
    path: '/panel/hackathon/',
    install: () => {
      env.fake.contests.clear();
      env.fake.contests.putHackathon(contest(41, 'Spring Cup'));
      env.fake.contests.putHackathon(contest(42, 'Autumn Cup'));
      return env.fake.contests;
    },
    gone: 'Spring Cup',
    stays: 'Autumn Cup',
    row: (page, text) => page.getByRole('row').filter({ hasText: text }),
    toast: 'Hackathon deleted successfully',
    held: (c) => c.hackathons.map((h) => h.id),
    after: [42],
  },
  {
    thing: 'course',
    path: '/panel/courses/',
    install: () => installCatalogueRoutes(env.fake, createCatalogueData()),
    gone: 'Vectors',
    stays: 'Calculus',
    row: (page, text) => page.getByRole('row').filter({ hasText: text }),
    toast: 'Course deleted successfully',
    held: (data) => data.courses.map((c) => c.course_id),
    after: [71, 73],
  },
  {
    thing: 'category',
    path: '/panel/categories/',
    install: () => installCatalogueRoutes(env.fake, createCatalogueData()),
    gone: 'B.Sc. Physics',
    stays: 'B.Sc. Maths',
    row: (page, text) => page.getByRole('row').filter({ hasText: text }),
    toast: 'Category deleted successfully.',
    held: (data) => data.categories.map((c) => c.id),
    after: [5],
  },
];

for (const l of lists) {
  test(`a deleted row is gone at once: ${l.thing}`, async () => {
    const data = l.install();
    const { page, context, problems } = await openAs(env, 1, l.path, { bridge: true });
    await l.row(page, l.stays).first().waitFor();
    await l.row(page, l.gone).first().waitFor();
    await l.row(page, l.gone).getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await toastShown(page, l.toast);
    assert.deepEqual(l.held(data), l.after);
    await l.row(page, l.gone).waitFor({ state: 'detached' });
    await l.row(page, l.stays).first().waitFor();
    // and it stays gone when the page is opened again
    await page.reload();
    await l.row(page, l.stays).first().waitFor();
    assert.equal(await l.row(page, l.gone).count(), 0);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test('an edited question shows its new text, and the next edit dialog is filled from it', async () => {
  const data = installStaffTestRoutes(env.fake, createStaffTestData(env.fake.origin));
  const { page, context, problems } = await openAs(env, 1, '/panel/online_test/add_test_ques/?test_id=71', { bridge: true });
  await page.getByText('2. Pick the prime').waitFor();
  await page.getByRole('button', { name: 'Edit question 2' }).click();
  let dialog = page.getByRole('dialog', { name: 'Edit Question' });
  await dialog.getByRole('textbox', { name: /^Question/ }).fill('Pick the odd prime');
  await dialog.getByRole('textbox', { name: /^Option 4/ }).fill('11');
  await dialog.getByRole('button', { name: 'Save Question' }).click();
  await toastShown(page, 'Question Edited Successfully');
  const stored = data.questions.find((q) => q.id === 502);
  assert.deepEqual([stored.question, stored.option4], ['Pick the odd prime', '11']);
  assert.notEqual(stored.updated_at, '2026-02-20T10:00:00.000Z');
  await page.getByText('2. Pick the odd prime').waitFor();
  await page.getByText('D. 11', { exact: true }).waitFor();

  await page.getByRole('button', { name: 'Edit question 2' }).click();
  dialog = page.getByRole('dialog', { name: 'Edit Question' });
  assert.equal(await dialog.getByRole('textbox', { name: /^Question/ }).inputValue(), 'Pick the odd prime');
  assert.equal(await dialog.getByRole('textbox', { name: /^Option 4/ }).inputValue(), '11');
  assert.deepEqual(problems, []);
  await context.close();
});

test('an edited category shows its new text, and the next edit dialog is filled from it', async () => {
  const data = installCatalogueRoutes(env.fake, createCatalogueData());
  env.fake.route('GET /pictures/:name', () => ({ status: 200, raw: solidPng(8, 8), type: 'image/png' }));
  for (const c of data.categories) Object.assign(c, { thumbnail: `${env.fake.origin}/pictures/c${c.id}.png`, icon: `${env.fake.origin}/pictures/i${c.id}.png` });
  const { page, context, problems } = await openAs(env, 1, '/panel/categories/', { bridge: true });
  await page.getByRole('cell', { name: 'B.Sc. Physics', exact: true }).waitFor();
  await page.getByRole('button', { name: 'Edit B.Sc. Physics' }).click();
  let dialog = page.getByRole('dialog', { name: 'Edit category' });
  await dialog.getByRole('textbox', { name: 'Category title' }).fill('B.Sc. Applied Physics');
  await dialog.getByRole('textbox', { name: 'Category name' }).fill('Applied Physics');
  await dialog.getByRole('button', { name: 'Update Category' }).click();
  await toastShown(page, 'Category updated successfully');
  const stored = data.categories.find((c) => c.id === 6);
  assert.deepEqual([stored.class_name, stored.name], ['B.Sc. Applied Physics', 'Applied Physics']);
  assert.ok(stored.updated_at);
  await page.getByRole('cell', { name: 'B.Sc. Applied Physics', exact: true }).waitFor();
  await page.getByRole('cell', { name: 'Applied Physics', exact: true }).waitFor();
  assert.equal(await page.getByRole('cell', { name: 'B.Sc. Physics', exact: true }).count(), 0);

  await page.getByRole('button', { name: 'Edit B.Sc. Applied Physics' }).click();
  dialog = page.getByRole('dialog', { name: 'Edit category' });
  assert.equal(await dialog.getByRole('textbox', { name: 'Category title' }).inputValue(), 'B.Sc. Applied Physics');
  assert.equal(await dialog.getByRole('textbox', { name: 'Category name' }).inputValue(), 'Applied Physics');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a cloned course shows at once', async () => {
  const data = installCatalogueRoutes(env.fake, createCatalogueData());
  const { page, context, problems } = await openAs(env, 1, '/panel/courses/', { bridge: true });
  await page.getByRole('row').filter({ hasText: 'Calculus' }).waitFor();
  assert.equal(await page.getByLabel('Awaiting Publish', { exact: true }).textContent(), '2');
  await page.getByRole('row').filter({ hasText: 'Vectors' }).getByRole('button', { name: 'Clone this course' }).click();
  const clone = page.getByRole('dialog', { name: 'Clone this course' });
  await clone.getByRole('textbox', { name: 'New title' }).fill('Vectors II');
  await clone.getByRole('button', { name: 'Clone', exact: true }).click();
  await toastShown(page, 'Course copied');
  assert.deepEqual(data.courses.map((c) => c.title), ['Algebra Basics', 'Vectors', 'Calculus', 'Vectors II']);
  await page.getByRole('row').filter({ hasText: 'Vectors II' }).waitFor();
  // the counts read the copy too
  await page.getByLabel('Awaiting Publish', { exact: true }).filter({ hasText: /^3$/ }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});
