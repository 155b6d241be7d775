// The SQL lab page with the bridge stand-in, and running text in its editor.
import { visit } from '../harness.mjs';

export const labPath = '/virtual_labs/sql/';

export async function openLab(env, options = {}) {
  const p = await visit(env, { role: 3, bridge: true, ...options }, labPath);
  await ready(p.page);
  // Lab notifications last a second: keep every text they showed.
  await p.page.evaluate(() => {
    window.__sqlNotices = [];
    const box = document.querySelector('[data-testid=sql-notices]');
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) window.__sqlNotices.push(n.textContent);
    }).observe(box, { childList: true });
  });
  return p;
}

export async function ready(page) {
  await page.locator('.sql-lab .cm-content').waitFor();
  await page.getByRole('button', { name: 'Run Query' }).and(page.locator(':enabled')).waitFor();
}

/** Puts `text` in the editor, runs it and gives the message the run showed. */
export async function runSql(page, text) {
  const before = Number(await page.getByTestId('sql-results').getAttribute('data-run'));
  await page.locator('.sql-lab .cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.insertText(text);
  await page.getByRole('button', { name: 'Run Query' }).click();
  await page.locator(`[data-testid=sql-results][data-run="${before + 1}"]`).waitFor();
  return (await page.getByTestId('sql-message').innerText()).trim();
}

/** The result table's cells, row by row. */
export async function resultRows(page) {
  return page
    .getByRole('table', { name: 'Query results' })
    .locator('tbody tr')
    .evaluateAll((rows) => rows.map((r) => [...r.querySelectorAll('td')].map((td) => td.textContent)));
}

export const notices = (page) => page.evaluate(() => window.__sqlNotices);
