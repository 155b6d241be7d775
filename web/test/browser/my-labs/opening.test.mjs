import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment } from '../harness.mjs';
import { downloadableLabs } from '../../fake-server/labs.mjs';
import { openWithLabStore, startLabFiles, until } from '../labs/support.mjs';
import { installMyLabs, myLabs } from './support.mjs';

let env;
let files;
before(async () => {
  env = await startEnvironment();
  installMyLabs(env.fake);
  files = await startLabFiles(env.fake);
});
after(async () => {
  await files?.close();
  await env?.close();
});

const lab = (id) => downloadableLabs().find((l) => l.id === id);
const card = (page, id) => page.locator(`.lab-unit .lab-card[data-lab="${id}"]`);
const recent = (page) => page.evaluate(() => JSON.parse(sessionStorage.getItem('_ph_recent_events') ?? '[]'));

test('in the list view, opening a lab records it, downloads it and opens the offline viewer with its example; the page refreshes the store', async () => {
  const installed = [lab(103)];
  const { page, context, bridge, problems } = await openWithLabStore(env, files, myLabs, { installed });
  await until(() => env.fake.requests('GET', '/api/v1/labs').some((r) => r.query.lab_id === '103'), 'the store refresh');

  await page.goto(`${env.site.url}${myLabs}?s=71`);
  await card(page, 102).getByRole('button', { name: 'Download & open' }).click();
  await until(() => bridge.callsOf('duzivev_lab_download').length === 1, 'the download');
  await page.waitForURL((u) => u.pathname === '/virtual_labs/view/');
  assert.deepEqual(Object.fromEntries(new URL(page.url()).searchParams), { duzivev: '102', example_id: '4' });
  // recorded once the event is queued in the program's store, which answers asynchronously
  await until(async () => (await recent(page)).some((e) => e.name === 'virtual_lab.opened'), 'the opening record');
  const opened = (await recent(page)).find((e) => e.name === 'virtual_lab.opened');
  assert.deepEqual([opened.properties.lab_id, opened.properties.node_id, opened.properties.sub_category_id, opened.properties.source], [102, 11, 71, undefined]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('in the canvas view, picking a lab downloads it in the background and frames its copy; "Full page" opens the same copy', async () => {
  const { page, context, bridge, problems } = await openWithLabStore(env, files, myLabs);
  // its second file waits, so the download stands a quarter of the way
  files.hold(101);
  await page.evaluate(() => localStorage.setItem('my-labs-view-v2', 'split'));
  await page.goto(`${env.site.url}${myLabs}?s=71`);
  await card(page, 101).getByRole('button', { name: 'Download & open' }).click();
  await page.waitForURL((u) => u.searchParams.get('lab') === '101' && u.searchParams.get('node') === '21');
  await until(() => bridge.callsOf('duzivev_lab_download').length === 1, 'the background download');
  await page.locator('.lab-canvas').getByText('Downloading Circuit Lab 101… 25% — it opens here as soon as the download finishes.').waitFor();
  assert.equal(await recent(page).then((r) => r.filter((e) => e.name === 'virtual_lab.opened').length), 0, 'picking is not opening');

  files.release(101);
  const frame = page.locator('.lab-canvas iframe.lab-frame');
  await frame.waitFor({ state: 'attached' });
  assert.equal(await frame.getAttribute('src'), 'ovxlab://localhost/101/index.html');
  // the canvas may still be moving as the page takes its new address, so the press goes to the
  // button itself rather than to where it was a moment ago
  await page.locator('.lab-canvas').getByRole('button', { name: 'Full page' }).dispatchEvent('click');
  // the address is the point; the viewer's frame of the lab's own scheme need not finish loading
  await page.waitForURL((u) => u.pathname === '/virtual_labs/view/' && u.searchParams.get('duzivev') === '101', { waitUntil: 'commit' });
  assert.deepEqual(problems.filter((p) => !/ovxlab/.test(p)), []);
  await context.close();
});

test('"Fullscreen" asks the window, not the frame, and Escape leaves it', async () => {
  const { page, context, bridge } = await openWithLabStore(env, files, myLabs);
  await page.route('**/virtuals/iot/circuitjs.html', (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>IOT</title>' }));
  await page.evaluate(() => localStorage.setItem('my-labs-view-v2', 'split'));
  await page.goto(`${env.site.url}${myLabs}?s=71&node=22&lab=33`);
  await page.locator('.lab-canvas iframe.lab-frame').waitFor({ state: 'attached' });
  await page.locator('.lab-canvas').getByRole('button', { name: 'Fullscreen' }).click();
  await until(() => bridge.callsOf('plugin:window|set_fullscreen').some((c) => c.args.value === true), 'full screen on');
  await page.locator('.lab-canvas[data-expanded="true"]').waitFor();
  await page.keyboard.press('Escape');
  await until(() => bridge.callsOf('plugin:window|set_fullscreen').some((c) => c.args.value === false), 'full screen off');
  await page.locator('.lab-canvas[data-expanded="true"]').waitFor({ state: 'detached' });
  await context.close();
});
