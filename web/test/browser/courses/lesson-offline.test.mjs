import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer } from '../harness.mjs';
import { installLesson, subjectId } from '../../fake-server/lessons.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

/** A learner on a lesson; `goOffline` cuts the platform server, the interface's own files still come. */
async function learnerOn(node) {
  installLesson(env.fake);
  const p = await openPage(env, { role: 3, bridge: true });
  const goOffline = async () => {
    await cutOffServer(env, p.context);
  };
  await p.page.goto(`${env.site.url}/app/my_courses/lesson/?sub_category_id=${subjectId}&course_id=7&node_id=${node}`);
  return { ...p, goOffline };
}

test('a quiz submitted after the connection dropped is queued and says it could not be graded', async () => {
  const { page, context, goOffline } = await learnerOn(21);
  await page.getByRole('button', { name: 'Start quiz' }).click();
  await page.getByRole('checkbox', { name: '2' }).check();
  await page.getByRole('button', { name: 'Submit & next' }).click();
  await goOffline();
  const asked = env.fake.requests('POST', '/api/v1/student/coursesv2/quiz').length;
  await page.getByRole('button', { name: 'Check results' }).click();
  await page.getByText("You went offline mid-quiz, so this attempt couldn't be graded. Reconnect and retake it.").waitFor();
  assert.equal(env.fake.requests('POST', '/api/v1/student/coursesv2/quiz').length, asked);
  // a new attempt needs the connection back
  await page.getByRole('button', { name: 'Start quiz' }).click();
  await page.getByText('This quiz is graded on our servers, so submitting needs a connection. Reconnect to take it.').waitFor();
  await context.close();
});

test('offline the stored tree opens; the video says it needs a connection', async () => {
  const { page, context, goOffline } = await learnerOn(11);
  await page.getByRole('heading', { name: 'Integers' }).waitFor();
  await page.locator('.video-player iframe').waitFor();
  // the sign-in walk stores the other course's tree; it marks itself done once every tree is in the file
  await page.waitForFunction(() => localStorage.getItem('cache_prefetch_version') !== null, null, { timeout: 60_000 });
  await goOffline();
  await page.reload();
  await page.getByRole('heading', { name: 'Integers' }).waitFor();
  await page.getByText("You're offline").waitFor();
  await page.getByText("Videos stream online and aren't available for offline playback.").waitFor();
  await page.locator('.course-content').getByText('1. Algebra Basics').waitFor();
  // the other course's tree was stored while online and opens too
  await page.locator('.content-course[data-course="8"] > button').click();
  await page.locator('.lesson-row[data-node="81"]').click();
  await page.getByRole('heading', { name: 'Angles' }).waitFor();
  await page.getByText('Looks like this lesson is empty. Try another one.').waitFor();
  await context.close();
});

test("with the platform out of reach while the window still reports a network, the lesson's video says so and Retry brings it", async () => {
  installLesson(env.fake);
  const p = await openPage(env, { role: 3, bridge: true });
  const player = `${env.fake.origin}/proxxy/**`;
  await p.context.route(player, (r) => r.abort('connectionrefused'));
  await p.page.goto(`${env.site.url}/app/my_courses/lesson/?sub_category_id=${subjectId}&course_id=7&node_id=11`);
  await p.page.getByRole('heading', { name: 'Integers' }).waitFor();
  await p.page.getByText("The video service can't be reached. Check your connection, then retry.").waitFor();
  assert.equal(await p.page.evaluate(() => navigator.onLine), true);
  assert.equal(await p.page.locator('.video-player iframe').count(), 0);
  await p.context.unroute(player);
  await p.page.getByRole('button', { name: 'Retry' }).click();
  await p.page.locator('.video-player iframe').waitFor();
  assert.equal(await p.page.locator('.offline-notice').count(), 0);
  await p.context.close();
});
