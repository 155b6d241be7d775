// What the staff page suites share: a page opened for one role, the toasts, picking from a select,
// table rows, filled forms and saved PDFs.
import assert from 'node:assert/strict';
import { openPage } from '../harness.mjs';

/** Opens `path` for `role` (options as openPage takes them). */
export async function openAs(env, role, path, options = {}) {
  const p = await openPage(env, { role, ...options });
  await p.page.goto(p.url(path));
  return p;
}

export const toasts = (page) => page.locator('#toast-root');

/** Opens the select labelled `label` inside `scope` and picks `option`. */
export async function pick(page, scope, label, option) {
  await scope.getByRole('textbox', { name: label, exact: true }).click();
  await page.getByRole('option', { name: option, exact: true }).click();
}

/** Opens Add Employee and fills it in for Nia New (nia@example.test) with `role`; the dialog, not yet sent. */
export async function fillNewEmployee(page, role) {
  await page.getByRole('button', { name: 'Add Employee' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Employee' });
  await dialog.getByLabel('First Name').fill('Nia');
  await dialog.getByLabel('Last Name').fill('New');
  await dialog.getByLabel('User Name').fill('nia@example.test');
  await dialog.getByLabel('Password').fill('secret-1');
  await pick(page, dialog, 'Role', role);
  return dialog;
}

/** The bytes of the last file named `fileName` the page saved to Downloads through the bridge. */
export function savedBytes(bridge, fileName) {
  const saved = bridge.callsOf('save_to_downloads').filter((c) => c.args.fileName === fileName).at(-1);
  assert.ok(saved, `${fileName} was not saved`);
  return Buffer.from(saved.args.base64Data, 'base64');
}

/** The text of every page of a PDF, the pieces of a page joined by blanks. */
export async function pdfText(bytes) {
  const pdfjs = await import('pdfjs-dist/legacy/build/pdf.mjs');
  const doc = await pdfjs.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false, verbosity: 0 }).promise;
  const out = [];
  for (let i = 1; i <= doc.numPages; i++) out.push((await (await doc.getPage(i)).getTextContent()).items.map((item) => item.str).join(' '));
  await doc.destroy();
  return out.join('\n');
}

/** The table row holding a cell named exactly `name`. */
export const row = (page, name) => page.getByRole('row').filter({ has: page.getByRole('cell', { name, exact: true }) });

/**
 * An administrator's page with the program's cache behind it (the harness behind the bridge),
 * on `path`; `notReloaded()` tells that it was never loaded again since.
 */
export async function openWithCache(env, path) {
  const p = await openAs(env, 1, path, { bridge: true });
  await p.page.evaluate(() => (window.__samePage = true));
  return { ...p, notReloaded: async () => (await p.page.evaluate(() => window.__samePage)) === true };
}

/** Waits until the form's text fields hold `values` (label → value). */
export async function filled(page, values) {
  for (const [label, value] of Object.entries(values)) {
    const field = page.getByRole('textbox', { name: label, exact: true });
    await page.waitForFunction(([el, v]) => el.value === v, [await field.elementHandle(), value]);
  }
}
