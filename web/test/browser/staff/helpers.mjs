// What the staff page suites share: a page opened for one role, the toasts, and picking from a select.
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
