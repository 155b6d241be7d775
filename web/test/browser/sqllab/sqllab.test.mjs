// The SQL lab in the test export: the engine from "/sql-wasm.wasm", limits, transactions over
// write-backs and reloads, a query that does not end, export and import through the bridge stand-in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, toastsShown, until } from '../harness.mjs';
import { openLab, ready, resultRows, runSql, notices, labPath } from './support.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const today = () => {
  const d = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

test('the engine is served with the export; limits and refusals show their texts', async () => {
  const wasm = await fetch(`${env.site.url}/sql-wasm.wasm`);
  assert.equal(wasm.headers.get('content-type'), 'application/wasm');
  assert.deepEqual([...new Uint8Array(await wasm.arrayBuffer()).slice(0, 4)], [0, 0x61, 0x73, 0x6d]);

  const { page, context } = await openLab(env);
  await page.getByText('Execute a SELECT query to see results here').waitFor();
  assert.equal(await runSql(page, '-- just a note\n/* and a block */'), 'No valid SQL statements found (only comments detected)');

  const fourteen = Array.from({ length: 14 }, (_, i) => `CREATE DATABASE d${i + 1};`).join('\n');
  assert.match(await runSql(page, fourteen), /^Query executed successfully\. 1 row returned\. \(\d+\.\d\dms\)$/);
  await page.getByRole('tab', { name: 'Databases (15)' }).waitFor();
  assert.equal(await runSql(page, 'CREATE DATABASE d15'), 'Database limit reached! Maximum 15 databases allowed.');
  assert.equal(await runSql(page, 'DROP DATABASE default'), 'Cannot drop the default database');

  const hundred = Array.from({ length: 100 }, (_, i) => `(${i})`).join(', ');
  await runSql(page, `CREATE TABLE t (a INT); INSERT INTO t VALUES ${hundred}`);
  assert.equal(
    await runSql(page, 'INSERT INTO t VALUES (101)'),
    "Row limit reached! Maximum 100 rows allowed per table. Table 't' has 100 rows. Cannot insert 1 more row.",
  );

  await runSql(page, "CREATE TABLE notes (body VARCHAR(50)); INSERT INTO notes VALUES ('my date; now()')");
  assert.match(await runSql(page, 'SELECT body FROM notes'), /1 row returned/);
  assert.deepEqual(await resultRows(page), [['my date; now()']]);
  await context.close();
});

test('the run message stays in sight above a result scrolled to its end', async () => {
  const { page, context } = await openLab(env);
  const rows = Array.from({ length: 90 }, (_, i) => `(${i}, 'row ${i}')`).join(', ');
  await runSql(page, `CREATE TABLE many (n INT, label VARCHAR(20)); INSERT INTO many VALUES ${rows}`);
  assert.match(await runSql(page, 'SELECT n, label FROM many ORDER BY n'), /^Query executed successfully\. 90 rows returned\./);
  const scroller = page.getByTestId('sql-rows');
  const scrolled = await scroller.evaluate((el) => {
    el.scrollTop = el.scrollHeight;
    return el.scrollTop > 0;
  });
  assert.ok(scrolled, 'the result is taller than its pane');
  await page.getByRole('table', { name: 'Query results' }).getByText('row 89', { exact: true }).waitFor();
  // what is drawn at the message's place is the message itself, inside the results pane
  const seen = await page.getByTestId('sql-message').evaluate((m) => {
    const r = m.getBoundingClientRect();
    const pane = m.closest('section').getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return { onTop: m.contains(hit), inside: r.top >= pane.top && r.bottom <= pane.bottom, height: r.height };
  });
  assert.deepEqual(seen, { onTop: true, inside: true, height: seen.height });
  assert.ok(seen.height > 0);
  await context.close();
});

