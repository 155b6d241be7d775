import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { startEnvironment, openPage, cutOffServer, toastsShown, until } from '../harness.mjs';
import { installDashboard, proxyNotConfigured } from '../../fake-server/dashboard.mjs';

let env;
before(async () => {
  env = await startEnvironment();
  installDashboard(env.fake);
});
after(() => env?.close());

const unreachable = 'Engagement needs the analytics service — currently unreachable';

/** The page's own files keep coming while the platform server is out of reach. */
async function cutNetwork(p) {
  await cutOffServer(env, p.context);
}

const notConfigured = 'The analytics service is not set up on the server yet, so this stays empty.';

for (const [name, proxy, text] of [
  ['unreachable (502)', () => ({ status: 502, body: { message: 'Bad gateway' } }), unreachable],
  ['not configured', proxyNotConfigured, notConfigured],
]) {
  test(`an analytics proxy that is ${name} empties only its widgets; the headline figures stay`, async () => {
    installDashboard(env.fake, { proxy });
    const { page, context, problems } = await openPage(env, { role: 1 });
    try {
      await page.goto(`${env.site.url}/panel/?school=11`);
      await page.getByText('12.3k').waitFor();
      await page.getByText(text).first().waitFor();
      // active today, funnel, hourly map, trend, module mix, heat map
      assert.equal(await page.getByText(text).count(), 6);
      assert.equal(await page.getByText('No activation events yet').count(), 0);
      await page.getByRole('link', { name: '30/40 (75%)' }).waitFor();
      assert.match(await page.getByRole('link', { name: '30/40 (75%)' }).getAttribute('href'), /^\/panel\/users-performance\/?\?school_id=12&role=student$/);
      await page.getByRole('cell', { name: 'Priya Pupil' }).first().waitFor();
      assert.deepEqual(problems.filter((m) => !/status of 50[23]/.test(m)), []);
    } finally {
      installDashboard(env.fake);
      await context.close();
    }
  });
}

test('a college whose status cannot be changed says so and its switch goes back', async () => {
  env.fake.route('PATCH /api/v1/school/status/:id', () => ({ status: 500, body: { message: 'nope' } }));
  const { page, context } = await openPage(env, { role: 1 });
  try {
    await page.goto(`${env.site.url}/panel/`);
    const toggle = page.getByRole('switch', { name: 'Status of Harbour College' });
    await toggle.waitFor();
    assert.equal(await toggle.isChecked(), true);
    await toggle.click({ force: true });
    await page.getByText('Unable to update status').waitFor();
    await page.waitForFunction(() => document.querySelector('[aria-label="Status of Harbour College"]')?.checked === true);
    assert.equal(env.fake.requests('PATCH', '/api/v1/school/status/12').length, 1);
  } finally {
    await context.close();
  }
});

test('offline: no saved copy says so; after a visit the figures come back from the saved copies', async () => {
  const p = await openPage(env, { role: 1, bridge: true });
  try {
    await cutNetwork(p);
    await p.page.goto(`${env.site.url}/panel/?school=12`);
    await p.page.getByText("You're offline — no saved copy of this view.").first().waitFor();
    await p.context.unroute(`${env.site.url}/**`);
    await p.context.setOffline(false);
    await p.page.goto(`${env.site.url}/panel/?school=12`);
    await p.page.getByText('12.3k').waitFor();
    await p.page.getByText('75% converted from the previous step').waitFor();
    await p.page.getByRole('cell', { name: 'Priya Pupil' }).first().waitFor();
    await cutNetwork(p);
    await p.page.reload();
    await p.page.getByText('12.3k').waitFor();
    await p.page.getByText('Signed up').waitFor();
    await p.page.getByRole('cell', { name: 'Priya Pupil' }).first().waitFor();
    assert.equal(await p.page.getByText("You're offline — no saved copy of this view.").count(), 0);
  } finally {
    await p.context.close();
  }
});

