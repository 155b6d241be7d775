import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer } from '../harness.mjs';
import { installFakeCheckout } from '../checkout.mjs';
import { catId, installPublicCourses, subCatId } from '../../fake-server/publicCourses.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const lessonPath = (sectionId, lessonId) =>
  `/course/lesson/?${new URLSearchParams({ section_id: String(sectionId), lesson_id: String(lessonId), course_id: '70', sub_cat_id: String(subCatId), cat_id: String(catId) })}`;

test('signed out, the course page asks for the open part without a token and keeps the second course closed', async () => {
  installPublicCourses(env.fake);
  const before = env.fake.log.length;
  const { page, context, url } = await openPage(env);
  await page.goto(url(`/course/?cat_id=${catId}&sub_cat_id=${subCatId}`));
  await page.getByRole('heading', { name: 'Algebra Basics' }).first().waitFor();
  const asked = env.fake.log.slice(before).filter((r) => r.path === '/api/v1/course/limit');
  assert.equal(asked.length >= 1, true);
  assert.deepEqual(asked[0].query, { class: String(catId), subject: String(subCatId) });
  assert.equal(asked[0].headers.authorization, undefined);
  assert.equal(env.fake.log.slice(before).some((r) => r.path === '/api/v1/course'), false);
  await page.getByText('1 Lesson · 0h 5m').waitFor();
  await page.getByText('2 Lessons · 1h 2m').waitFor();

  await page.getByRole('button', { name: /Shapes/ }).click();
  await page.locator('.public-lesson-row[data-lesson="801"]').click();
  await page.getByText('Login to continue with this lesson').waitFor();
  assert.equal(new URL(page.url()).pathname, '/course/');
  // the first course opens
  await page.locator('.public-lesson-row[data-lesson="701"]').click();
  await page.waitForURL((u) => u.pathname === '/course/lesson/' && u.searchParams.get('lesson_id') === '701');
  await context.close();
});

test('signed out, a quiz lesson shows the sign-in panel; an unknown user is told so, and walking on is refused', async () => {
  installPublicCourses(env.fake);
  const { page, context, url } = await openPage(env);
  await page.goto(url(lessonPath(2, 702)));
  await page.getByText('To give quiz you need to be logged in').waitFor();
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByText('Log in to continue with this lesson').waitFor();
  assert.equal(new URL(page.url()).searchParams.get('lesson_id'), '702');

  await page.getByPlaceholder('Username').fill('nobody@example.test');
  await page.getByPlaceholder('Password').fill('whatever');
  await page.getByRole('button', { name: 'Sign in' }).click();
  await page.getByText('User with this Email does not exist.').waitFor();
  assert.equal(env.fake.requests('GET', '/api/v1/timeline/quiz').length, 0);
  await context.close();
});

test('signed in and offline, the finished quiz is kept as one pending result', async () => {
  installPublicCourses(env.fake);
  const p = await openPage(env, { role: 3, bridge: true });
  const { page, context, bridge } = p;
  const posted = () => env.fake.requests('POST', '/api/v1/timeline/recent').filter((r) => r.body?.lesson_id === 702);
  await page.goto(p.url(lessonPath(2, 702)));
  await page.getByRole('heading', { name: 'Numbers quiz', level: 1 }).waitFor();
  await page.getByRole('button', { name: 'Start quiz' }).click();
  await page.getByText('Question 1 of 2').waitFor();
  assert.equal(posted().length, 1);
  assert.deepEqual(posted()[0].body, { lesson_id: 702, section_id: 2 });

  // a single choice is replaced by the next one chosen
  await page.getByRole('radio', { name: '5' }).click();
  await page.getByRole('radio', { name: '4' }).click();
  await page.getByRole('button', { name: 'Submit & next' }).click();
  await page.getByRole('checkbox', { name: '1' }).check();
  await page.getByRole('checkbox', { name: '3' }).check();
  await page.getByRole('checkbox', { name: '2' }).check();
  await page.getByRole('checkbox', { name: '2' }).uncheck();

  await cutOffServer(env, p.context);
  const saves = env.fake.requests('POST', '/api/v1/timeline/save_quiz_result').length;
  await page.getByRole('button', { name: 'Check results' }).click();
  await page.getByText("Quiz saved offline — it'll sync when you're back online.").waitFor();
  await page.getByText('You got 2 correct out of 2').waitFor();
  const rows = await bridge.commands['plugin:sql|select']({ db: 'sqlite:duzivev_quiz_results.db', query: 'SELECT quiz_id, user_id, total_questions, correct_answers, synced FROM pending_quiz_results' });
  assert.deepEqual(rows, [{ quiz_id: 702, user_id: 301, total_questions: 2, correct_answers: 2, synced: 0 }]);
  assert.equal(env.fake.requests('POST', '/api/v1/timeline/save_quiz_result').length, saves);
  await context.close();
});