test('a transaction over two runs is committed or rolled back, and a reload keeps what was written', async () => {
  for (const [end, shown, rows] of [
    ['COMMIT', 'Transaction committed', [['1'], ['2']]],
    ['ROLLBACK', 'Transaction rolled back', [['1']]],
  ]) {
    const { page, context } = await openLab(env);
    await runSql(page, 'CREATE TABLE t (a INT); INSERT INTO t VALUES (1); START TRANSACTION; INSERT INTO t VALUES (2)');
    assert.deepEqual(await resultRows(page), [['Transaction started']]);
    await runSql(page, end);
    assert.deepEqual(await resultRows(page), [[shown]]);
    await page.reload();
    await ready(page);
    await runSql(page, 'SELECT a FROM t ORDER BY a');
    assert.deepEqual(await resultRows(page), rows, end);
    await context.close();
  }

  // Left open at the reload: the stored copy is the one from before the transaction.
  const { page, context } = await openLab(env);
  await runSql(page, 'CREATE TABLE t (a INT); INSERT INTO t VALUES (1); START TRANSACTION; INSERT INTO t VALUES (2)');
  await page.reload();
  await ready(page);
  await runSql(page, 'SELECT a FROM t');
  assert.deepEqual(await resultRows(page), [['1']]);
  await context.close();
});

test('a reload keeps the databases, their tables and the history', async () => {
  const { page, context } = await openLab(env);
  await runSql(page, "CREATE DATABASE shop; USE shop; CREATE TABLE items (name TEXT); INSERT INTO items VALUES ('pen')");
  assert.ok((await notices(page)).includes('Switched to database: shop'));
  assert.equal(await page.getByTestId('sql-current').textContent(), 'shop');
  await page.reload();
  await ready(page);
  await page.getByRole('tab', { name: 'Databases (2)' }).waitFor();
  await page.getByRole('button', { name: 'shop', exact: true }).click();
  // the switch is drawn a frame after the click
  await page.waitForFunction(() => document.querySelector('[data-testid="sql-current"]')?.textContent === 'shop');
  await page.getByTestId('sql-tables').getByRole('button', { name: 'items' }).click();
  await page.getByRole('table', { name: 'Query results' }).waitFor();
  assert.deepEqual(await resultRows(page), [['pen']]);
  await page.getByRole('tab', { name: 'Recent' }).click();
  await page.getByTestId('sql-history').getByText("CREATE DATABASE shop; USE shop; CREATE TABLE items...").waitFor();
  await context.close();
});

test('export hands the file to the Downloads folder with one toast, inside a transaction the committed file; importing it back restores its tables; other files are refused', async () => {
  const { page, context, bridge } = await openLab(env);
  await runSql(page, "CREATE TABLE kept (v TEXT); INSERT INTO kept VALUES ('x')");
  await page.getByRole('button', { name: 'Export' }).click();
  const name = `default_${today()}.db`;
  await page.locator('.toast').filter({ hasText: 'Database exported successfully' }).getByRole('button', { name: 'Show in folder' }).waitFor();
  assert.deepEqual(await toastsShown(page), ['Database exported successfully']);
  const file = bridge.state.downloads.get(name);
  assert.equal(file.subarray(0, 15).toString('latin1'), 'SQLite format 3');

  // an open transaction: the file is the committed database, and the toast says so
  await runSql(page, "BEGIN TRANSACTION; INSERT INTO kept VALUES ('uncommitted')");
  await page.getByRole('button', { name: 'Export' }).click();
  await page.locator('.toast').filter({ hasText: "Database exported successfully. The open transaction's changes are not in the file until you COMMIT." }).waitFor();
  await until(() => bridge.state.downloads.size === 2, 'the second file');
  const during = bridge.state.downloads.get(name.replace('.db', ' (2).db'));
  assert.equal(during.subarray(0, 15).toString('latin1'), 'SQLite format 3');
  assert.equal(during.includes('uncommitted'), false, 'the open transaction stays out of the file');
  assert.equal((await notices(page)).filter((n) => /export/i.test(n)).length, 0);
  await runSql(page, 'ROLLBACK');

  await page.getByRole('button', { name: 'Clear Database' }).click();
  await page.getByRole('dialog', { name: 'Clear Database' }).getByRole('button', { name: 'Clear' }).click();
  await page.getByTestId('sql-tables').getByText('No tables').waitFor();

  const input = page.getByTestId('sql-import');
  await input.setInputFiles({ name: 'notes.db', mimeType: 'application/octet-stream', buffer: Buffer.from('just some text, not a database\n') });
  await page.waitForFunction(() => window.__sqlNotices.includes('Failed to import database'));
  await page.getByTestId('sql-tables').getByText('No tables').waitFor();

  await input.setInputFiles({ name: name, mimeType: 'application/x-sqlite3', buffer: file });
  await page.waitForFunction(() => window.__sqlNotices.includes('Database imported successfully'));
  await page.getByTestId('sql-tables').getByRole('button', { name: 'kept' }).waitFor();
  await runSql(page, 'SELECT v FROM kept');
  assert.deepEqual(await resultRows(page), [['x']]);

  await page.getByRole('button', { name: 'Full screen' }).click();
  await page.getByRole('button', { name: 'Exit full screen' }).waitFor();
  assert.equal(bridge.callsOf('plugin:window|set_fullscreen').at(-1).args.value, true);
  await context.close();
});

