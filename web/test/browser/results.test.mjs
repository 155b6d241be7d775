import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startEnvironment, openPage, settled, pauseClock } from './harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const waitFor = async (check, what, ms = 20_000) => {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
};

const quizPosts = () => env.fake.requests('POST', '/api/v1/timeline/save_quiz_result');

test('two online events give one send of a pending quiz result', async () => {
  const { page, bridge, context, problems, url } = await openPage(env, { role: 3, bridge: true });
  const db = 'sqlite:duzivev_quiz_results.db';
  await page.goto(url('/app/'));
  // the start-up send opens the store; nothing is pending yet
  await waitFor(() => bridge.callsOf('plugin:sql|load').some((c) => c.args.db === db), 'the quiz store');
  await waitFor(() => bridge.callsOf('plugin:sql|select').some((c) => c.args.db === db), 'the first look at pending results');
  // answered as well: the store is the program's own, asynchronous as in the window
  await Promise.all(bridge.callsOf('plugin:sql|select').filter((c) => c.args.db === db).map((c) => c.settled));
  const before = quizPosts().length;
  await bridge.commands['plugin:sql|execute']({
    db,
    query: 'INSERT INTO pending_quiz_results (quiz_id, user_id, total_questions, correct_answers, timestamp, synced) VALUES ($1, $2, $3, $4, $5, 0)',
    values: [42, 301, 10, 7, Date.now()],
  });
  await page.evaluate(() => {
    window.dispatchEvent(new Event('online'));
    window.dispatchEvent(new Event('online'));
  });
  await waitFor(() => quizPosts().length > before, 'the quiz result send');
  await settled(page);
  const sent = quizPosts().slice(before);
  assert.equal(sent.length, 1);
  assert.deepEqual(sent[0].body, { quiz_id: 42, total_questions: 10, correct_answers: 7 });
  assert.match(sent[0].headers.authorization, /^Bearer /);
  // marked as sent once the reply is in
  const synced = async () => (await bridge.commands['plugin:sql|select']({ db, query: 'SELECT synced FROM pending_quiz_results WHERE quiz_id = 42' }))[0]?.synced;
  await waitFor(async () => (await synced()) === 1, 'the result marked as sent');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a learner\'s usage events reach the analytics service set at build time; staff outside the roles send none', async () => {
  const before = env.fake.requests('POST', '/analytics/batch/').length;
  const { page, context, url } = await openPage(env, { role: 3, bridge: true });
  // the first batch goes out 5 s after start-up: page time, moved on by the test
  await context.clock.install();
  await page.goto(url('/app/my_courses/'));
  await page.locator('a.nav-link').first().waitFor();
  await pauseClock(page);
  const batches = () => env.fake.requests('POST', '/analytics/batch/').length;
  // a second of page time at a time until the batch has come, whenever start-up set its timer
  for (const end = Date.now() + 30_000; batches() === before && Date.now() < end; ) {
    await page.clock.runFor(1_000);
    await new Promise((r) => setTimeout(r, 100));
  }
  await waitFor(() => batches() > before, 'a batch');
  const batch = env.fake.requests('POST', '/analytics/batch/').at(-1).body;
  assert.equal(batch.api_key.length, 48);
  assert.deepEqual(
    batch.batch.map((e) => [e.event, e.properties.module, e.properties.distinct_id, e.properties.$lib]),
    [['module.entered', 'my-courses', '301', 'ovx-desktop']],
  );
  await context.close();

  const staff = await openPage(env, { role: 1, bridge: true });
  const count = env.fake.requests('POST', '/analytics/batch/').length;
  await staff.context.clock.install();
  await staff.page.goto(staff.url('/panel/'));
  await staff.page.locator('a.nav-link').first().waitFor();
  await pauseClock(staff.page);
  await staff.page.clock.runFor(6_500);
  assert.equal(env.fake.requests('POST', '/analytics/batch/').length, count);
  await staff.context.close();
});

test('two quick online events run one upload of the offline test submissions', async () => {
  const { page, bridge, context, problems, url } = await openPage(env, { role: 3, bridge: true });
  await page.goto(url('/app/'));
  // the run at start finds nothing to send
  await waitFor(() => bridge.callsOf('load_cache_from_file').some((c) => c.args.key === '301-submission-map'), 'the first run');
  await waitFor(() => page.evaluate(() => typeof window.triggerResultSync === 'function'), 'window.triggerResultSync');
  const before = env.fake.requests('POST', '/sapi/v1/sync/attempts').length;
  const stored = (data) => JSON.stringify({ data: JSON.stringify(data), timestamp: Date.now() });
  bridge.state.cacheFiles.set('301-submission-map', stored({ 12: { attempt_id: 'duzivev-1-abc', test_id: 12, answers: {} } }));
  bridge.state.cacheFiles.set('301-test-attempt-ids', stored({ 12: 'duzivev-1-abc' }));
  const [first, second] = await page.evaluate(async () => {
    window.dispatchEvent(new Event('online'));
    window.dispatchEvent(new Event('online'));
    return Promise.all([window.triggerResultSync(), window.triggerResultSync()]);
  });
  assert.deepEqual(second, first);
  assert.equal(first.message, 'Synced');
  const uploads = env.fake.requests('POST', '/sapi/v1/sync/attempts').slice(before);
  assert.equal(uploads.length, 1);
  assert.deepEqual(uploads[0].body.map((p) => p.test_id), [12]);
  assert.equal(JSON.parse(JSON.parse(bridge.state.cacheFiles.get('301-submission-map')).data)[12], undefined);
  assert.deepEqual(JSON.parse(JSON.parse(bridge.state.cacheFiles.get('301-test-attempt-ids')).data), {});
  assert.deepEqual(problems, []);
  await context.close();
});

test('a native read of the submission map that fails after the upload leaves every waiting test in place', async () => {
  const mapKey = '301-submission-map';
  const { page, bridge, context, url } = await openPage(env, { role: 3, bridge: true });
  await page.goto(url('/app/'));
  await waitFor(() => page.evaluate(() => typeof window.triggerResultSync === 'function'), 'window.triggerResultSync');
  // the start-up run reads the map before it is stored here; a trigger joining that run would get
  // its "nothing to send", so it ends first
  await page.evaluate(() => window.triggerResultSync());
  const stored = (data) => JSON.stringify({ data: JSON.stringify(data), timestamp: Date.now() });
  const read = (key) => JSON.parse(JSON.parse(bridge.state.cacheFiles.get(key)).data);
  const waitingMap = { 7: { attempt_id: 'duzivev-1-seven', test_id: 7, answers: { 1: 'a' } }, 11: { attempt_id: 'duzivev-1-eleven', test_id: 11, answers: { 2: 'b' } } };
  bridge.state.cacheFiles.set(mapKey, stored(waitingMap));
  bridge.state.cacheFiles.set('301-submission-status', stored({ 11: { state: 'retry', reason: 'server busy', attempt_id: 'duzivev-1-eleven', at: 1 } }));
  bridge.state.cacheFiles.set('301-test-attempt-ids', stored({ 7: 'duzivev-1-seven', 11: 'duzivev-1-eleven' }));
  // the program's own file of the map: damaged on disk while the first upload is answered, so
  // the read back after the reply fails in the program
  const mapFile = path.join(bridge.state.harness.data, 'cache', `${mapKey}.json`);
  const damaged = Buffer.from([0xff, 0xfe, 0x7b]);
  let kept = null;
  let uploads = 0;
  env.fake.route('POST /sapi/v1/sync/attempts', () => {
    if (++uploads === 1) {
      kept = fs.readFileSync(mapFile);
      fs.writeFileSync(mapFile, damaged);
    }
    return { status: 200, body: { results: ['ok', 'ERROR:server busy'] } };
  });

  const failed = await page.evaluate(() => window.triggerResultSync());
  assert.equal(failed.status, 'failed');
  // bytes that are not text: the map is read as damaged
  assert.equal(failed.message, 'Could not read 301-submission-map');
  assert.deepEqual(fs.readFileSync(mapFile), damaged, 'nothing written over the map');
  assert.equal(read('301-submission-status')[11].state, 'retry');
  fs.writeFileSync(mapFile, kept);
  assert.deepEqual(read(mapKey), waitingMap);

  // the next run reads the map and applies the reply: test 7 accepted, test 11 still waiting
  const next = await page.evaluate(() => window.triggerResultSync());
  assert.equal(next.message, 'Synced');
  assert.deepEqual(Object.keys(read(mapKey)), ['11']);
  assert.equal(read('301-submission-status')[11].state, 'retry');
  assert.deepEqual(read('301-test-attempt-ids'), { 11: 'duzivev-1-eleven' });
  await context.close();
});
