// What the staff page suites share: a page opened for one role, the toasts, picking from a select,
// table rows and filled forms.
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
