// What the web lab keeps with Auto Save off (as it starts): typed work through a reload, a return
// and a closed window, and only for the user who typed it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, until, toastShown, signInAs } from '../harness.mjs';
import { labHelpers } from './lab.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const { lab, filesMap, openLab, toast, replaceFile, fourFiles, serverProject, openFromList, editorText, ownProjects } = labHelpers(() => env);

const header = (page) => page.getByTestId('webdev-project-name').innerText();
const posts = () => env.fake.requests('POST', '/api/v1/web_dev');

/** Ctrl+S on a project with an id: answers the body of the one save it posts. */
async function saveNow(page) {
  const before = posts().length;
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+s');
  await until(() => posts().length === before + 1, 'the save');
  return posts().at(-1).body;
}

test('typed lab code survives a reload with Auto Save off', async () => {
  const own = ownProjects();
  try {
    const mine = await serverProject(3, 'Kept page', JSON.stringify(fourFiles({ 'index.html': '<p>saved</p>' })));
    let { page, context, problems } = await openLab();
    assert.equal(await page.evaluate(() => localStorage.getItem('OVXWebDevAutosave')), 'false');
    await openFromList(page, 'Kept page');
    await toastShown(page, 'Project loaded successfully');
    await replaceFile(page, 'index.html', '<p id="typed">typed, not saved</p>');

    // [road, how the toast is looked for: a page of the case's own keeps every toast]
    const roads = [
      ['a reload', async () => page.reload(), toastShown],
      ['"Go Back" then "Open"', async () => {
        // the lab opened from the labs' index, left with its own button and opened again
        await page.goto(`${env.site.url}/virtual_labs/`);
        const open = () => page.locator('.lab-card').filter({ hasText: 'Web Development' }).getByRole('button', { name: 'Open', exact: true }).click();
        await open();
        await page.waitForURL((u) => u.pathname === lab);
        await page.getByRole('button', { name: 'Go Back' }).click();
        await page.waitForURL((u) => u.pathname === '/virtual_labs/');
        await open();
      }, toastShown],
      ['a closed window', async () => {
        await page.close();
        page = await context.newPage();
        page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
        await page.goto(`${env.site.url}${lab}`);
      }, toast],
    ];
    for (const [road, go, toasted] of roads) {
      await go();
      await page.locator('.cm-content').waitFor();
      assert.equal(await editorText(page, 'index.html'), '<p id="typed">typed, not saved</p>', road);
      assert.equal(await header(page), 'Kept page', road);
      await page.frameLocator('iframe[title="editor-preview"]').locator('#typed').waitFor();
      await toasted(page, 'Your unsaved project was restored.');
    }

    // the project came back with its id: Ctrl+S saves it there, without asking for a name
    const body = await saveNow(page);
    assert.deepEqual([body.id, body.title, JSON.parse(body.code)['index.html']], [mine.id, 'Kept page', '<p id="typed">typed, not saved</p>']);
    await toast(page, 'Project saved successfully');

    // saved: the next start is the demo again, without an id or a name
    await page.reload();
    await page.locator('.cm-content').waitFor();
    assert.match(await editorText(page, 'index.html'), /Welcome to the Web Lab/);
    assert.equal(await header(page), 'Project Name');
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    own.done();
  }
});

