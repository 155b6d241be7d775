// Helpers shared by the IDE suites that work with projects.
export const learner = 301;
export const b64 = (s) => Buffer.from(s, 'utf8').toString('base64');
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function until(fn, what, seconds = 30) {
  for (let i = 0; i < seconds * 20; i++) {
    if (await fn()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Replaces the editor's code and saves it as a new project synced with the account. */
export async function saveAs(page, name, code) {
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(code);
  await page.keyboard.press('Control+S');
  const dialog = page.getByRole('dialog', { name: 'Save project' });
  await dialog.getByLabel('Project name').fill(name);
  await dialog.getByLabel('Sync with my account').check();
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.waitFor({ state: 'detached' });
}