test('choosing an institute keeps it in ?school= and asks for its figures', async () => {
  const { page, context, problems } = await openPage(env, { role: 1 });
  try {
    await page.goto(`${env.site.url}/panel/`);
    await page.getByRole('textbox', { name: 'Institute' }).click();
    await page.getByRole('option', { name: 'Harbour College' }).click();
    await page.waitForURL((u) => u.searchParams.get('school') === '12');
    await page.getByText('12.3k').waitFor();
    assert.ok(env.fake.requests('GET', '/api/v1/admin/dashboard/analytics').some((r) => r.query.id === '12'));
    const priya = page.getByRole('row').filter({ hasText: 'Priya Pupil' }).first();
    await priya.getByText('Highly active').waitFor();
    await priya.getByRole('button', { name: 'Report of Priya Pupil' }).click();
    const drawer = page.getByRole('dialog', { name: 'Priya Pupil' });
    await drawer.getByText('Hours engaged · 90d').waitFor();
    // titles are text, never markup; a quiz without a title is named by its id
    await drawer.getByRole('listitem', { name: 'Limits <b>and</b> series: 80%' }).waitFor();
    await drawer.getByRole('listitem', { name: 'Quiz #42: 20%' }).waitFor();
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('users performance: "Export to Excel" hands the shell a workbook with the seven columns', async () => {
  const { page, context, bridge, problems } = await openPage(env, { role: 1, bridge: true });
  try {
    await page.goto(`${env.site.url}/panel/users-performance/?school_id=11&role=student`);
    await page.getByRole('cell', { name: 'Priya Pupil' }).waitFor();
    const [list] = env.fake.requests('POST', '/api/v1/admin/dashboard/user/list').slice(-1);
    assert.equal(list.body.school_id, '11');
    assert.equal(list.body.role, 'student');
    await page.getByRole('button', { name: 'Export to Excel' }).click();
    await page.getByText('Excel file exported successfully').waitFor();
    const [saved] = bridge.callsOf('save_to_downloads');
    const workbook = new ExcelJS.Workbook();
    await workbook.xlsx.load(Buffer.from(saved.args.base64Data, 'base64'));
    const sheet = workbook.worksheets[0];
    assert.deepEqual(sheet.getRow(1).values.slice(1), ['S.No', 'Name', 'Email', 'Course', 'Quiz Performance', 'Quizzes Attempted', 'Login Count']);
    assert.deepEqual(sheet.getRow(2).values.slice(1), [1, 'Priya Pupil', 'priya@example.test', 'BSc Maths', '82.5%', 6, 14]);
    assert.equal(sheet.rowCount, 3);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('one toast per export on users performance: the spreadsheet and the PDF each say their word once', async () => {
  const { page, context, bridge, problems } = await openPage(env, { role: 1, bridge: true });
  try {
    await page.goto(`${env.site.url}/panel/users-performance/?school_id=11&role=student`);
    await page.getByRole('cell', { name: 'Priya Pupil' }).waitFor();
    for (const [button, word] of [['Export to Excel', 'Excel file exported successfully'], ['Export to PDF', 'PDF exported successfully']]) {
      await page.getByRole('button', { name: button }).click();
      await page.getByText(word).waitFor();
      // the export is over once its button takes clicks again
      await until(() => page.getByRole('button', { name: button }).isEnabled(), 'the export to end');
      await page.waitForTimeout(300);
    }
    assert.deepEqual(await toastsShown(page), ['Excel file exported successfully', 'PDF exported successfully']);
    assert.deepEqual(bridge.callsOf('save_to_downloads').map((c) => c.args.fileName), ['Students_Performance.xlsx', 'Students_Performance.pdf']);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the institute count reads loading until the institute list has come, then its length', async () => {
  let release;
  const held = new Promise((resolve) => (release = resolve));
  env.fake.route('GET /api/v1/school', async () => {
    await held;
    return { status: 200, body: { data: [{ id: 11, name: 'Fixture School' }, { id: 12, name: 'Harbour College' }], total_schools: 2 } };
  });
  const { page, context, problems } = await openPage(env, { role: 1 });
  try {
    await page.goto(`${env.site.url}/panel/`);
    const card = page.locator('.mantine-Paper-root, section, div').filter({ has: page.getByText('Institutes', { exact: true }) }).last();
    await page.getByText('Loading institutes', { exact: true }).waitFor();
    assert.equal(await card.getByText('0', { exact: true }).count(), 0, 'no count before the list');
    release();
    await page.getByText('Loading institutes', { exact: true }).waitFor({ state: 'detached' });
    await card.getByText('2', { exact: true }).waitFor();
    assert.deepEqual(problems, []);
  } finally {
    release();
    installDashboard(env.fake);
    await context.close();
  }
});
