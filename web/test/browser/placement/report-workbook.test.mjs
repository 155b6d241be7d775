import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { startEnvironment, openPage } from '../harness.mjs';
import { installReport } from '../../fake-server/placementReport.mjs';
import { installReportTabs } from '../../fake-server/placementReportTabs.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const reportPath = '/app/placement_preparation/dashboard/details';
const pad = (n) => String(n).padStart(2, '0');
const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};
const failText = 'Could not prepare the report. Please try again.';
const learner = {
  rankings: { data: [], me: { user_id: 301, average_percentage: 62, total_test_taken: 3, total_accuracy: 70 }, min_tests: 3, ranked_total: 0 },
  cards: [{ module_type: 'HR', total_percentage: 60, scored_interviews: 1, total_interviews: 1 }],
  myScores: [{ attachment_id: 9001, topic_id: 51, topic_name: 'Graphs', test_name: 'Graphs set 1', company_name: 'Acme', module: 'COMPANY', percentage: 62, accuracy: 70, answered: 10, duration_seconds: 300, attempted_at: new Date().toISOString() }],
  history: [{ attempt_id: 1, test_name: 'Graphs set 1', topic_name: 'Graphs', company_name: 'Acme', module: 'COMPANY', percentage: 62, started_at: new Date(Date.now() - 600_000).toISOString(), ended_at: new Date().toISOString(), end_reason: 'SUBMITTED' }],
};

async function openReport({ refuseSave = false, failing = [] } = {}) {
  installReport(env.fake, learner, { failing });
  installReportTabs(env.fake, learner);
  const commands = refuseSave ? { save_to_downloads: () => { throw 'Disk full'; } } : {};
  const p = await openPage(env, { role: 3, bridge: { commands } });
  await p.page.goto(p.url(reportPath));
  const button = p.page.getByRole('button', { name: 'Download Excel' });
  await button.and(p.page.locator(':enabled')).waitFor();
  return { ...p, button };
}

test('"Download Excel" saves the sixteen-sheet workbook to Downloads under today\'s name', async () => {
  let release;
  const held = new Promise((resolve) => (release = resolve));
  const { page, problems, context, bridge, button } = await openReport();
  // hold one reply so the busy state can be seen
  env.fake.route('GET /sapi/v1/company/dashboard/details/topicTagsWiseAvg', async () => {
    await held;
    return { status: 200, body: { data: [] } };
  });
  await button.click();
  const busy = page.getByRole('button', { name: 'Preparing…' });
  await busy.waitFor();
  assert.equal(await busy.isDisabled(), true);
  release();
  const name = `placement-report-full-${today()}.xlsx`;
  await page.getByText(`Saved ${name} to Downloads.`).waitFor();
  const saves = bridge.callsOf('save_to_downloads');
  assert.deepEqual(saves.map((c) => c.args.fileName), [name]);
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(Buffer.from(saves[0].args.base64Data, 'base64'));
  assert.equal(wb.worksheets.length, 16);
  assert.equal(wb.worksheets[0].name, 'Summary');
  assert.equal(wb.worksheets[0].getCell('A1').value, 'Placement report: Lena Learner');
  assert.equal(await page.getByRole('button', { name: 'Download Excel' }).isEnabled(), true);
  assert.deepEqual(problems, []);
  await context.close();
});

for (const [name, options, saveCalls] of [
  ['a failing gather', { failing: ['tags'] }, 0],
  ['a save the shell refuses', { refuseSave: true }, 1],
]) {
  test(`${name} shows its notice once and never a success`, async () => {
    const { page, problems, context, bridge, button } = await openReport(options);
    await button.click();
    await page.getByText(failText).waitFor();
    await page.getByRole('button', { name: 'Download Excel' }).and(page.locator(':enabled')).waitFor();
    assert.equal(bridge.callsOf('save_to_downloads').length, saveCalls);
    assert.equal(bridge.state.downloads.size, 0);
    assert.equal(await page.getByText(/Saved .* to Downloads\.|Disk full/).count(), 0);
    assert.equal(await page.getByText(failText).count(), 1);
    // the refused reply and the logged reason are the only complaints
    assert.deepEqual(problems.filter((p) => !/status of 500|workbook failed/.test(p)), []);
    await context.close();
  });
}
