import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer, until, toastsShown } from '../harness.mjs';
import { catId, installPublicCourses, subCatId } from '../../fake-server/publicCourses.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const lessonPath = (lessonId) =>
  `/course/lesson/?${new URLSearchParams({ section_id: '2', lesson_id: String(lessonId), course_id: '70', sub_cat_id: String(subCatId), cat_id: String(catId) })}`;

/** A signed-in learner; `goOffline` cuts the platform server while the interface's own files still come. */
async function learner(options = {}) {
  installPublicCourses(env.fake);
  const p = await openPage(env, { role: 3, ...options });
  const goOffline = async () => {
    await cutOffServer(env, p.context);
  };
  return { ...p, goOffline };
}

test('signed in, "Start" resumes at the recent lesson and "Previous" walks back across sections to the document', async () => {
  const { page, context, url } = await learner();
  await page.goto(url(`/course/?cat_id=${catId}&sub_cat_id=${subCatId}`));
  await page.getByRole('button', { name: 'Start', exact: true }).click();
  assert.equal(env.fake.requests('GET', '/api/v1/course').at(-1).query.subject, String(subCatId));
  await page.waitForURL((u) => u.pathname === '/course/lesson/' && u.searchParams.get('lesson_id') === '703');
  await page.getByRole('heading', { name: 'Integers', level: 1 }).waitFor();
  await page.locator('.video-player iframe').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Next' }).isDisabled(), true);

  await page.getByRole('button', { name: 'Previous' }).click();
  await page.getByRole('heading', { name: 'Numbers quiz', level: 1 }).waitFor();
  await page.getByRole('button', { name: 'Previous' }).click();
  await page.waitForURL((u) => u.searchParams.get('lesson_id') === '701' && u.searchParams.get('section_id') === '1');
  await page.getByText('Page 1 of 2').waitFor();
  assert.deepEqual(
    env.fake.requests('POST', '/api/v1/timeline/recent').slice(-3).map((r) => r.body),
    [{ lesson_id: 703, section_id: 2 }, { lesson_id: 702, section_id: 2 }, { lesson_id: 701, section_id: 1 }],
  );
  await context.close();
});

test('offline, the older quiz opens from its cached answer; one never loaded says it was not downloaded', async () => {
  const { page, context, url, goOffline } = await learner({ bridge: true });
  await page.goto(url(lessonPath(702)));
  await page.getByRole('button', { name: 'Start quiz' }).waitFor();
  await goOffline();
  await page.reload();
  await page.getByRole('button', { name: 'Start quiz' }).click();
  await page.getByText('Two plus two?').waitFor();
  await context.close();

  const second = await learner({ bridge: true });
  env.fake.route('GET /api/v1/timeline/quiz', () => ({ status: 500, body: { message: 'Quiz store down' } }));
  await second.page.goto(second.url(lessonPath(702)));
  await second.page.getByText("Couldn't load this quiz").waitFor();
  await second.page.getByText('Quiz store down').waitFor();
  await second.goOffline();
  await second.page.reload();
  await second.page.getByText("You're offline").waitFor();
  await second.page.getByText("This quiz hasn't been downloaded, so it isn't available offline. Reconnect to load it.").waitFor();
  await second.context.close();
});

test('a certificate that is not a PDF is refused: its toast says so and nothing is saved', async () => {
  env.fake.route('GET /api/v1/certificate/list', () => ({ status: 200, body: { data: [{ id: 'page-2', student_name: 'Lena Learner', subject_name: 'Geometry' }] } }));
  const shell = await learner({ bridge: true });
  // a sign-in page sent as if it were the document (the next learner() puts the real one back)
  env.fake.route('GET /api/v1/certificate/view/:id', () => ({ status: 200, raw: Buffer.from('<!doctype html><title>Sign in</title>'), type: 'application/pdf' }));
  try {
    const { page, bridge } = shell;
    await page.goto(shell.url('/app/certificates/'));
    await page.locator('.certificate-card', { hasText: 'Geometry' }).getByRole('button', { name: 'Download' }).click();
    await page.locator('.toast').filter({ hasText: 'The certificate could not be downloaded: the server sent no PDF' }).waitFor();
    await until(() => page.locator('.certificate-card', { hasText: 'Geometry' }).getByRole('button', { name: 'Download' }).isEnabled(), 'the button back');
    assert.deepEqual(await toastsShown(page), ['The certificate could not be downloaded: the server sent no PDF']);
    assert.equal(bridge.callsOf('save_to_downloads').length, 0);
    assert.equal(bridge.state.downloads.size, 0);
  } finally {
    await shell.context.close();
  }
});