test('"Buy Course" opens the checkout for the order; a dismissal fails, a payment succeeds and the status is read again', async () => {
  const state = installPublicCourses(env.fake);
  const p = await openPage(env, { role: 3 });
  const checkout = await installFakeCheckout(p.context, { outcome: 'dismiss' });
  const { page, context } = p;
  const statusReads = () => env.fake.requests('POST', '/api/v1/payments/guest/order/status').length;
  await page.goto(p.url(`/app/course/?sub_cat_id=${subCatId}&cat_id=${catId}&class_name=Mathematics&subject_name=${encodeURIComponent('Algebra Basics')}`));
  await page.getByRole('heading', { name: 'Algebra Basics' }).waitFor();
  const buy = async () => {
    await page.getByRole('button', { name: 'Purchase Now' }).click();
    await page.getByRole('button', { name: 'Buy Course' }).click();
  };

  let reads = statusReads();
  await buy();
  await page.getByText('Payment Failed').waitFor();
  assert.ok(statusReads() > reads);
  const orders = env.fake.requests('POST', '/api/v1/payments/guest/order');
  assert.deepEqual(orders.at(-1).body, { subject_id: String(subCatId) });
  assert.match(orders.at(-1).headers.authorization, /^Bearer /);
  const [opened] = await checkout.opened(page);
  assert.deepEqual(
    { key: opened.key, currency: opened.currency, order_id: opened.order_id, amount: opened.amount, description: opened.description, color: opened.theme.color },
    { key: checkout.keyId, currency: 'INR', order_id: 'order_fake_1', amount: 49900, description: 'pending payment', color: '#289DE9' },
  );

  // paid: the server now says the payment is being confirmed
  await checkout.setOutcome('paid', page);
  state.status = { status: 'authorized', message: 'Your payment is being confirmed.' };
  reads = statusReads();
  await buy();
  await page.getByText('Payment Successful').waitFor();
  assert.ok(statusReads() > reads);
  assert.equal((await checkout.opened(page)).at(-1).order_id, 'order_fake_2');
  await page.getByText('Your payment is being confirmed.').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Purchase Now' }).isDisabled(), true);
  assert.equal(checkout.loads.length, 1);
  await context.close();
});

test('the certificate page: an unknown id is invalid, a known one is verified and drawn', async () => {
  installPublicCourses(env.fake);
  const { page, context, url } = await openPage(env);
  // the answer waits until the loading state has been seen: a quick one could end it first
  let answer;
  const seen = new Promise((resolve) => (answer = resolve));
  await page.route(`${env.fake.apiBase}/certificate/view/zz`, async (route) => {
    await seen;
    await route.continue();
  });
  await page.goto(url('/certificate/view/?id=zz'));
  await page.getByText('Verifying certificate...').waitFor();
  answer();
  await page.getByText('Invalid Certificate').waitFor();
  await page.getByText('Certificate ID: zz').waitFor();
  await page.getByText("The certificate you're trying to access is either invalid or has expired.").waitFor();

  const before = env.fake.log.length;
  await page.goto(url('/certificate/view/?id=cert-1'));
  await page.getByText('Certificate verified successfully!').waitFor();
  await page.getByText('Page 1 of 2').waitFor();
  const asked = env.fake.log.slice(before).filter((r) => r.path === '/api/v1/certificate/view/cert-1');
  assert.equal(asked.length, 1);
  assert.equal(asked[0].headers.authorization, undefined);
  assert.equal(await page.locator('iframe').count(), 0);
  await context.close();
});
