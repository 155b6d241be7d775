import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { startEnvironment, openPage } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const ok = (body) => () => ({ status: 200, body });

test('records: lectures come 20 at a time as the list scrolls; the summary\'s sort is kept and exported', async () => {
  const lectures = Array.from({ length: 25 }, (_, i) => ({
    lecture_id: `L${i + 1}`, course_title: `Lecture ${i + 1}`, start_time: '2025-06-02T09:00:00', end_time: '2025-06-02T10:00:00',
    attendence: i === 0 ? [{ is_present: 1 }, { is_present: 0 }, { is_present: 1 }, { is_present: 1 }] : [],
  }));
  env.fake.route('GET /api/v1/teacher/lecture/overall', (req, body, params, url) => {
    const page = Number(url.searchParams.get('page'));
    const limit = Number(url.searchParams.get('limit'));
    return { status: 200, body: { data: lectures.slice((page - 1) * limit, page * limit) } };
  });
  env.fake.route('GET /api/v1/school', ok({ data: [{ id: 11, name: 'Fixture School' }] }));
  env.fake.route('GET /api/v1/classesbyschoolid', ok({ classes: [{ id: 5, name: 'B.Sc' }] }));
  env.fake.route('GET /api/v1/subjects/5', ok({ subjects: [{ id: 41, name: 'Semester 1' }] }));
  env.fake.route('GET /api/v1/user/teachers', ok({ data: [] }));
  env.fake.route('GET /api/v1/admin/categories/divisions', ok({ divisions: [] }));
  env.fake.route('GET /api/v1/admin/attendence/list', ok({
    data: [
      { student_id: 1, roll_no: '2', enrollment_no: 'EN2', student_name: 'Bea', attendance_percentage: 90, month: 'June' },
      { student_id: 2, roll_no: '10', enrollment_no: 'EN10', student_name: 'Cai', attendance_percentage: 40, month: 'June' },
      { student_id: 3, roll_no: '1', enrollment_no: 'EN1', student_name: 'Ada', attendance_percentage: 75.5, month: 'June' },
    ],
  }));
  const { page, context, bridge, problems } = await openPage(env, { role: 1, bridge: true });
  try {
    await page.goto(`${env.site.url}/panel/attendance/`);
    const table = page.getByRole('table', { name: 'Lectures' });
    await table.getByText('Lecture 20', { exact: true }).waitFor();
    assert.equal(await table.getByText('Lecture 21', { exact: true }).count(), 0);
    assert.equal(await page.getByText("You've reached the end of the list").count(), 0);
    await table.getByRole('row').filter({ hasText: 'Lecture 1' }).first().getByText('75.0%').waitFor();
    await page.getByText('Student summary').scrollIntoViewIfNeeded();
    await page.mouse.wheel(0, 5000);
    await page.getByText("You've reached the end of the list").waitFor();
    assert.equal(await table.getByRole('row').count(), 26);
    assert.deepEqual(env.fake.requests('GET', '/api/v1/teacher/lecture/overall').map((r) => [r.query.page, r.query.limit]).slice(-2), [['1', '20'], ['2', '20']]);

    const choose = async (label, option) => {
      await page.getByRole('textbox', { name: label, exact: true }).click();
      await page.getByRole('option', { name: option, exact: true }).click();
    };
    await choose('Institute', 'Fixture School');
    await choose('Course', 'B.Sc');
    await choose('Semester', 'Semester 1');
    const summary = page.getByRole('table', { name: 'Student summary' });
    await summary.getByText('Bea').waitFor();
    const names = async () => (await summary.locator('tbody tr').allInnerTexts()).map((t) => t.split('\t')[3]);
    assert.deepEqual(await names(), ['Ada', 'Bea', 'Cai']);
    await page.getByRole('textbox', { name: 'Sort by' }).click();
    await page.getByRole('option', { name: 'Attendance (low to high)' }).click();
    assert.deepEqual(await names(), ['Cai', 'Ada', 'Bea']);

    await page.getByRole('button', { name: 'Export To Excel' }).click();
    await page.getByText('Saved Attendance_Report.xlsx to Downloads.').waitFor();
    const workbook = new ExcelJS.Workbook();
    await workbook.xlsx.load(bridge.state.downloads.get('Attendance_Report.xlsx'));
    const sheet = workbook.worksheets[0];
    assert.deepEqual(sheet.getRow(1).values.slice(1), ['Serial No', 'Roll No', 'Enrollment No', 'Attendance Percentage', 'Month']);
    assert.deepEqual(sheet.getRow(2).values.slice(1), [1, '10', 'EN10', '40.0%', 'June']);

    // the chosen order outlives the page
    await page.reload();
    await choose('Institute', 'Fixture School');
    await choose('Course', 'B.Sc');
    await choose('Semester', 'Semester 1');
    await summary.getByText('Bea').waitFor();
    assert.deepEqual(await names(), ['Cai', 'Ada', 'Bea']);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('older marking page: a saved mark changes at once; others only view', async () => {
  const { mintToken } = await import('../../fake-server/server.mjs');
  const { users } = await import('../../fake-server/fixtures.mjs');
  const d = new Date();
  const today = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  env.fake.route('GET /api/v1/classesbyschoolid', ok({ classes: [{ id: 5, name: 'B.Sc' }] }));
  env.fake.route('GET /api/v1/subjects/5', ok({ subjects: [{ id: 41, name: 'Semester 1' }] }));
  env.fake.route('GET /api/v1/school', ok({ data: [{ id: 11, name: 'Fixture School' }] }));
  env.fake.route('GET /api/v1/admin/categories/divisions', ok({ divisions: [{ id: 7, name: 'Division A' }] }));
  env.fake.route('GET /api/v1/admin/categories/divisions/batch', ok({ data: [] }));
  env.fake.route('GET /api/v1/teacher/lecture/new', ok({ data: [{ lecture_id: 'M1', course_title: 'Algebra', start_time: `${today}T09:00:00`, end_time: `${today}T10:00:00`, division_id: 7, category_id: 5, subcategory_id: 41 }] }));
  env.fake.route('GET /api/v1/admin/attendence/students', ok({ data: [{ student_id: 901, student_name: 'Student One' }, { student_id: 902, student_name: 'Student Two' }] }));
  env.fake.route('GET /api/v1/admin/attendence/sheet', ok({ data: [{ student_id: 901, is_present: true, attendence_id: 'A-1', reason: { String: '', Valid: false } }] }));

  const open = async (claims) => {
    const p = await openPage(env, { token: mintToken(claims), storage: { 'persist:root': JSON.stringify({ userData: JSON.stringify(claims), _persist: '{"version":-1,"rehydrated":true}' }) } });
    await p.page.goto(`${env.site.url}/panel/attendance/mark_attendance/`);
    const levels = [['Course', 'B.Sc'], ['Semester', 'Semester 1'], ['Division', 'Division A']];
    if (claims.role_id === 1) levels.unshift(['Institute', 'Fixture School']);
    for (const [label, option] of levels) {
      await p.page.getByRole('textbox', { name: label, exact: true }).click();
      await p.page.getByRole('option', { name: option, exact: true }).click();
    }
    await p.page.getByRole('textbox', { name: 'Lecture', exact: true }).click();
    await p.page.getByRole('option', { name: /Algebra/ }).click();
    await p.page.getByText('Student Two').waitFor();
    return p;
  };
  const strip = ({ password, issued_certificates, ...c }) => c;

  const teacher = await open(strip(users.find((u) => u.user_id === 202)));
  try {
    const { page } = teacher;
    await page.getByRole('radiogroup', { name: 'Mark for Student One' }).getByText('Absent').click();
    const dialog = page.getByRole('dialog', { name: 'Reason For Absence' });
    await dialog.getByRole('textbox').fill('Fever');
    await dialog.getByRole('button', { name: 'Mark Absent' }).click();
    await page.getByText('Student marked absent successfully').waitFor();
    const patch = env.fake.requests('PATCH', '/api/v1/admin/attendence').at(-1);
    assert.deepEqual([patch.query.id, patch.query.is_present, patch.query.reason], ['A-1', 'false', 'Fever']);
    assert.deepEqual(teacher.problems, []);
  } finally {
    await teacher.context.close();
  }

  const admin = await open(strip(users.find((u) => u.role_id === 1)));
  try {
    await admin.page.getByText('Only instructors mark attendance; you can view it here.').waitFor();
    assert.equal(await admin.page.getByRole('button', { name: 'Save Attendance' }).count(), 0);
    assert.equal(await admin.page.getByRole('button', { name: 'Mark All Present' }).count(), 0);
  } finally {
    await admin.context.close();
  }
});

test('records: the lecture\'s own instructor gets "Mark" or "Edit", a lecture to come and other users "View"', async () => {
  const { mintToken } = await import('../../fake-server/server.mjs');
  const { users } = await import('../../fake-server/fixtures.mjs');
  const strip = ({ password, issued_certificates, ...c }) => c;
  const hour = 3_600_000;
  const at = (ms) => new Date(ms).toISOString();
  const now = Date.now();
  const lectures = [
    { lecture_id: 'R1', course_title: 'Unmarked Algebra', start_time: at(now - 3 * hour), end_time: at(now - 2 * hour), instructor_id: 202, division_id: 7, category_id: 5, subcategory_id: 41, attendence: [] },
    { lecture_id: 'R2', course_title: 'Marked Algebra', start_time: at(now - 5 * hour), end_time: at(now - 4 * hour), instructor_id: 202, attendence: [{ is_present: 1 }] },
    { lecture_id: 'R3', course_title: 'Coming Algebra', start_time: at(now + 20 * hour), end_time: at(now + 21 * hour), instructor_id: 202, attendence: [] },
  ];
  env.fake.route('GET /api/v1/teacher/lecture/overall', ok({ data: lectures }));
  env.fake.route('GET /api/v1/user/teachers', ok({ data: [] }));
  env.fake.route('GET /api/v1/admin/attendence/students', ok({ data: [{ student_id: 901, student_name: 'Student One' }] }));
  env.fake.route('GET /api/v1/admin/attendence/sheet', ok({ data: [] }));
  const open = async (claims) => {
    const p = await openPage(env, { token: mintToken(claims), storage: { 'persist:root': JSON.stringify({ userData: JSON.stringify(claims), _persist: '{"version":-1,"rehydrated":true}' }) } });
    await p.page.goto(`${env.site.url}/panel/attendance/`);
    await p.page.getByRole('table', { name: 'Lectures' }).getByText('Coming Algebra').waitFor();
    return p;
  };
  const actions = (page) => page.getByRole('table', { name: 'Lectures' }).locator('tbody tr td:last-child').allInnerTexts();

  const teacher = await open(strip(users.find((u) => u.user_id === 202)));
  try {
    assert.deepEqual(await actions(teacher.page), ['Mark', 'Edit', 'View']);
    await teacher.page.getByRole('button', { name: 'Mark Unmarked Algebra' }).click();
    const marking = teacher.page.getByRole('dialog', { name: 'Mark attendance · Unmarked Algebra' });
    await marking.getByRole('radiogroup', { name: 'Mark for Student One' }).waitFor();
    await marking.getByRole('button', { name: 'Save attendance' }).waitFor();
    assert.deepEqual(teacher.problems, []);
  } finally {
    await teacher.context.close();
  }
  const admin = await open(strip(users.find((u) => u.role_id === 1)));
  try {
    assert.deepEqual(await actions(admin.page), ['View', 'View', 'View']);
  } finally {
    await admin.context.close();
  }
});