// Held by the query, the page would never answer: the bound turns that into a failure.
test('a query that does not end leaves the page free; Stop ends it and the next one runs; leaving the page ends it', { timeout: 60_000 }, async () => {
  const { page, context } = await openLab(env);
  await runSql(page, "CREATE DATABASE shop; USE shop; CREATE TABLE items (name TEXT); INSERT INTO items VALUES ('pen')");
  // the open transaction is not committed by Stop either
  await runSql(page, "START TRANSACTION; INSERT INTO items VALUES ('ink')");
  const endless = 'WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n';
  const start = async () => {
    await page.locator('.sql-lab .cm-content').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText(endless);
    await page.keyboard.press('Control+Enter');
    await page.getByRole('button', { name: 'Running...' }).waitFor();
  };

  await start();
  // A frame is painted and the editor takes keys while the engine works: neither could happen
  // before the query ended if it ran on the page's thread.
  assert.equal(await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(document.querySelector('[data-testid=sql-current]').textContent)))), 'shop');
  await page.keyboard.press('End');
  await page.keyboard.insertText(';');
  assert.equal((await page.locator('.sql-lab .cm-content').innerText()).trim(), `${endless};`);
  assert.equal(await page.getByRole('button', { name: 'Running...' }).isDisabled(), true);

  const before = Number(await page.getByTestId('sql-results').getAttribute('data-run'));
  await page.getByRole('button', { name: 'Stop' }).click();
  await page.locator(`[data-testid=sql-results][data-run="${before + 1}"]`).waitFor();
  assert.equal((await page.getByTestId('sql-message').innerText()).trim(), 'Query stopped');
  assert.equal(await page.getByRole('button', { name: 'Stop' }).count(), 0);
  // the databases as last written back, on the same current database
  assert.equal(await page.getByTestId('sql-current').textContent(), 'shop');
  assert.match(await runSql(page, 'SELECT name FROM items'), /1 row returned/);
  assert.deepEqual(await resultRows(page), [['pen']]);
  await page.getByRole('tab', { name: 'Databases (2)' }).waitFor();

  await start();
  await page.evaluate(() => window.next.router.push('/virtual_labs/'));
  await page.waitForURL((u) => u.pathname === '/virtual_labs/');
  await page.evaluate((path) => window.next.router.push(path), labPath);
  await ready(page);
  assert.match(await runSql(page, 'SELECT 1'), /1 row returned/);
  assert.deepEqual(await resultRows(page), [['1']]);
  await context.close();
});
