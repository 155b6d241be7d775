// The bridge of the browser suites: the program's commands answered by its harness, the
// window's plug-ins stood in with the shell's own checks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startEnvironment, openPage } from './harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const invokeAll = (page, calls) =>
  page.evaluate(async (list) => {
    const b = window.__TAMSKET_INTERNALS__;
    // all at once, as pages do
    return Promise.all(list.map(([cmd, args]) => b.invoke(cmd, args).then((ok) => ({ ok }), (err) => ({ err }))));
  }, calls);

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

test('downloads, cache files and the SQL plug-in are the program\'s own, several calls in flight at once', async () => {
  const { page, bridge, context } = await openPage(env, { bridge: true });
  await page.goto(`${env.site.url}/sign_in/`);
  const saves = await invokeAll(page, [
    ['save_to_downloads', { fileName: 'a.csv', base64Data: btoa('x,y') }],
    ['save_to_downloads', { fileName: '../a.csv', base64Data: btoa('z') }],
    ['save_to_downloads', { fileName: 'page.html', base64Data: btoa('<p>') }],
    ['save_to_downloads', { fileName: 'shop_2026-12-16.db', base64Data: btoa('SQLite') }],
  ]);
  const folder = path.join(bridge.harness.home, 'Downloads');
  assert.deepEqual(new Set(saves.slice(0, 2).map((s) => s.ok)), new Set([path.join(folder, 'a.csv'), path.join(folder, 'a (2).csv')]));
  assert.deepEqual(saves[2], { err: "That kind of file can't be saved." });
  assert.deepEqual(saves[3], { ok: path.join(folder, 'shop_2026-12-16.db') });
  assert.deepEqual([...bridge.state.downloads.keys()], ['a (2).csv', 'a.csv', 'shop_2026-12-16.db']);
  assert.deepEqual(new Set([bridge.state.downloads.get('a.csv').toString(), bridge.state.downloads.get('a (2).csv').toString()]), new Set(['x,y', 'z']));

  const answers = await page.evaluate(async () => {
    const b = window.__TAMSKET_INTERNALS__;
    await b.invoke('save_cache_to_file', { key: 'k', value: '{"data":1,"timestamp":0}' });
    const refused = await b.invoke('load_cache_from_file', { key: '../k' }).catch((e) => `refused: ${e}`);
    const db = await b.invoke('plugin:sql|load', { db: 'sqlite:notes.db' });
    await b.invoke('plugin:sql|execute', { db, query: 'CREATE TABLE n (t TEXT, flag INTEGER)' });
    await b.invoke('plugin:sql|execute', { db, query: 'INSERT INTO n VALUES ($1, $2)', values: ['hi', true] });
    const escape = await b.invoke('plugin:sql|load', { db: 'sqlite:../x.db' }).catch((e) => `refused: ${e}`);
    return [await b.invoke('load_cache_from_file', { key: 'k' }), await b.invoke('get_all_cache_keys'), refused, await b.invoke('plugin:sql|select', { db, query: 'SELECT * FROM n' }), escape];
  });
  assert.deepEqual(answers.slice(0, 2), ['{"data":1,"timestamp":0}', ['k']]);
  assert.match(answers[2], /^refused: /);
  assert.deepEqual(answers[3], [{ t: 'hi', flag: 1 }]);
  assert.match(answers[4], /^refused: /);
  assert.equal(bridge.state.cacheFiles.get('k'), '{"data":1,"timestamp":0}');
  assert.ok(fs.existsSync(path.join(bridge.harness.config, 'notes.db')));
  // a test's own look at the store goes to the same file
  assert.deepEqual(await bridge.commands['plugin:sql|select']({ db: 'sqlite:notes.db', query: 'SELECT t FROM n' }), [{ t: 'hi' }]);
  await context.close();
});

test('the program\'s events reach the page\'s listeners', async () => {
  const { page, context } = await openPage(env, { bridge: true });
  await page.goto(`${env.site.url}/sign_in/`);
  const seen = await page.evaluate(async () => {
    const b = window.__TAMSKET_INTERNALS__;
    const lines = [];
    let heard;
    const answered = new Promise((resolve) => (heard = resolve));
    const handler = b.transformCallback((e) => {
      lines.push(e.payload);
      if (/^\S*bridge-42\r\n$/.test(e.payload.data.replace(/\u001b\[\?2004l\r/, ''))) heard();
    });
    await b.invoke('plugin:event|listen', { event: 'terminal-output', target: { kind: 'Any' }, handler });
    const id = await b.invoke('create_terminal_session', {});
    await b.invoke('write_to_terminal', { sessionId: id, data: 'echo bridge-$((6*7))\n' });
    await answered;
    await b.invoke('terminate_terminal', { sessionId: id });
    return { id, lines };
  });
  assert.ok(seen.lines.every((l) => l.session_id === seen.id));
  assert.ok(seen.lines.some((l) => l.output_type === 'Success' && /Terminal session established/.test(l.data)));
  await context.close();
});

test('what needs a window is stood in with the shell\'s checks', async () => {
  const { page, bridge, context } = await openPage(env, { bridge: true });
  await page.goto(`${env.site.url}/sign_in/`);
  const answers = await invokeAll(page, [
    ['plugin:window|set_fullscreen', { label: 'main', value: true }],
    ['plugin:window|set_fullscreen', { label: 'main', value: 'yes' }],
    ['plugin:window|set_fullscreen', { value: true }],
    ['plugin:window|is_fullscreen', { label: 'other' }],
    ['plugin:shell|open', { path: 'https://example.com/x' }],
    ['plugin:shell|open', { path: 'file:///etc/passwd' }],
    ['plugin:shell|open', { path: 'https://example.com/', with: 'firefox' }],
    ['plugin:dialog|open', {}],
    ['plugin:resources|close', { rid: 77 }],
    ['plugin:nowhere|x', {}],
    ['show_in_folder', { path: '/etc/passwd' }],
    ['plugin:event|listen', { event: 'bad name', handler: 1 }],
  ]);
  assert.deepEqual(answers, [
    { ok: null },
    { err: 'invalid args `value` for command `set_fullscreen`: invalid type: string "yes", expected a boolean' },
    { err: 'invalid args `label` for command `set_fullscreen`: command set_fullscreen missing required key label' },
    { err: 'window not found: other' },
    { ok: null },
    { err: 'not allowed to open file:///etc/passwd: only http, https and mailto addresses can be opened' },
    { err: 'opening with a named program is not allowed' },
    { err: 'Command plugin:dialog|open not allowed by ACL' },
    { err: 'resource id 77 is invalid' },
    { err: 'Command plugin:nowhere|x not allowed by ACL' },
    { err: "That file isn't in the Downloads folder any more." },
    { err: 'Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.' },
  ]);
  assert.equal(bridge.state.fullscreen, true);
  assert.deepEqual(bridge.state.opened, ['https://example.com/x']);
  await context.close();
});
