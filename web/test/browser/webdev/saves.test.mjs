// Saves of the web lab over what the server got since: the project's files as it was opened or
// saved are the base; a first save on its way is never sent again unasked; a deleted project's id goes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, until, toastShown, toastsShown } from '../harness.mjs';
import { labHelpers } from './lab.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const { openLab, replaceFile, fourFiles, bearer, serverProject, projectsPanel, openFromList, editorText, ownProjects } = labHelpers(() => env);

const savedElsewhere = (id, title, texts) =>
  fetch(`${env.fake.apiBase}/web_dev`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: bearer(3) },
    body: JSON.stringify({ id, title, code: JSON.stringify(texts) }),
  }).then((r) => assert.equal(r.status, 200));
const projectOnServer = async (id) => {
  const r = await fetch(`${env.fake.apiBase}/web_dev/${id}`, { headers: { Authorization: bearer(3) } });
  return r.status === 200 ? (await r.json()).data : null;
};
const projectList = async () => (await (await fetch(`${env.fake.apiBase}/web_dev`, { headers: { Authorization: bearer(3) } })).json()).data;
const saves = async (page) => (await toastsShown(page)).filter((t) => t === 'Project saved successfully').length;

test('a save never overwrites a newer server copy', async () => {
  const own = ownProjects();
  try {
    const start = fourFiles({ 'index.html': '<p id="a">A</p>', 'style.css': 'p{color:blue}' });
    const cases = [
      // elsewhere another file changed: both changes are kept, without a question
      { elsewhere: { 'style.css': 'p{color:red}' }, choice: null, kept: { 'index.html': '<p>A here</p>', 'style.css': 'p{color:red}' } },
      { elsewhere: { 'index.html': '<p>B</p>' }, choice: 'Keep the newer version', kept: { 'index.html': '<p>B</p>' } },
      { elsewhere: { 'index.html': '<p>B</p>', 'style.css': 'p{color:red}' }, choice: 'Use these edits', kept: { 'index.html': '<p>A here</p>', 'style.css': 'p{color:red}' } },
      { elsewhere: { 'index.html': '<p>B</p>' }, choice: 'Save mine as a new project', kept: { 'index.html': '<p>B</p>' } },
    ];
    const { page, context, problems } = await openLab();
    for (const [i, c] of cases.entries()) {
      const title = `Page ${i}`;
      const project = await serverProject(3, title, JSON.stringify(start));
      const before = await saves(page);
      await openFromList(page, title);
      await page.getByTestId('webdev-project-name').filter({ hasText: title }).waitFor();
      await savedElsewhere(project.id, title, { ...start, ...c.elsewhere });
      await replaceFile(page, 'index.html', '<p>A here</p>');
      await page.getByRole('button', { name: 'Save', exact: true }).click();
      if (c.choice) {
        const dialog = page.getByRole('alertdialog', { name: 'Changed elsewhere since these edits' });
        await dialog.getByText('This project was changed elsewhere since these edits (index.html).').waitFor();
        assert.equal(JSON.parse((await projectOnServer(project.id)).code)['index.html'], '<p>B</p>', `${c.choice}: nothing written before the choice`);
        await dialog.getByRole('button', { name: c.choice }).click();
      }
      if (c.choice === 'Keep the newer version') {
        // nothing of these edits is left to write: the editor shows the newer files, nothing is sent
        await until(async () => (await editorText(page, 'index.html')) === '<p>B</p>', `${title}: the newer files shown`);
        assert.equal(await saves(page), before);
      } else {
        await until(async () => (await saves(page)) === before + 1, `${title}: the save`);
      }
      assert.deepEqual(JSON.parse((await projectOnServer(project.id)).code), { ...start, ...c.kept }, title);
      if (c.choice === 'Save mine as a new project') {
        const copies = (await projectList()).filter((p) => p.title === title);
        assert.equal(copies.length, 2);
        const mine = copies.find((p) => p.id !== project.id);
        assert.equal(JSON.parse(mine.code)['index.html'], '<p>A here</p>');
        assert.equal(await page.evaluate(() => localStorage.getItem('OVXWebDevCodeId:301')), mine.id);
      } else {
        assert.equal(await editorText(page, 'index.html'), c.kept['index.html'], `${title}: the editor shows what the server holds`);
      }
    }
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    own.done();
  }
});

