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

const open = async (path) => {
  const p = await openPage(env, { role: 1 });
  await p.page.goto(p.url(path));
  return p;
};
const posts = (path) => env.fake.requests('POST', `/api/v1/admin/coursesv2/${path}`);

test('sections need a title; publishing asks first, then the header reads "Up to date"', async () => {
  const { page, context, problems } = await open('/panel/courses/view/?course_id=900');
  await page.getByRole('tab', { name: 'Curriculum' }).click();
  await page.getByRole('button', { name: 'Add section', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Add section' });
  await dialog.getByRole('button', { name: 'Add section' }).click();
  await dialog.getByText('A section title is required').waitFor();
  assert.equal(posts('nodes').length, 0);
  await dialog.getByLabel('Section title').fill('Unit 2: Routing');
  await dialog.getByRole('button', { name: 'Add section' }).click();
  await toasts(page).getByText('Section added').waitFor();
  await page.locator('.curriculum-section', { hasText: '2. Unit 2: Routing' }).waitFor();
  assert.deepEqual(posts('nodes').at(-1).body, { kind: 'SECTION', title: 'Unit 2: Routing', parent_id: null });

  await page.getByRole('button', { name: 'Publish changes' }).click();
  const confirm = page.getByRole('dialog', { name: 'Publish changes' });
  await confirm.getByText('Are you sure you want to publish these changes? Students will see the latest version.').waitFor();
  assert.equal(posts('sync').length, 0);
  await confirm.getByRole('button', { name: 'Publish' }).click();
  await toasts(page).getByText('Published — students now see these changes').waitFor();
  await page.getByText('Up to date', { exact: true }).waitFor();
  assert.equal(posts('sync').at(-1).query.course_id, '900');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a failed publish says the course is still pending', async () => {
  data.publishStatus = 500;
  const { page, context } = await open('/panel/courses/view/?course_id=901');
  await page.getByRole('button', { name: 'Publish Now' }).click();
  await page.getByRole('dialog', { name: 'Publish Now' }).getByRole('button', { name: 'Publish' }).click();
  await toasts(page).getByText('Publish failed; the course is still pending and retrying is safe').waitFor();
  await page.getByText('This course has unpublished changes.', { exact: false }).waitFor();
  data.publishStatus = 200;
  await context.close();
});

test('a new quiz goes on to its questions; a question is checked before it is sent', async () => {
  const { page, context } = await open('/panel/courses/view/?course_id=900');
  await page.getByRole('tab', { name: 'Curriculum' }).click();
  await page.getByRole('button', { name: 'Add quiz', exact: true }).click();
  const quiz = page.getByRole('dialog', { name: 'Add quiz' });
  await quiz.getByLabel('Quiz title').fill('Check 1');
  await quiz.getByLabel('Time limit (minutes)').fill('1.5');
  await quiz.getByRole('button', { name: 'Create & add questions' }).click();
  await quiz.getByText('Pick a section for this quiz.').waitFor();
  await quiz.getByRole('textbox', { name: 'Section', exact: true }).click();
  await page.getByRole('option', { name: 'Unit 1: Basics' }).click();
  await quiz.getByRole('button', { name: 'Create & add questions' }).click();
  await quiz.getByText('A time limit is a whole number of minutes, at least 1.').waitFor();
  await quiz.getByLabel('Time limit (minutes)').fill('10');
  await quiz.getByRole('button', { name: 'Create & add questions' }).click();
  await toasts(page).getByText('Quiz created — now add its questions').waitFor();
  assert.deepEqual(posts('nodes').at(-1).body.content, { type: 'quiz', duration_seconds: 600 });

  const editor = page.getByRole('dialog', { name: 'Questions — Check 1' });
  await editor.getByText('Students cannot attempt a quiz with no questions', { exact: false }).waitFor();
  await editor.getByRole('button', { name: 'Add question' }).click();
  await editor.getByRole('textbox', { name: 'Question', exact: true }).fill('Which layer routes packets?');
  await editor.getByLabel('Option 1', { exact: true }).fill('Network');
  await editor.getByLabel('Option 2', { exact: true }).fill(' network ');
  await editor.getByLabel('Marks').fill('0');
  await editor.getByRole('button', { name: 'Save question' }).click();
  await editor.getByText('Same as option 1').waitFor();
  await editor.getByText('Mark at least one option as correct.').waitFor();
  await editor.getByText('Marks must be a whole number of at least 1.').waitFor();
  assert.equal(posts('questions').length, 0);

  await editor.getByLabel('Option 2', { exact: true }).fill('Transport');
  await editor.getByRole('button', { name: 'Add option' }).click();
  await editor.getByRole('checkbox', { name: 'Option 1 is correct' }).check();
  await editor.getByLabel('Marks').fill('2');
  await editor.getByRole('button', { name: 'Save question' }).click();
  await toasts(page).getByText('Question saved').waitFor();
  await editor.getByText('1. Which layer routes packets?').waitFor();
  assert.deepEqual(posts('questions')[0].body, { text: 'Which layer routes packets?', options: ['Network', 'Transport'], correct: [1], marks: 2 });
  await context.close();
});

test('a lesson the server refuses to save keeps every field as typed', async () => {
  const { page, context } = await open('/panel/courses/view/?course_id=900');
  let refused = 0;
  env.fake.route('POST /api/v1/admin/coursesv2/nodes', () => (refused++, { status: 500, body: { message: 'Database is read-only' } }));
  try {
    await page.getByRole('tab', { name: 'Curriculum' }).click();
    await page.getByRole('button', { name: 'Add lesson', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Add lesson' });
    await dialog.getByLabel('Lesson title').fill('Subnetting');
    await dialog.getByRole('textbox', { name: 'Section', exact: true }).click();
    await page.getByRole('option', { name: 'Unit 1: Basics' }).click();
    await dialog.getByLabel('Video URL').fill('https://youtu.be/abc123');
    await dialog.getByLabel('Duration (seconds)').fill('90');
    await dialog.getByRole('button', { name: 'Add lesson' }).click();
    await toasts(page).getByText('Database is read-only').waitFor();
    assert.equal(refused, 1);
    assert.equal(await dialog.getByLabel('Lesson title').inputValue(), 'Subnetting');
    assert.equal(await dialog.getByLabel('Video URL').inputValue(), 'https://youtu.be/abc123');
    assert.equal(await dialog.getByLabel('Duration (seconds)').inputValue(), '90');
  } finally {
    installCourseEditorRoutes(env.fake, installUploadStandIn(env.fake, 200), data);
  }
  await context.close();
});

test('the scope tab warns when no semester is attached', async () => {
  const { page, context } = await open('/panel/courses/view/?course_id=900');
  await page.getByRole('tab', { name: 'Scope' }).click();
  await page.getByText('No semesters attached — course is invisible to students').waitFor();
  await page.getByText('⚠️ No semester attached — no student can see this course yet.').waitFor();
  await page.getByText('0 semesters attached').waitFor();
  await context.close();
});

test('the preview shows the saved lessons, a file lesson without a file and a live badge', async () => {
  const { page, context, problems } = await open('/panel/courses/preview/?course_id=902');
  await page.getByText('Live', { exact: true }).waitFor();
  await page.getByText('This file is unavailable — nothing has been uploaded for this lesson.').waitFor();
  await page.locator('.lesson-row', { hasText: 'Warm-up quiz' }).click();
  await page.getByText('1. Unit of frequency?').waitFor();
  await page.getByText('Hertz').waitFor();
  // nothing recorded: no progress, no quiz attempt
  assert.deepEqual(env.fake.log.filter((r) => r.method !== 'GET' && r.path.startsWith('/api/v1/student/')).map((r) => r.path), []);
  assert.deepEqual(problems, []);
  await context.close();
});
