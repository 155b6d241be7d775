import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { downloadableLabs } from '../../fake-server/labs.mjs';
import { openWithLabStore, startLabFiles, until } from './support.mjs';

let env;
let files;
before(async () => {
  env = await startEnvironment();
  files = await startLabFiles(env.fake);
});
after(async () => {
  await files?.close();
  await env?.close();
});

const library = '/app/virtual_labs/';
const cardIds = (page, section) => page.locator(`${section} .lab-card`).evaluateAll((cards) => cards.map((c) => Number(c.dataset.lab)));
const card = (page, id, section = '.labs-downloadable') => page.locator(`${section} .lab-card[data-lab="${id}"]`);

test('the library pages downloadable labs on scrolling, leaves built-in ids out and searches 400 ms after typing', async () => {
  const { page, context, problems } = await openWithLabStore(env, files, library);
  await card(page, 108).waitFor();
  assert.deepEqual(await cardIds(page, '.labs-downloadable'), [101, 102, 103, 104, 105, 106, 107, 108]);
  await page.locator('.labs-more').scrollIntoViewIfNeeded();
  await card(page, 115).waitFor();
  assert.deepEqual(await cardIds(page, '.labs-downloadable'), [101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115]);
  assert.deepEqual(env.fake.requests('GET', '/api/v1/labs/downloadable').map((r) => [r.query.limit, r.query.cursor]), [['8', undefined], ['8', '8']]);

  const searched = () => env.fake.requests('GET', '/api/v1/labs/downloadable').filter((r) => r.query.search === 'OPTICS bench');
  const typedAt = Date.now();
  await page.getByPlaceholder('Search labs…').fill('OPTICS bench');
  await until(() => searched().length === 1, 'the search request');
  assert.ok(Date.now() - typedAt >= 400, 'no search before 400 ms');
  // no built-in lab is named like that
  await until(async () => (await cardIds(page, '.labs-downloadable')).join() === '104' && (await cardIds(page, '.labs-built-in')).length === 0, 'the one match');
  assert.deepEqual(problems, []);
  await context.close();
});

