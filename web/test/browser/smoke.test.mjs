import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, settled, until } from './harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

test('the sign-in route renders with no console error and no policy violation', async () => {
  const { page, problems, context } = await openPage(env);
  await page.goto(`${env.site.url}/sign_in/`);
  await page.getByRole('heading', { name: 'Sign In' }).waitFor();
  await page.waitForLoadState('networkidle');
  assert.deepEqual(problems, []);
  await context.close();
});

test('an inline event handler is refused by the policy, as in the app', async () => {
  const { page, problems, context } = await openPage(env);
  await page.goto(`${env.site.url}/sign_in/`);
  await page.getByRole('heading', { name: 'Sign In' }).waitFor();
  await page.evaluate(() => {
    const b = document.createElement('button');
    b.id = 'inline';
    b.setAttribute('onclick', 'window.__ran = true');
    document.body.append(b);
    b.click();
  });
  assert.equal(await page.evaluate(() => window.__ran ?? false), false);
  await page.waitForFunction(() => true);
  assert.ok(problems.some((p) => p.includes('policy violation') || p.includes('Content Security Policy')), problems.join('\n'));
  await context.close();
});

test('the bridge stand-in answers commands and refuses unknown ones', async () => {
  const { page, bridge, context } = await openPage(env, { bridge: true });
  await page.goto(`${env.site.url}/sign_in/`);
  const platform = await page.evaluate(() => window.__TAMSKET_INTERNALS__.invoke('get_platform'));
  assert.equal(platform, 'linux');
  const refused = await page.evaluate(() => window.__TAMSKET_INTERNALS__.invoke('nope').catch((e) => e));
  assert.equal(refused, 'Command nope not found');
  const rows = await page.evaluate(async () => {
    const b = window.__TAMSKET_INTERNALS__;
    const db = await b.invoke('plugin:sql|load', { db: 'sqlite:t.db' });
    await b.invoke('plugin:sql|execute', { db, query: 'create table t (a text, b integer)', values: [] });
    const r = await b.invoke('plugin:sql|execute', { db, query: 'insert into t values ($1, $2)', values: ['x', 2] });
    return [r, await b.invoke('plugin:sql|select', { db, query: 'select * from t where b = $1', values: [2] })];
  });
  assert.deepEqual(rows, [[1, 1], [{ a: 'x', b: 2 }]]);
  const delivered = await page.evaluate(async () => {
    const b = window.__TAMSKET_INTERNALS__;
    window.__got = [];
    const handler = b.transformCallback((e) => window.__got.push(e.payload));
    await b.invoke('plugin:event|listen', { event: 'process-output', target: { kind: 'Any' }, handler });
  });
  assert.equal(delivered, undefined);
  assert.equal(await bridge.emit('process-output', { data: 'hi' }), 1);
  assert.deepEqual(await page.evaluate(() => window.__got), [{ data: 'hi' }]);
  assert.deepEqual(bridge.callsOf('get_platform'), [{ cmd: 'get_platform', args: {} }]);
  await context.close();
});

test('the test export talks to the fake server of this run, on its own port', async () => {
  const { page, context, problems } = await openPage(env, { role: 3 });
  const asked = [];
  page.on('request', (r) => asked.push(new URL(r.url())));
  await page.goto(`${env.site.url}/app/`);
  await until(() => env.fake.requests('GET', '/api/v1/student/coursesv2/dashboard').length > 0, "the dashboard's call");
  await settled(page);
  const elsewhere = asked.filter((u) => u.protocol.startsWith('http') && u.origin !== env.site.url && u.origin !== env.fake.origin);
  assert.deepEqual(elsewhere.map(String), []);
  assert.deepEqual(problems, []);
  await context.close();
});