test('the certificate download in the shell lands in Downloads and the window stays; elsewhere the view opens in a new window without opener', async () => {
  env.fake.route('GET /api/v1/certificate/list', () => ({
    status: 200,
    body: {
      data: [
        { id: 'cert-1', student_name: 'Lena Learner', subject_name: 'Algebra' },
        { id: 'gone-9', student_name: 'Lena Learner', subject_name: 'Retired' },
        { id: null, student_name: 'Lena Learner', subject_name: 'Broken' },
      ],
    },
  }));
  const shell = await learner({ bridge: true });
  const { page, bridge } = shell;
  await page.goto(shell.url('/app/certificates/'));
  await page.getByText('Algebra').waitFor();
  const toasts = page.locator('.toast');
  await page.locator('.certificate-card', { hasText: 'Broken' }).getByRole('button', { name: 'Download' }).click();
  await toasts.filter({ hasText: 'An error occurred while getting the certificate' }).waitFor();
  await page.locator('.certificate-card', { hasText: 'Retired' }).getByRole('button', { name: 'Download' }).click();
  await until(async () => (await toasts.filter({ hasText: 'An error occurred while getting the certificate' }).count()) === 2);
  assert.equal(bridge.state.downloads.size, 0);

  await page.locator('.certificate-card', { hasText: 'Algebra' }).getByRole('button', { name: 'Download' }).click();
  const saved = toasts.filter({ hasText: 'Saved certificate-cert-1.pdf to Downloads.' });
  await saved.waitFor();
  assert.equal(await toasts.filter({ hasText: /Downloads|downloaded/ }).count(), 1);
  const file = bridge.state.downloads.get('certificate-cert-1.pdf');
  assert.equal(file.subarray(0, 5).toString('latin1'), '%PDF-');
  assert.equal(new URL(page.url()).pathname, '/app/certificates/');
  await saved.getByRole('button', { name: 'Show in folder' }).click();
  await until(() => bridge.state.shown.length === 1);
  assert.match(bridge.state.shown[0], /\/Downloads\/certificate-cert-1\.pdf$/);

  // a view page reached in the program leads back to the list; its whiteboard saves with one toast
  await page.goto(shell.url('/certificate/view/?id=cert-1'));
  await page.getByText('Certificate verified successfully!').waitFor();
  await page.getByRole('button', { name: 'Open Whiteboard' }).click();
  await page.getByRole('button', { name: 'Export Whiteboard' }).click();
  await toasts.filter({ hasText: 'Whiteboard exported successfully' }).getByRole('button', { name: 'Show in folder' }).waitFor();
  await page.locator('.pdf-whiteboard-tag').getByText('Saved').waitFor();
  assert.deepEqual(await toastsShown(page), ['Whiteboard exported successfully']);
  assert.equal(bridge.state.downloads.get('whiteboard.png').subarray(1, 4).toString('latin1'), 'PNG');
  await page.getByRole('button', { name: 'Back to certificates' }).click();
  await page.waitForURL((u) => u.pathname === '/app/certificates/');
  await page.getByText('Algebra').waitFor();
  await shell.context.close();

  const browser = await learner();
  await browser.page.goto(browser.url('/app/certificates/'));
  const [popup] = await Promise.all([
    browser.page.waitForEvent('popup'),
    browser.page.locator('.certificate-card', { hasText: 'Algebra' }).getByRole('button', { name: 'Download' }).click(),
  ]);
  await popup.waitForURL((u) => u.pathname === '/certificate/view/' && u.searchParams.get('id') === 'cert-1');
  assert.equal(await popup.evaluate(() => window.opener), null);
  assert.equal(new URL(browser.page.url()).pathname, '/app/certificates/');
  await browser.context.close();

  env.fake.route('GET /api/v1/certificate/list', () => ({ status: 200, body: { data: [] } }));
  const empty = await learner();
  await empty.page.goto(empty.url('/app/certificates/'));
  await empty.page.getByText('No Certificates Issued').waitFor();
  await empty.context.close();
});
