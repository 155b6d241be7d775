// What the SQL lab keeps for its user: the typed query through a reload, the databases and the
// history for that user alone; and the sign-out question about unsaved IDE code.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, signInAs } from '../harness.mjs';
import { openLab, ready, runSql, labPath } from './support.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const editorText = (page) => page.locator('.sql-lab .cm-content').innerText();

test('a typed query survives a reload', async () => {
  const { page, context, problems } = await openLab(env);
  await page.locator('.sql-lab .cm-content').click();
  await page.keyboard.insertText('SELECT 42 AS kept -- not run yet');
  await page.reload();
  await ready(page);
  assert.equal(await editorText(page), 'SELECT 42 AS kept -- not run yet');

  // a recent query put over typed text leaves that text in Recent
  await runSql(page, 'SELECT 1');
  await page.locator('.sql-lab .cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.insertText('SELECT 2 -- typed over');
  await page.getByRole('tab', { name: 'Recent' }).click();
  await page.getByRole('button', { name: 'SELECT 1', exact: true }).click();
  assert.equal(await editorText(page), 'SELECT 1');
  await page.getByRole('button', { name: 'SELECT 2 -- typed over', exact: true }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("the next user never sees the last user's lab", async () => {
  const { page, context } = await openLab(env);
  await runSql(page, "CREATE TABLE secret_a (note TEXT); INSERT INTO secret_a VALUES ('only Lena')");
  await page.locator('.sql-lab .cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.insertText('SELECT note FROM secret_a');
  await page.getByText('secret_a', { exact: true }).first().waitFor();
  // Lena signs out; another learner signs in on this computer and opens the lab
  await page.goto(env.site.url + '/app/');
  await page.getByRole('button', { name: /Lena Learner/ }).click();
  await page.getByRole('menuitem', { name: 'Sign Out' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/sign_in'));
  await signInAs(page, 302);
  await page.goto(env.site.url + labPath);
  await ready(page);
  assert.equal((await editorText(page)).trim(), '');
  assert.equal(await page.getByText('secret_a', { exact: true }).count(), 0);
  assert.match(await runSql(page, 'SELECT note FROM secret_a'), /no such table: secret_a/);
  await page.getByRole('tab', { name: 'Recent' }).click();
  assert.equal(await page.getByRole('button', { name: /secret_a/ }).count(), 0);
  await context.close();
});

test('sign-out with unsaved code asks first', async () => {
  const { page, context, problems } = await openLab(env);
  // unsaved code of the IDE's editor, kept for this user
  await page.evaluate(() => localStorage.setItem('ovx-ide-301-1', JSON.stringify({ code: 'print("unsaved")' })));
  await page.goto(env.site.url + '/app/');
  const logouts = () => env.fake.requests('POST', '/api/v1/auth/logout').length;
  const before = logouts();
  await page.getByRole('button', { name: /Lena Learner/ }).click();
  await page.getByRole('menuitem', { name: 'Sign Out' }).click();
  const ask = page.getByRole('alertdialog', { name: 'Sign out?' });
  await ask.getByText('Unsaved code in the IDE (1 editor) is deleted when you sign out.').waitFor();
  // "Stay signed in" has the focus, and Escape does the same
  await ask.getByRole('button', { name: 'Stay signed in' }).and(page.locator(':focus')).waitFor();
  await page.keyboard.press('Escape');
  await ask.waitFor({ state: 'hidden' });
  assert.equal(logouts(), before);
  assert.notEqual(await page.evaluate(() => localStorage.getItem('ovx-ide-301-1')), null);

  await page.getByRole('button', { name: /Lena Learner/ }).click();
  await page.getByRole('menuitem', { name: 'Sign Out' }).click();
  await ask.getByRole('button', { name: 'Sign out' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/sign_in'));
  assert.equal(logouts(), before + 1);
  assert.equal(await page.evaluate(() => localStorage.getItem('ovx-ide-301-1')), null);
  assert.deepEqual(problems, []);
  await context.close();
});
