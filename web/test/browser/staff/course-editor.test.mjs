import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { installUploadStandIn } from '../../fake-server/staff.mjs';
import { installCourseEditorRoutes } from '../../fake-server/courseEditor.mjs';
import { toasts } from './helpers.mjs';

let env;
let upload;
before(async () => {
  env = await startEnvironment();
  upload = installUploadStandIn(env.fake, 200);
  installCourseEditorRoutes(env.fake, upload);
});
after(() => env?.close());

const open = async (role, path) => {
  const p = await openPage(env, { role });
  await p.page.goto(p.url(path));
  return p;
};
const pdf = (name) => ({ name, mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n% stand-in\n') });
const authoring = () => env.fake.log.filter((r) => r.path.startsWith('/api/v1/admin/coursesv2'));

/** Opens "Add lesson" in the curriculum and fills what every lesson needs. */
async function startLesson(page, title) {
  await page.getByRole('tab', { name: 'Curriculum' }).click();
  await page.getByRole('button', { name: 'Add lesson', exact: true }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Add lesson' });
  await dialog.getByLabel('Lesson title').fill(title);
  await dialog.getByRole('textbox', { name: 'Section', exact: true }).click();
  await page.getByRole('option', { name: 'Unit 1: Basics' }).click();
  await dialog.getByLabel('Duration (seconds)').fill('30');
  return dialog;
}

test('a file lesson: saved, then its file PUT bare to the storage address; a failed PUT keeps the lesson and says so', async () => {
  const { page, context, problems } = await open(1, '/panel/courses/view/?course_id=900');
  await page.getByText('This course has unpublished changes.', { exact: false }).waitFor();

  let dialog = await startLesson(page, 'Slides');
  await dialog.getByText('File', { exact: true }).click();
  await dialog.locator('input[type="file"]').setInputFiles(pdf('slides.pdf'));
  await dialog.getByRole('button', { name: 'Add lesson' }).click();
  await toasts(page).getByText('Lesson added successfully').waitFor();
  const [put] = env.fake.log.filter((r) => r.method === 'PUT' && r.path.startsWith('/upload/'));
  assert.equal(put.headers['content-type'], 'application/pdf');
  assert.equal(put.headers['cache-control'], 'public, max-age=31536000, immutable');
  assert.equal(put.headers.authorization, undefined);
  const [asked] = env.fake.requests('POST', '/api/v1/admin/coursesv2/content/upload-url');
  assert.deepEqual(asked.body, { filename: 'slides.pdf', ttl_minutes: 15 });
  const [stored] = env.fake.requests('POST', '/api/v1/admin/coursesv2/content/file');
  assert.deepEqual(stored.body, { key: `lessons/${asked.query.content_id}/slides.pdf` });

  upload.mode = 500;
  dialog = await startLesson(page, 'Handout');
  await dialog.getByText('File', { exact: true }).click();
  await dialog.locator('input[type="file"]').setInputFiles(pdf('handout.pdf'));
  await dialog.getByRole('button', { name: 'Add lesson' }).click();
  await toasts(page).getByText('The lesson saved but the file did not finish uploading. Reopen it and try the file again.').waitFor();
  const created = env.fake.requests('POST', '/api/v1/admin/coursesv2/nodes').map((r) => r.body.title);
  assert.deepEqual(created, ['Slides', 'Handout']);
  assert.equal(env.fake.requests('POST', '/api/v1/admin/coursesv2/content/file').length, 1);
  assert.equal(await toasts(page).getByText('Lesson added successfully').count(), 1);
  await page.locator('.curriculum-lesson', { hasText: 'Handout' }).waitFor();
  upload.mode = 200;
  // the stand-in's 500 is the one console line expected
  assert.deepEqual(problems.filter((p) => !p.includes('status of 500')), []);
  await context.close();
});

test('a YouTube lesson with a Vimeo link is refused, naming the domains, and nothing is sent', async () => {
  const { page, context } = await open(1, '/panel/courses/view/?course_id=900');
  const before = env.fake.requests('POST', '/api/v1/admin/coursesv2/nodes').length;
  const dialog = await startLesson(page, 'Routing video');
  await dialog.getByLabel('Video URL').fill('https://vimeo.com/76979871');
  await dialog.getByRole('button', { name: 'Add lesson' }).click();
  await dialog.getByText('A YouTube lesson needs a link on youtube.com or youtu.be.').waitFor();
  await dialog.getByLabel('Video URL').fill('https://youtube.com.evil.test/watch?v=1');
  await dialog.getByRole('button', { name: 'Add lesson' }).click();
  await dialog.getByText('A YouTube lesson needs a link on youtube.com or youtu.be.').waitFor();
  assert.equal(env.fake.requests('POST', '/api/v1/admin/coursesv2/nodes').length, before);
  assert.equal(await dialog.getByLabel('Lesson title').inputValue(), 'Routing video');
  await context.close();
});

test('an employee without courses rights sees the permission texts and nothing is asked of the server', async () => {
  const sent = authoring().length;
  const { page, context } = await open(6, '/panel/courses/view/?course_id=900');
  await page.getByText('You do not have permission to edit courses.').waitFor();
  await page.getByText('Contact an administrator if you need access.').waitFor();
  await page.goto(page.url().replace('/panel/courses/view/', '/panel/courses/preview/'));
  await page.getByText('You do not have permission to preview courses.').waitFor();
  assert.equal(authoring().length, sent);
  await context.close();
});

test('a preview of a course without lessons says so and records nothing', async () => {
  const { page, context, problems } = await open(1, '/panel/courses/preview/?course_id=901');
  await page.getByText('This course has no lessons to preview yet.').waitFor();
  await page.getByText('Student view, built from saved data — nothing here is recorded.').waitFor();
  await page.getByText('Unpublished', { exact: true }).waitFor();
  assert.equal(env.fake.log.filter((r) => r.path.startsWith('/api/v1/student/coursesv2/progress')).length, 0);
  assert.deepEqual(problems, []);
  await context.close();
});
