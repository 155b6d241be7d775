import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, visit, toastsShown, until as waitUntil } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const ok = (body) => () => ({ status: 200, body });
const sentence = 'The quick brown fox jumps over the lazy dog near the river bank today.';
const pad = (n) => String(n).padStart(2, '0');
/** A local "YYYY-MM-DD" `n` days from now, as the page's date fields hold it. */
const dayFromNow = (n) => {
  const d = new Date(Date.now() + n * 86_400_000);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

test('attendance: the cards take green, yellow and red; a day lists its lectures and their marks', async () => {
  env.fake.route('GET /api/v1/user/student/semesters', ok({ data: [{ sub_cat_id: 41, sub_cat_name: 'Semester 1' }, { sub_cat_id: 42, sub_cat_name: 'Semester 2' }] }));
  const cards = { 41: [10, 8, 10, 7], 42: [10, 6, 0, 0] };
  env.fake.route('GET /api/v1/admin/attendence/cards/student', (req, body, params, url) => {
    const [total_lectures, total_present, month_lectures, month_present] = cards[url.searchParams.get('sub_cat_id')];
    return { status: 200, body: { total_lectures, total_present, month_lectures, month_present } };
  });
  const today = dayFromNow(0);
  env.fake.route('GET /api/v1/teacher/lecture/new', ok({
    data: [
      { lecture_id: 1, course_title: 'Algebra', start_time: `${today}T09:00:00`, end_time: `${today}T10:00:00`, attendence: [{ is_present: 1 }] },
      { lecture_id: 1, course_title: 'Algebra', start_time: `${today}T09:00:00`, end_time: `${today}T10:00:00`, attendence: [{ is_present: 1 }] },
      { lecture_id: 2, course_title: 'Far future', start_time: `${dayFromNow(3)}T09:00:00`, end_time: `${dayFromNow(3)}T10:00:00` },
    ],
  }));
  const { page, context, problems } = await visit(env, { role: 3 }, '/app/attendance/');
  try {
    const tone = (label) => page.getByLabel(label, { exact: true }).getAttribute('data-tone');
    await page.getByText('80.0%').waitFor();
    assert.equal(await tone('Total Attendance'), 'green');
    assert.equal(await tone('This Month Attendance'), 'yellow');
    await page.getByText('8 / 10').waitFor();
    const lectures = env.fake.requests('GET', '/api/v1/teacher/lecture/new');
    assert.ok(lectures.length >= 1 && lectures.every((r) => r.query.subcategory_id === '41' && r.query.limit === '0'));

    const longToday = new Date().toLocaleDateString('en-US', { month: 'long', day: 'numeric', year: 'numeric' });
    await page.getByRole('gridcell', { name: longToday }).click();
    const day = page.getByRole('dialog', { name: /^Lectures for / });
    await day.getByRole('button', { name: /Algebra/ }).click();
    const details = page.getByRole('dialog', { name: 'Lecture Details: Algebra' });
    await details.getByText('Present', { exact: true }).waitFor();
    await details.getByRole('button', { name: 'Close' }).first().click();
    await page.keyboard.press('Escape');
    assert.equal(await page.getByText('Far future').count(), 0);

    await page.getByRole('textbox', { name: 'Semesters' }).click();
    await page.getByRole('option', { name: 'Semester 2' }).click();
    await page.getByText('60.0%').waitFor();
    assert.equal(await tone('Total Attendance'), 'red');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('leave: an end before the start is refused without a POST; a valid leave posts the chosen days', async () => {
  let leaves = [];
  env.fake.route('GET /api/v1/student/leave', () => ({ status: 200, body: { leaves } }));
  env.fake.route('POST /api/v1/student/leave', (req, body) => {
    leaves = [{ leave_id: 5, ...body }];
    return { status: 200, body: { message: 'ok' } };
  });
  const { page, context, problems } = await openPage(env, { role: 3, timezoneId: 'Asia/Kolkata' });
  try {
    await page.goto(`${env.site.url}/app/timetable/leave/`);
    await page.getByText('No leaves yet').waitFor();
    await page.getByRole('button', { name: '+ Apply for Leave' }).click();
    const dialog = page.getByRole('dialog', { name: 'Apply for Leave' });
    await dialog.getByLabel('Leave Reason').fill('Family wedding');
    const start = dayFromNow(3);
    await dialog.getByLabel('Leave Start Date').fill(start);
    await dialog.getByLabel('Leave End Date').fill(dayFromNow(2));
    await dialog.getByRole('button', { name: 'Submit' }).click();
    await dialog.getByText('Leave end date cannot be before start date').waitFor();
    assert.equal(env.fake.requests('POST', '/api/v1/student/leave').length, 0);

    const end = dayFromNow(4);
    await dialog.getByLabel('Leave End Date').fill(end);
    await dialog.getByRole('button', { name: 'Submit' }).click();
    await page.getByText('Leave added successfully').waitFor();
    const [sent] = env.fake.requests('POST', '/api/v1/student/leave');
    // noon at +05:30 is 06:30 UTC on the same day
    assert.equal(sent.body.leave_start_date, `${start}T06:30:00.000Z`);
    assert.equal(sent.body.leave_end_date, `${end}T06:30:00.000Z`);
    assert.equal(sent.body.leave_user_id, 301);
    await page.getByRole('cell', { name: 'Family wedding', exact: true }).waitFor();
    await page.getByRole('button', { name: 'Delete leave Family wedding' }).waitFor();
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('purchases: "Download Invoice" hands the shell purchases_invoice.pdf with one toast; a saved plagiarism report too', async () => {
  env.fake.route('GET /api/v1/admin/purchase', ok({
    data: [{ id: 9, student_name: 'Lena Learner', classes_names: 'BSc', subject_names: 'Sem 1', paid: { Bool: true, Valid: true }, original_price: 1000, discount: 100, credits_used: 50, price: 850, date: '2026-01-05T00:00:00Z' }],
    total_purchases: 1,
  }));
  const { page, context, bridge, problems } = await openPage(env, { role: 3, bridge: true });
  try {
    await page.goto(`${env.site.url}/app/purchases/`);
    await page.getByRole('cell', { name: '₹850' }).waitFor();
    const invoice = page.getByRole('button', { name: 'Download Invoice' });
    await invoice.click();
    const said = page.locator('.toast').filter({ hasText: 'Purchases invoice downloaded successfully' });
    await said.waitFor();
    await said.getByRole('button', { name: 'Show in folder' }).waitFor();
    await waitUntil(() => invoice.isEnabled(), 'the invoice button back');
    assert.deepEqual(await toastsShown(page), ['Purchases invoice downloaded successfully']);
    const [saved] = bridge.callsOf('save_to_downloads');
    assert.equal(saved.args.fileName, 'purchases_invoice.pdf');
    assert.equal(Buffer.from(saved.args.base64Data, 'base64').subarray(0, 4).toString(), '%PDF');

    env.fake.route('GET /api/v1/plag/get_credits', ok({ credits: 0 }));
    env.fake.route('GET /api/v1/plag/reports', ok({
      reports: [{ id: 5, title: 'River essay', check_type: 'free', created_at: '2026-01-05T00:00:00Z', input_text: sentence, report_data: JSON.stringify({ similarity_score: 12, severity: 'low', matches: [] }) }],
      total: 1,
      page: 1,
    }));
    await page.goto(`${env.site.url}/app/research-assistant/`);
    await page.getByRole('button', { name: 'Download River essay' }).click();
    await page.locator('.toast').filter({ hasText: 'Report downloaded successfully' }).getByRole('button', { name: 'Show in folder' }).waitFor();
    await waitUntil(() => bridge.callsOf('save_to_downloads').length === 2, 'the report saved');
    assert.match(bridge.callsOf('save_to_downloads')[1].args.fileName, /^plagiarism-report-\d+\.pdf$/);
    assert.deepEqual(await toastsShown(page), ['Report downloaded successfully']);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('research assistant: 49 characters are refused; a free check polled to success shows the report', async () => {
  env.fake.route('GET /api/v1/plag/get_credits', ok({ credits: 4 }));
  env.fake.route('GET /api/v1/plag/reports', ok({ reports: [], total: 0, page: 1 }));
  env.fake.route('POST /api/v1/plag/check/free', ok({ op_key: 'op-9' }));
  const replies = [{ status: 'processing' }, { status: 'processing' }, { status: 'success', result: { similarity_score: 41.6, severity: 'medium', matches: [{ title: 'River notes', url: 'https://a.example/river', similarity: 0.42 }] } }];
  env.fake.route('GET /sapi/v1/insert/excel/status', () => ({ status: 200, body: replies.shift() ?? { status: 'processing' } }));
  const { page, context, problems } = await openPage(env, { role: 3 });
  try {
    await page.clock.install();
    await page.goto(`${env.site.url}/app/research-assistant/`);
    await page.getByText('Credits: 4').waitFor();
    const box = page.getByLabel('Text to check');
    await box.fill('x'.repeat(49));
    await page.getByText('49 / 10000 chars').waitFor();
    await page.getByRole('button', { name: 'Check Plagiarism' }).click();
    await page.getByText('Minimum 50 characters required').first().waitFor();
    assert.equal(env.fake.requests('POST', '/api/v1/plag/check/free').length, 0);

    await box.fill(sentence);
    await page.getByRole('button', { name: 'Check Plagiarism' }).click();
    const until = (n) => waitUntil(() => env.fake.requests('GET', '/sapi/v1/insert/excel/status').length >= n, `status request ${n}`);
    await until(1);
    await page.clock.runFor(2_100);
    await until(2);
    await page.clock.runFor(2_100);
    await page.getByText('Plagiarism Analysis Report').waitFor();
    await page.getByText('MEDIUM RISK').waitFor();
    await page.getByText('42%').first().waitFor();
    await page.getByRole('link', { name: 'River notes' }).waitFor();
    const [started] = env.fake.requests('POST', '/api/v1/plag/check/free');
    assert.deepEqual(started.body, { text: sentence, language: 'en' });
    const polls = env.fake.requests('GET', '/sapi/v1/insert/excel/status');
    assert.equal(polls.length, 3);
    assert.ok(polls.every((r) => r.query.operation_id === 'op-9'));
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('research assistant in the staff area: role 1 sees no credits', async () => {
  env.fake.route('GET /api/v1/plag/reports', ok({ reports: [], total: 0, page: 1 }));
  const before = env.fake.requests('GET', '/api/v1/plag/get_credits').length;
  const { page, context, problems } = await visit(env, { role: 1 }, '/panel/research-assistant/');
  try {
    await page.getByRole('button', { name: 'Premium Check' }).waitFor();
    await page.getByText('Start checking your text to see your reports here.').waitFor();
    assert.equal(await page.getByText(/Credits:/).count(), 0);
    assert.equal(env.fake.requests('GET', '/api/v1/plag/get_credits').length, before);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('timetable: the week starts half an hour before the first lecture; a lecture opens its details', async () => {
  env.fake.route('GET /api/v1/user/student/semesters', ok({ data: [{ sub_cat_id: 41, sub_cat_name: 'Semester 1' }] }));
  const today = dayFromNow(0);
  env.fake.route('GET /api/v1/teacher/lecture/new', ok({
    data: [{ lecture_id: 3, course_title: 'Geometry', instructor_name: 'Ivo Instructor', start_time: `${today}T09:10:00`, end_time: `${today}T10:00:00` }],
  }));
  const earlier = env.fake.requests('GET', '/api/v1/teacher/lecture/new').length;
  const { page, context, problems } = await visit(env, { role: 3 }, '/app/timetable/');
  try {
    await page.getByText('Geometry').first().click();
    const details = page.getByRole('dialog', { name: 'Geometry' });
    await details.getByText('Ivo Instructor').waitFor();
    assert.equal(await page.locator('td.fc-timegrid-slot[data-time]').first().getAttribute('data-time'), '08:30:00');
    const asked = env.fake.requests('GET', '/api/v1/teacher/lecture/new').slice(earlier);
    assert.ok(asked.length >= 1 && asked.every((r) => r.query.sub_cat_id === '41'));
    assert.equal(await page.getByRole('link', { name: 'Add Leave' }).getAttribute('href'), '/app/timetable/leave/');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
