// What the staff page suites share: a page opened for one role, the toasts, and picking from a select.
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
