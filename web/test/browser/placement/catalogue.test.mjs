import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { catalogue, installCatalogue } from '../../fake-server/placement.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const until = async (ok, ms = 20_000) => {
  for (const end = Date.now() + ms; !(await ok()); ) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 50));
  }
};
const catalogueAt = (query = '') => `${env.site.url}/app/placement_preparation/${query}`;
const offlineTexts = ['Available offline', 'Update for offline', 'Run with no internet'];

test('tabs follow Home and End; a filter goes into the address and survives a reload', async () => {
  installCatalogue(env.fake);
  const { page, problems, context } = await openPage(env, { role: 3 });
  await page.goto(catalogueAt());
  const companies = page.getByRole('tab', { name: /^Companies/ });
  await companies.waitFor();
  assert.deepEqual(await page.getByRole('tab').allInnerTexts().then((t) => t.map((s) => s.split('\n')[0])), ['Companies', 'Roles', 'Exams', 'My tests']);
  await page.locator('.entry-card[data-entry="1"]').waitFor();

  await companies.focus();
  await page.keyboard.press('End');
  await until(async () => (await page.getByRole('tab', { name: /^My tests/ }).getAttribute('aria-selected')) === 'true');
  await page.keyboard.press('Home');
  await until(async () => (await companies.getAttribute('aria-selected')) === 'true');

  await page.getByRole('textbox', { name: 'Difficulty' }).click();
  await page.getByRole('option', { name: 'Hard' }).click();
  await page.waitForURL((u) => u.searchParams.get('difficulty') === 'Hard');
  const asked = () => env.fake.requests('GET', '/sapi/v1/company').filter((r) => r.query.com_difficulty === 'Hard');
  await until(() => asked().length > 0);
  const before = asked().length;
  await page.reload();
  await until(() => asked().length > before);
  assert.equal(await page.getByRole('textbox', { name: 'Difficulty' }).inputValue(), 'Hard');
  assert.equal(new URL(page.url()).searchParams.get('difficulty'), 'Hard');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a catalogue reply of 2,000 companies draws 30 cards, and 30 more as the end of the list comes into view', async () => {
  const many = Array.from({ length: 2000 }, (_, i) => ({ ...catalogue.withTests[0], com_id: 5000 + i, com_name: `Company ${i + 1}` }));
  installCatalogue(env.fake, { ...catalogue, withTests: many, comingSoon: [] });
  const { page, problems, context } = await openPage(env, { role: 3 });
  await page.goto(catalogueAt());
  const cards = page.locator('.entry-list .entry-card');
  await cards.nth(29).waitFor();
  assert.equal(await cards.count(), 30);
  const metaIds = () => env.fake.requests('POST', '/sapi/v1/company/card_meta').map((r) => r.body.company_ids.length);
  await until(() => metaIds().length > 0);
  assert.ok(metaIds().every((n) => n <= 30), `card details asked for ${metaIds()} entries`);
  const asked = env.fake.requests('GET', '/sapi/v1/company').length;
  await cards.nth(29).scrollIntoViewIfNeeded();
  await page.mouse.wheel(0, 4000);
  await cards.nth(59).waitFor();
  assert.equal(await cards.count(), 60);
  // what the reply already holds is drawn without asking again
  assert.equal(env.fake.requests('GET', '/sapi/v1/company').length, asked);
  assert.deepEqual(problems, []);
  await context.close();
});

test('saving Acme and removing it again, with the DELETE naming the bookmark', async () => {
  const bookmarks = installCatalogue(env.fake);
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(catalogueAt());
  await page.getByRole('button', { name: 'Save Acme' }).click();
  await page.getByText('Saved Acme', { exact: true }).waitFor();
  assert.equal(bookmarks.length, 1);
  const saved = bookmarks[0];
  assert.equal(saved.cb_company_id, 1);

  await page.getByRole('button', { name: 'Remove Acme from saved' }).click();
  await page.getByText('Removed Acme from saved').waitFor();
  const deletes = env.fake.requests('DELETE', '/sapi/v1/company/bookmark');
  assert.equal(deletes.at(-1).query.cb_id, String(saved.cb_id));
  await page.getByRole('button', { name: 'Save Acme' }).waitFor();
  await context.close();
});

test('"For you" shows the entries recommended for the weakest topic below 45, and is absent without one', async () => {
  installCatalogue(env.fake);
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(catalogueAt());
  const forYou = page.locator('.for-you');
  await forYou.getByText('For you · Weak topic: Graphs, 30%').waitFor();
  // the topic's own entry is left out
  assert.deepEqual(await forYou.locator('.for-you-entry').allInnerTexts().then((t) => t.map((s) => s.split('\n')[0])), ['Globex']);
  assert.equal(env.fake.requests('GET', '/sapi/v1/company/dashboard/details/recommended_companies').at(-1).query.topic_name, 'Graphs');
  // the coming-soon list has its own place
  await page.locator('.coming-soon').getByText('Their tests are being added. Save one to find it quickly when they arrive.').waitFor();
  await context.close();

  installCatalogue(env.fake, { ...catalogue, weakTopics: catalogue.weakTopics.map((t) => ({ ...t, mastery: 45 })) });
  const second = await openPage(env, { role: 3 });
  await second.page.goto(catalogueAt());
  await second.page.locator('.entry-card[data-entry="1"]').waitFor();
  await second.page.waitForLoadState('networkidle');
  assert.equal(await second.page.locator('.for-you').count(), 0);
  await second.context.close();
});

test('an unknown entry has no page', async () => {
  installCatalogue(env.fake);
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/placement_preparation/details/?id=999`);
  await page.getByText('Could not fetch company').waitFor();
  await page.getByText('This page isn’t available.').waitFor();
  await context.close();
});

test('"Download syllabus" saves a PDF through the shell; no offline option shows with the probes not found', async () => {
  installCatalogue(env.fake);
  const { page, problems, bridge, context } = await openPage(env, { role: 3, bridge: true });
  await page.goto(`${env.site.url}/app/placement_preparation/details/?id=1`);
  await page.getByRole('heading', { name: 'Acme', exact: true }).waitFor();
  await page.locator('.round').first().waitFor();
  await page.getByRole('button', { name: 'Download syllabus' }).click();
  await until(() => bridge.callsOf('save_to_downloads').length === 1);
  const [saved] = bridge.callsOf('save_to_downloads');
  assert.match(saved.args.fileName, /^acme-syllabus\.pdf$/);
  assert.equal(Buffer.from(saved.args.base64Data, 'base64').subarray(0, 5).toString('latin1'), '%PDF-');
  await page.getByText('Saved acme-syllabus.pdf to Downloads.').waitFor();

  for (const cmd of ['duzivev_prep_supported', 'ai_capability', 'speech_status']) assert.ok(bridge.callsOf(cmd).length > 0, `${cmd} asked`);
  const body = await page.locator('body').innerText();
  for (const t of offlineTexts) assert.ok(!body.includes(t), `no "${t}"`);

  await page.goto(catalogueAt());
  await page.locator('.entry-card[data-entry="1"]').waitFor();
  const list = await page.locator('body').innerText();
  for (const t of offlineTexts) assert.ok(!list.includes(t), `no "${t}" in the catalogue`);
  assert.deepEqual(problems, []);
  await context.close();
});