test('"Download for offline" twice downloads once with the server package, shows progress, then the copy; removal sends a number', async () => {
  const { page, context, bridge, problems } = await openWithLabStore(env, files, library);
  const lab = downloadableLabs().find((l) => l.id === 102);
  // its second file waits, so the download stands half way
  files.hold(102);
  const button = card(page, 102).getByRole('button', { name: 'Download for offline' });
  await button.waitFor();
  await button.evaluate((b) => {
    b.click();
    b.click();
  });
  await until(() => bridge.callsOf('duzivev_lab_download').length === 1, 'the download command');
  assert.deepEqual(bridge.callsOf('duzivev_lab_download')[0].args, { package: files.packageOf(lab) });
  assert.equal(env.fake.requests('GET', '/api/v1/labs/102/duzivev').length, 1);

  // another window's download is none of this page's business
  await bridge.emit('duzivev-lab-progress', { lab_id: 999, done_files: 1, total_files: 1, done_bytes: 90, total_bytes: 100 });
  // the program's own event after the first file: 1,016,000 of 2,540,000 bytes
  await card(page, 102).getByText('Downloading… 40%').waitFor();
  assert.equal(await card(page, 102).getByRole('button', { name: 'Downloading…' }).isDisabled(), true);

  files.release(102);
  await card(page, 102).getByText('Duzivev ready').waitFor();
  await card(page, 102).getByText(/^2\.5 MB · /).waitFor();
  assert.equal(bridge.callsOf('duzivev_lab_download').length, 1, 'one download for two clicks');
  await card(page, 102, '.labs-duzivev').waitFor();
  await page.locator('.labs-duzivev').getByText('1 lab on this device · 2.5 MB').waitFor();

  await card(page, 102).getByRole('button', { name: 'Remove download' }).click();
  await card(page, 102).getByRole('button', { name: 'Download for offline' }).waitFor();
  assert.deepEqual(bridge.callsOf('duzivev_lab_remove').map((c) => c.args), [{ labId: 102 }]);
  assert.equal(await page.locator('.labs-duzivev').count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('offline the library says so and cards without a copy need internet', async () => {
  const lab = downloadableLabs().find((l) => l.id === 103);
  const { page, context } = await openWithLabStore(env, files, library, { installed: [lab] });
  await card(page, 101).waitFor();
  await card(page, 103, '.labs-duzivev').waitFor();
  await context.setOffline(true);
  await page.getByText('Duzivev — showing labs on this device').waitFor();
  const without = card(page, 101);
  assert.equal(await without.getByRole('button', { name: 'Needs internet' }).isDisabled(), true);
  assert.equal(await without.getByRole('button', { name: 'Connect to download' }).isDisabled(), true);
  assert.equal(await card(page, 103).getByRole('button', { name: 'Open' }).isDisabled(), false, 'a downloaded lab opens offline');
  assert.equal(await card(page, 33, '.labs-built-in').getByRole('button', { name: 'Open' }).isDisabled(), false, 'a built-in lab opens offline');
  await context.close();
});

test('the offline lab library shows the labs on this device, not an error', async () => {
  const lab = downloadableLabs().find((l) => l.id === 105);
  // staff pass no enrolment check; opened with no connection, nothing of the server's list is kept
  const { page, context } = await openWithLabStore(env, files, '/panel/virtual_labs/', { installed: [lab], role: 1, offline: true });
  await page.getByText('Duzivev — showing labs on this device').waitFor();
  await card(page, 105, '.labs-duzivev').waitFor();
  assert.equal(await card(page, 105, '.labs-duzivev').getByRole('button', { name: 'Open' }).isDisabled(), false);
  await page.locator('.labs-duzivev').getByText(/^1 lab on this device · /).waitFor();
  await card(page, 33, '.labs-built-in').waitFor();
  assert.equal(await page.getByText('Something went wrong').count(), 0);
  assert.equal(await page.getByText('The downloadable labs could not be loaded. Please try again.').count(), 0);
  assert.equal(await page.locator('.labs-downloadable').count(), 0);
  await context.close();
});

test('the viewers: a downloaded lab through the lab scheme, an unsafe server address refused', async () => {
  const installed = [{ id: 7, name: 'Optics Bench', entry: 'a b/start page.html' }];
  const { page, context } = await openWithLabStore(env, files, '/virtual_labs/view/', { installed });
  await page.goto(`${env.site.url}/virtual_labs/view/?duzivev=7&example_id=3`);
  const frame = page.locator('iframe.lab-frame');
  await frame.waitFor({ state: 'attached' });
  assert.equal(await frame.getAttribute('src'), 'ovxlab://localhost/7/a%20b/start%20page.html?example_id=3');
  await page.getByRole('heading', { name: 'Optics Bench' }).waitFor();
  assert.equal(await frame.getAttribute('allow'), 'camera; microphone; fullscreen');

  await page.goto(`${env.site.url}/virtual_labs/view/?duzivev=8`);
  await page.getByText('This lab is not downloaded on this device. Open it from My Labs while connected.').waitFor();
  assert.equal(await page.locator('iframe').count(), 0);

  env.fake.route('GET /api/v1/labs/:id', () => ({ status: 200, body: { lab: { url: 'javascript:alert(document.domain)', isSaved: 0, isLogged: 0 } } }));
  await page.goto(`${env.site.url}/virtual_labs/v/?id=500`);
  await page.getByText('Failed to open lab').waitFor();
  assert.equal(await page.locator('iframe').count(), 0);
  await context.close();
});

test('a lab that needs a user sends a visitor without a token to sign in', async () => {
  const { page, context } = await openPage(env);
  await page.goto(`${env.site.url}/virtual_labs/`);
  await page.locator('.lab-card[data-lab="33"]').getByRole('button', { name: 'Open' }).click();
  await page.waitForURL((u) => u.pathname.replace(/\/$/, '') === '/sign_in', { timeout: 15_000 });
  await context.close();
});