test('an autosave never overwrites a newer server version', async () => {
  const own = ownProjects();
  try {
    const start = fourFiles({ 'index.html': '<p id="a">A</p>', 'style.css': 'p{color:blue}' });
    const project = await serverProject(3, 'Kept page', JSON.stringify(start));
    // Auto Save on: the edit stays on this computer under the project's id across the reload
    const { page, context } = await openLab({ texts: { 'index.html': '<p>demo</p>' } });
    await openFromList(page, 'Kept page');
    await page.getByTestId('webdev-project-name').filter({ hasText: 'Kept page' }).waitFor();
    await replaceFile(page, 'index.html', '<p>A here</p>');
    await page.reload();
    await page.locator('.cm-content').waitFor();
    assert.equal(await editorText(page, 'index.html'), '<p>A here</p>');
    // meanwhile another computer saved the stylesheet
    await savedElsewhere(project.id, 'Kept page', { ...start, 'style.css': 'p{color:red}' });
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await toastShown(page, 'Project saved successfully');
    assert.deepEqual(JSON.parse((await projectOnServer(project.id)).code), { ...start, 'index.html': '<p>A here</p>', 'style.css': 'p{color:red}' });
    assert.equal(await editorText(page, 'style.css'), 'p{color:red}');
    await context.close();
  } finally {
    own.done();
  }
});

test('deleting the open project clears its id', async () => {
  const own = ownProjects();
  try {
    await serverProject(3, 'Short lived', JSON.stringify(fourFiles({ 'index.html': '<p>gone</p>' })));
    const { page, context } = await openLab({ texts: { 'index.html': '<p>demo</p>' } });
    await openFromList(page, 'Short lived');
    await page.getByTestId('webdev-project-name').filter({ hasText: 'Short lived' }).waitFor();
    await page.getByRole('button', { name: 'Your Projects' }).click();
    await projectsPanel(page).getByRole('row').filter({ hasText: 'Short lived' }).getByRole('button', { name: 'Delete' }).click();
    await toastShown(page, 'Project deleted successfully');
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [localStorage.getItem('OVXWebDevCodeId:301'), localStorage.getItem('OVXWebDevCodeName:301')]), [null, null]);
    assert.equal(await page.getByTestId('webdev-project-name').innerText(), 'Project Name');
    assert.equal(await editorText(page, 'index.html'), '<p>gone</p>', 'the files stay');
    const posts = env.fake.requests('POST', '/api/v1/web_dev').length;
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.getByRole('dialog', { name: 'Save Project' }).getByText('Enter your project name and click on save button.').waitFor();
    assert.equal(env.fake.requests('POST', '/api/v1/web_dev').length, posts, 'nothing re-created silently');
    await context.close();
  } finally {
    own.done();
  }
});

test('a reload during a first save makes one project', async () => {
  // the server is slow to make it: the page reloads while the save is on its way
  const hold = {};
  const { projects, done } = ownProjects(hold);
  try {
    let release;
    hold.beforeMaking = new Promise((r) => (release = r));
    const { page, context } = await openLab({ texts: { 'index.html': '<p>first</p>' }, clock: true });
    const posts = () => env.fake.requests('POST', '/api/v1/web_dev').length;
    const before = posts();
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Save Project' });
    await dialog.getByLabel('Project name').fill('Slow page');
    await dialog.getByRole('button', { name: 'Save', exact: true }).click();
    await until(() => posts() === before + 1, 'the first save');
    await page.reload();
    await page.locator('.cm-content').waitFor();

    // the reloaded page does not know the id yet: Save asks before posting again
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    const again = page.getByRole('alertdialog', { name: 'Save Project' });
    await again.getByText('The first save may still be on its way. Create it again?').waitFor();
    await again.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(posts(), before + 1);

    release();
    await until(() => [...(projects.values().next().value ?? new Map()).values()].length === 1, 'the project made');
    // the list is looked at again after waits that double: the project is found and opened
    await until(async () => {
      await page.clock.runFor(2_000);
      return (await page.evaluate(() => localStorage.getItem('OVXWebDevCodeId:301'))) !== null;
    }, 'the project found');
    await page.getByTestId('webdev-project-name').filter({ hasText: 'Slow page' }).waitFor();
    await replaceFile(page, 'index.html', '<p>second</p>');
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await toastShown(page, 'Project saved successfully');
    const mine = [...projects.values().next().value.values()];
    assert.equal(mine.length, 1, 'one project');
    assert.equal(JSON.parse(mine[0].code)['index.html'], '<p>second</p>');
    assert.equal(posts(), before + 2);
    assert.equal(env.fake.requests('POST', '/api/v1/web_dev').at(-1).body.id, mine[0].id);
    await context.close();
  } finally {
    done();
  }
});