async function signOutAsking(page, line) {
  await page.goto(env.site.url + '/app/');
  await page.getByRole('button', { name: /Lena Learner/ }).click();
  await page.getByRole('menuitem', { name: 'Sign Out' }).click();
  const ask = page.getByRole('alertdialog', { name: 'Sign out?' });
  await ask.getByText(line).waitFor();
  await ask.getByRole('button', { name: 'Stay signed in' }).and(page.locator(':focus')).waitFor();
  await ask.getByRole('button', { name: 'Sign out' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/sign_in'));
}

test("the next user never sees the last user's lab", async () => {
  const own = ownProjects();
  try {
    const hers = await serverProject(3, 'Lena page', JSON.stringify(fourFiles({ 'index.html': '<p>Lena saved</p>' })));
    const { page, context, problems } = await openLab();
    await openFromList(page, 'Lena page');
    await toastShown(page, 'Project loaded successfully');
    await replaceFile(page, 'index.html', '<p id="lena">only Lena</p>');
    // Lena signs out (asked about the unsaved project); another learner signs in on this computer
    await signOutAsking(page, 'An unsaved project in the web lab stays on this computer only, for the next time you sign in here.');
    await signInAs(page, 302);
    await page.goto(`${env.site.url}${lab}`);
    await page.locator('.cm-content').waitFor();
    assert.match(await editorText(page, 'index.html'), /Welcome to the Web Lab/);
    assert.equal(await header(page), 'Project Name');
    assert.equal(await page.frameLocator('iframe[title="editor-preview"]').locator('#lena').count(), 0);
    // Otto's Ctrl+S asks for a name: no save goes out under Lena's id
    const before = posts().length;
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+s');
    await page.getByRole('dialog', { name: 'Save Project' }).waitFor();
    assert.equal(posts().length, before);
    await page.keyboard.press('Escape');
    // his own typing is his: Lena's stays as she left it
    await replaceFile(page, 'index.html', '<p>Otto typed</p>');
    const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('OVXWebDevCode')).sort());
    assert.ok(kept.every((k) => /:(301|302)$/.test(k)), `no project key without its user: ${kept}`);
    assert.match(await page.evaluate(() => localStorage.getItem('OVXWebDevCode:301')), /only Lena/);
    assert.equal(await page.evaluate(() => localStorage.getItem('OVXWebDevCodeId:302')), null);

    // Lena back on this computer: her unsaved project, under her own id
    await signInAs(page, 301);
    await page.reload();
    await page.locator('.cm-content').waitFor();
    assert.equal(await editorText(page, 'index.html'), '<p id="lena">only Lena</p>');
    assert.equal(await header(page), 'Lena page');
    assert.equal((await saveNow(page)).id, hers.id);
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    own.done();
  }
});

test('an unkeyed project of an earlier version goes to the user signing out', async () => {
  // stored before copies had owners, and the lab not opened since
  const storage = { OVXWebDevCode: filesMap({ 'index.html': '<p id="old">before owners</p>' }), OVXWebDevCodeName: 'Old page' };
  const { page, context, problems } = await openPage(env, { role: 3, bridge: true, storage });
  await signOutAsking(page, 'An unsaved project in the web lab stays on this computer only, for the next time you sign in here.');
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('OVXWebDevCode'), localStorage.getItem('OVXWebDevCodeName')]), [null, null]);
  await signInAs(page, 302);
  await page.goto(`${env.site.url}${lab}`);
  await page.locator('.cm-content').waitFor();
  assert.equal(await page.frameLocator('iframe[title="editor-preview"]').locator('#old').count(), 0);
  assert.equal(await header(page), 'Project Name');
  assert.match(await page.evaluate(() => localStorage.getItem('OVXWebDevCode:301')), /before owners/);
  assert.deepEqual(problems, []);
  await context.close();
});

test("a shared project typed over comes back without its owner's id", async () => {
  const own = ownProjects();
  try {
    const ivos = await serverProject(2, 'Shared by Ivo', JSON.stringify(fourFiles({ 'index.html': '<p>Ivo</p>' })));
    const { page, context, problems } = await openLab({ query: `?id=${ivos.id}` });
    await toastShown(page, 'Project loaded successfully');
    await replaceFile(page, 'index.html', '<p id="typed">over Ivo</p>');
    await page.goto(`${env.site.url}${lab}`);
    await page.locator('.cm-content').waitFor();
    assert.equal(await editorText(page, 'index.html'), '<p id="typed">over Ivo</p>');
    await toastShown(page, 'Your unsaved project was restored.');
    // Ivo's id is not Lena's to save under: Save asks for a name of her own
    const before = posts().length;
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+s');
    await page.getByRole('dialog', { name: 'Save Project' }).waitFor();
    assert.equal(posts().length, before);
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    own.done();
  }
});
