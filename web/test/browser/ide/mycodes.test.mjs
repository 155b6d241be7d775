// "My Codes" with the fake platform server: saving and syncing, website projects, rename and
// delete everywhere, and the dialog offline.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { b64, learner, saveAs, until } from './support.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());


async function openIde(options = {}) {
  const p = await openPage(env, { role: 3, bridge: { commands: { check_compiler: () => true } }, ...options });
  await p.page.goto(p.url('/virtual_labs/ide/?lang=71'));
  await p.page.locator('.cm-content').waitFor();
  return p;
}

test('saved projects sync; website projects show; rename and delete everywhere reach the website', async () => {
  env.fake.ide.clear();
  env.fake.ide.put(learner, { id: 'web-1', project_name: 'from the website', language_id: 71, source_value: b64('print("web")') });
  env.fake.ide.put(learner, { id: 'web-2', project_name: 'in cobol', language_id: 77, source_value: b64('DISPLAY') });
  const { page, context, problems } = await openIde();
  await saveAs(page, 'first', 'print(1)');
  await page.getByText('Saved on this device · syncing with your account').waitFor();
  assert.match(page.url(), /local=/);
  assert.equal(await page.getByTestId('ide-project-name').innerText(), 'first.py');
  await until(() => env.fake.ide.projects(learner).some((p) => p.project_name === 'first'), 'the upload');

  await page.getByRole('button', { name: 'My Codes' }).click();
  const dialog = page.getByRole('dialog', { name: 'My Codes' });
  const first = dialog.getByTestId('local-entry').filter({ hasText: 'first.py' });
  await first.getByText('Synced').waitFor();
  await first.getByText('Open now').waitFor();
  const web = dialog.getByTestId('website-entry').filter({ hasText: 'from the website.py' });
  await web.getByText('On website').waitFor();
  // another language's project is listed under "All" only
  await dialog.getByRole('button', { name: 'All', exact: true }).last().click();
  await dialog.getByText('Not available in the desktop app').waitFor();
  await dialog.getByRole('button', { name: /^Python \(/ }).click();

  await web.getByRole('button', { name: 'Download' }).click();
  await page.getByText('"from the website" is now saved on this device and synced').waitFor();
  await dialog.getByTestId('local-entry').filter({ hasText: 'from the website.py' }).waitFor();
  await dialog.getByTestId('website-entry').filter({ hasText: 'from the website' }).waitFor({ state: 'detached' });

  await first.getByRole('button', { name: 'Actions for first' }).click();
  await dialog.getByRole('menuitem', { name: 'Rename' }).click();
  await dialog.getByLabel('New name').fill('renamed');
  await dialog.getByLabel('New name').press('Enter');
  const renamed = dialog.getByTestId('local-entry').filter({ hasText: 'renamed.py' });
  await renamed.waitFor();
  await until(() => env.fake.ide.projects(learner).some((p) => p.project_name === 'renamed'), 'the rename on the website');
  await renamed.getByText('Synced').waitFor();

  await renamed.getByRole('button', { name: 'Actions for renamed' }).click();
  await dialog.getByRole('menuitem', { name: 'Delete…' }).click();
  const confirm = page.getByRole('dialog', { name: 'Delete "renamed.py"?' });
  assert.match(await confirm.innerText(), /renamed\.py is saved on this computer and on your account\. Where do you want to delete it from\?/);
  await confirm.getByRole('button', { name: 'Delete everywhere' }).click();
  await page.getByText('Deleted here. It is being deleted on the website too.').waitFor();
  // the page let go of the deleted project (toasts last 5 s: looked for at once)
  await page.getByText('"renamed" is no longer saved. Save it again to keep it.').waitFor();
  await until(() => !env.fake.ide.projects(learner).some((p) => p.project_name === 'renamed'), 'the deletion on the website');
  await renamed.waitFor({ state: 'detached' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('offline: local projects only, with the offline texts; website entries come back online', async () => {
  env.fake.ide.clear();
  env.fake.ide.put(learner, { id: 'web-9', project_name: 'only online', language_id: 71, source_value: b64('x = 1') });
  const { page, context } = await openIde();
  await saveAs(page, 'local one', 'print(2)');
  await page.getByText(/Saved on this device/).first().waitFor();
  await context.setOffline(true);
  await page.evaluate(() => window.dispatchEvent(new Event('offline')));
  await page.getByRole('button', { name: 'My Codes' }).click();
  const dialog = page.getByRole('dialog', { name: 'My Codes' });
  await dialog.getByTestId('local-entry').filter({ hasText: 'local one.py' }).waitFor();
  await dialog.getByText("You're offline: projects that are only on your account are not shown.").waitFor();
  assert.equal(await dialog.getByTestId('sync-status').innerText(), 'Duzivev. Changes sync when you reconnect');
  assert.equal(await dialog.getByTestId('website-entry').count(), 0);
  await dialog.getByRole('button', { name: 'On website' }).click();
  await dialog.getByText('Connect to the internet to see the projects on your account.').waitFor();
  await dialog.getByRole('button', { name: 'Sync now' }).click();
  await page.getByText("You're offline. Projects sync automatically when you're back online.").waitFor();

  await context.setOffline(false);
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await dialog.getByRole('button', { name: 'All', exact: true }).first().click();
  await dialog.getByTestId('website-entry').filter({ hasText: 'only online.py' }).waitFor();
  await dialog.getByLabel('Search projects').fill('LOCAL');
  await dialog.getByTestId('website-entry').waitFor({ state: 'detached' });
  await dialog.getByTestId('local-entry').filter({ hasText: 'local one.py' }).waitFor();
  await dialog.getByLabel('Search projects').fill('nothing like it');
  await dialog.getByText('No projects match "nothing like it".').waitFor();
  await context.close();
});
