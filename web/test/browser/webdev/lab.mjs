// The web lab's pages in the suites: the lab opened with a stored project, the server's projects
// of a user, the Your Projects panel and the editor's files.
import assert from 'node:assert/strict';
import { openPage } from '../harness.mjs';
import { mintToken, tokenUser } from '../../fake-server/server.mjs';
import { webdevRoutes } from '../../fake-server/webdev.mjs';
import { userByRole } from '../../fake-server/fixtures.mjs';

/** The helpers over the suite's environment (`env()` answers it once it has started). */
export function labHelpers(env) {
  const lab = '/virtual_labs/web/';
  const filesMap = (texts) =>
    JSON.stringify(Object.fromEntries(['index.html', 'style.css', 'style.scss', 'script.js'].map((n) => [n, { name: n, value: texts[n] ?? '' }])));

  /** The lab with autosave on and `texts` as the stored project. */
  async function openLab({ texts, name, query = '', clock = false } = {}) {
    const storage = { autoComplete: 'false' };
    if (texts) Object.assign(storage, { OVXWebDevAutosave: 'true', OVXWebDevCode: filesMap(texts) });
    if (name) storage.OVXWebDevCodeName = name;
    const p = await openPage(env(), { role: 3, bridge: true, storage });
    if (clock) await p.page.clock.install();
    await p.page.goto(p.url(`${lab}${query}`));
    await p.page.locator('.cm-content').waitFor();
    return { ...p, preview: p.page.frameLocator('iframe[title="editor-preview"]') };
  }

  const toast = (page, text) => page.getByText(text, { exact: true }).first().waitFor();

  async function replaceFile(page, name, text) {
    await page.getByRole('tab', { name, exact: true }).click();
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText(text);
  }

  const fourFiles = (texts) => Object.fromEntries(['index.html', 'style.css', 'style.scss', 'script.js'].map((n) => [n, texts[n] ?? '']));

  const bearer = (role) => {
    const { password, issued_certificates, ...claims } = userByRole(role);
    return `Bearer ${mintToken(claims)}`;
  };

  /** A project saved on the server by the user of `role`, as the lab saves one; answers its record. */
  async function serverProject(role, title, code) {
    const r = await fetch(`${env().fake.apiBase}/web_dev`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: bearer(role) },
      body: JSON.stringify({ id: '', title, code }),
    });
    assert.equal(r.status, 200);
    return (await r.json()).data;
  }

  const projectsPanel = (page) => page.getByRole('dialog', { name: 'Your Projects' });
  async function openFromList(page, title) {
    if (!(await projectsPanel(page).isVisible())) await page.getByRole('button', { name: 'Your Projects' }).click();
    await projectsPanel(page).getByRole('row').filter({ hasText: title }).getByRole('button', { name: 'Open', exact: true }).click();
  }

  const editorText = async (page, file) => {
    await page.getByRole('tab', { name: file, exact: true }).click();
    return page.locator('.cm-content').innerText();
  };

  /** A project store of the case's own, so its projects neither crowd the list nor meet other cases'; `done` puts the default back. */
  function ownProjects(hold = {}) {
    const projects = new Map();
    const routes = webdevRoutes(tokenUser, projects, hold);
    for (const [key, handler] of Object.entries(routes)) env().fake.route(key, handler);
    return { projects, done: () => Object.keys(routes).forEach((key) => env().fake.restore(key)) };
  }

  return { lab, filesMap, openLab, toast, replaceFile, fourFiles, bearer, serverProject, projectsPanel, openFromList, editorText, ownProjects };
}
