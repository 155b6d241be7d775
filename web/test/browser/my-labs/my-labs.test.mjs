import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, visit } from '../harness.mjs';
import { installMyLabs, myLabs } from './support.mjs';

let env;
before(async () => {
  env = await startEnvironment();
  installMyLabs(env.fake);
});
after(() => env?.close());

const units = (page) =>
  page.locator('.lab-unit').evaluateAll((els) =>
    els.map((u) => [u.getAttribute('aria-label'), u.querySelector('.lab-unit-count').textContent, [...u.querySelectorAll('.lab-card')].map((c) => Number(c.dataset.lab))]),
  );
const query = (page) => Object.fromEntries(new URL(page.url()).searchParams);
/** A light stand-in for the circuit simulator, so the canvas has a page of the interface to frame. */
const lightIot = (page) => page.route('**/virtuals/iot/circuitjs.html', (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>IOT</title><p>circuit</p>' }));

test('a subject lists its units in position order with their hit counts and cards, and counts the lab known nowhere', async () => {
  const { page, context, problems } = await visit(env, { role: 3 }, myLabs);
  await page.locator('.lab-subject-tile[data-subject="71"]').click();
  await page.waitForURL((u) => u.searchParams.get('s') === '71');
  await page.locator('.lab-unit .lab-card[data-lab="33"]').waitFor();
  assert.deepEqual(await units(page), [
    ['Basics', '2 labs', [102]],
    ['Resistors', '2 labs', [101, 33]],
  ]);
  const basics = page.locator('.lab-unit[aria-label="Basics"]');
  await basics.getByText('1 lab here needs an internet connection.').waitFor();
  assert.equal(await page.locator('.lab-unit[aria-label="Resistors"] .lab-unit-missing').count(), 0);
  assert.match(await basics.locator('.lab-card').innerText(), /Meters[\s\S]*Circuit Lab 102/, 'the card carries the lesson title and the lab name');
  const asked = env.fake.requests('GET', '/api/v1/labs').at(-1);
  assert.deepEqual([asked.query.lab_id, asked.query.limit], ['101,102,999', '-1'], 'built-in labs are not asked for');
  assert.equal(await page.getByText('Labs from your course').count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('unknown subject and category values are dropped from the address', async () => {
  const { page, context } = await visit(env, { role: 3 }, myLabs);
  await page.goto(`${env.site.url}${myLabs}?s=4040&cat=77`);
  await page.locator('.lab-subject-tile').first().waitFor();
  await page.waitForFunction(() => !new URL(location.href).search);
  assert.deepEqual(await page.getByRole('tab').allInnerTexts(), ['All Courses', 'Physics']);
  await context.close();
});

test('the canvas view is remembered, starts empty, frames the picked lab, keeps it on reload and clears an unknown one', async () => {
  const { page, context, problems } = await visit(env, { role: 3 }, myLabs);
  await lightIot(page);
  await page.goto(`${env.site.url}${myLabs}?s=71`);
  await page.getByRole('button', { name: 'Canvas view' }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem('my-labs-view-v2')), 'split');
  await page.getByText('No lab open').waitFor();
  await page.getByText('Pick a lab from the list to run it here.').waitFor();

  await page.locator('.lab-unit .lab-card[data-lab="33"]').getByRole('button', { name: 'Open' }).click();
  await page.waitForURL((u) => u.searchParams.get('lab') === '33');
  assert.deepEqual(query(page), { s: '71', node: '22', lab: '33' });
  const frame = page.locator('.lab-canvas iframe.lab-frame');
  await frame.waitFor({ state: 'attached' });
  assert.equal(await frame.getAttribute('src'), '/virtuals/iot/circuitjs.html');
  const scale = Number(await page.locator('.lab-canvas-panel').getAttribute('data-scale'));
  const width = await page.locator('.lab-canvas-panel').evaluate((e) => e.clientWidth);
  assert.ok(Math.abs(scale - (width < 649 || width >= 1180 ? 1 : width / 1180)) < 1e-9, `scale ${scale} for ${width} px`);
  assert.equal(await page.locator('.lab-pick[data-selected="true"] .lab-card').getAttribute('data-lab'), '33');

  await page.reload();
  await page.locator('.lab-canvas iframe.lab-frame').waitFor({ state: 'attached' });
  assert.deepEqual(query(page), { s: '71', node: '22', lab: '33' });
  assert.equal(await page.getByRole('button', { name: 'Canvas view' }).getAttribute('aria-pressed'), 'true');

  await page.goto(`${env.site.url}${myLabs}?s=71&node=22&lab=777`);
  await page.waitForFunction(() => !new URL(location.href).searchParams.has('lab'));
  assert.deepEqual(query(page), { s: '71' });
  await page.getByText('No lab open').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('a subject without course labs shows its category\'s labs, and offline the built-in ones', async () => {
  const { page, context, problems } = await visit(env, { role: 3 }, myLabs);
  await page.goto(`${env.site.url}${myLabs}?s=72`);
  const fallback = page.locator('.lab-fallback');
  await fallback.getByText('Labs from your course').waitFor();
  await fallback.locator('.lab-card[data-lab="150"]').waitFor();
  const asked = env.fake.requests('GET', '/api/v1/labs/student').at(-1);
  assert.deepEqual([asked.query.category_id, asked.query.limit], ['5', '8']);
  assert.deepEqual(problems, []);

  // offline the browser refuses every load, pictures included
  await context.setOffline(true);
  await fallback.getByText('Labs available offline').waitFor();
  const ids = await fallback.locator('.lab-card').evaluateAll((cs) => cs.map((c) => Number(c.dataset.lab)));
  assert.deepEqual(ids, [1, 2, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 42]);
  await context.close();
});

test('a course tree that cannot be loaded: reload online, open it once while connected offline', async () => {
  env.fake.route('GET /trees/801.json', () => ({ status: 500, body: { message: 'down' } }));
  try {
    const { page, context } = await visit(env, { role: 3 }, myLabs);
    await page.goto(`${env.site.url}${myLabs}?s=71`);
    const course = page.locator('.lab-course[data-course="801"]');
    await course.getByText('Unable to load this course. Please reload the page.').waitFor();
    await context.setOffline(true);
    await course.getByText("This course isn't available offline yet").waitFor();
    await course.getByText('Open it once while connected and its labs will be available without internet.').waitFor();
    await context.close();
  } finally {
    installMyLabs(env.fake);
  }
});
