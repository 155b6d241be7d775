// Staff forms keep typed work: an add dialog asks before Escape throws it away, an edit form keeps
// a typed edit through a reload, and two staff members' saves of one institute both stay.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, toastShown } from '../harness.mjs';
import { filled, openAs } from './helpers.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const institute = () => env.fake.firstScreens.schools.find((s) => s.id === 11);
const field = (scope, label) => scope.getByRole('textbox', { name: label, exact: true });

for (const { list, add, first } of [
  { list: '/panel/institute/', add: 'Add Institute', first: 'Center Name' },
  { list: '/panel/employees/', add: 'Add Employee', first: 'First Name' },
]) {
  test(`a staff form asks before Escape discards it: ${add}`, async () => {
    const { page, context, problems } = await openAs(env, 1, list);
    await page.getByRole('button', { name: add }).first().click();
    const dialog = page.getByRole('dialog', { name: add });
    await field(dialog, first).fill('Typed here');
    await page.keyboard.press('Escape');
    const ask = page.getByRole('alertdialog', { name: 'Discard changes?' });
    await ask.getByRole('button', { name: 'Keep editing' }).click();
    await ask.waitFor({ state: 'hidden' });
    assert.equal(await field(dialog, first).inputValue(), 'Typed here');
    await page.keyboard.press('Escape');
    await ask.getByRole('button', { name: 'Discard' }).click();
    await dialog.waitFor({ state: 'hidden' });
    // an untouched dialog closes at once
    await page.getByRole('button', { name: add }).first().click();
    assert.equal(await field(dialog, first).inputValue(), '');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    assert.equal(await ask.count(), 0);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test('a typed edit of a staff form survives a reload', async () => {
  const { page, context, problems } = await openAs(env, 1, '/panel/edit-institute?id=11');
  await filled(page, { 'Owner Name': institute().owner_name });
  const saved = institute().owner_name;
  await field(page, 'Owner Name').fill('Typed Owner');
  await page.reload();
  await filled(page, { 'Owner Name': 'Typed Owner' });
  assert.equal(institute().owner_name, saved, 'nothing was saved');
  // Cancel drops the typed edit
  await page.getByRole('link', { name: 'Cancel' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/panel/institute'));
  await page.goto(page.url().replace(/\/panel\/institute\/?.*$/, '/panel/edit-institute?id=11'));
  await filled(page, { 'Owner Name': saved });
  assert.deepEqual(problems, []);
  await context.close();
});

test('a save never overwrites a newer server copy: an institute edited by two staff members: both changes kept', async () => {
  const a = await openAs(env, 1, '/panel/edit-institute?id=11');
  const b = await openAs(env, 1, '/panel/edit-institute?id=11');
  for (const p of [a, b]) await filled(p.page, { 'Center Name': institute().name });
  await field(b.page, 'Address').fill('12 Harbour Street, Kochi');
  await b.page.getByRole('button', { name: 'Update Institute' }).click();
  await toastShown(b.page, 'Institue updated successfully');
  await field(a.page, 'Owner Name').fill('Olga Owner');
  await a.page.getByRole('button', { name: 'Update Institute' }).click();
  await toastShown(a.page, 'Institue updated successfully');
  assert.deepEqual([institute().owner_name, institute().address], ['Olga Owner', '12 Harbour Street, Kochi']);
  assert.deepEqual([...a.problems, ...b.problems], []);
  await a.context.close();
  await b.context.close();
});
