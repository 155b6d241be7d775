import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from './harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

test('the stand-in updater streams its download events through a page channel while the call runs', async () => {
  const { page, bridge, context } = await openPage(env, { bridge: true });
  bridge.state.update = { rid: 3, currentVersion: '1.0.10', version: '1.1.0', body: null };
  bridge.state.download = [{ event: 'Started', data: {} }, { event: 'Progress', data: { chunkLength: 10 } }, { event: 'Finished' }];
  await page.goto(`${env.site.url}/sign_in/`);
  const seen = await page.evaluate(async () => {
    const b = window.__TAMSKET_INTERNALS__;
    const got = [];
    const update = await b.invoke('plugin:updater|check', {});
    const id = b.transformCallback((f) => got.push(f));
    await b.invoke('plugin:updater|download_and_install', { onEvent: `__CHANNEL__:${id}`, rid: update.rid });
    return got;
  });
  assert.deepEqual(seen.map((f) => f.message?.event ?? `end ${f.index}`), ['Started', 'Progress', 'Finished', 'end 3']);
  await context.close();
});

test('the stand-in keeps saved downloads and cache files', async () => {
  const { page, bridge, context } = await openPage(env, { bridge: true });
  await page.goto(`${env.site.url}/sign_in/`);
  const answers = await page.evaluate(async () => {
    const b = window.__TAMSKET_INTERNALS__;
    const path = await b.invoke('save_to_downloads', { fileName: 'a.csv', base64Data: btoa('x,y') });
    await b.invoke('save_cache_to_file', { key: 'k', value: '{"data":1,"timestamp":0}' });
    return [path, await b.invoke('load_cache_from_file', { key: 'k' }), await b.invoke('get_all_cache_keys')];
  });
  assert.deepEqual(answers, ['/home/learner/Downloads/a.csv', '{"data":1,"timestamp":0}', ['k']]);
  assert.equal(bridge.state.downloads.get('a.csv').toString(), 'x,y');
  await context.close();
});
