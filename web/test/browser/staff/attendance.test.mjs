import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { mintToken } from '../../fake-server/server.mjs';
import { users } from '../../fake-server/fixtures.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const ok = (body) => () => ({ status: 200, body });
const pad = (n) => String(n).padStart(2, '0');
const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};
const waitFor = async (check, what, ms = 15_000) => {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
};

/** The instructor who marks attendance (role 2, sub-role 2). */
async function asTeacher(path, options = {}) {
  const { password, issued_certificates, ...claims } = users.find((u) => u.user_id === 202);
  const p = await openPage(env, { token: mintToken(claims), storage: { 'persist:root': JSON.stringify({ userData: JSON.stringify(claims), _persist: '{"version":-1,"rehydrated":true}' }) }, ...options });
  await p.page.goto(p.url(path));
  return p;
}

const lecture = (o) => ({
  lecture_id: 'LEC-100001', course_title: 'Algebra', start_time: `${today()}T09:00:00`, end_time: `${today()}T10:00:00`,
  instructor_id: 202, instructor_name: 'Tomas Teacher', category_id: 5, category_name: 'B.Sc', subcategory_id: 41, subcategory_name: 'Semester 1',
  division_id: 7, division_name: 'Division A', course_id: 90, college_id: 11, attendence: [], ...o,
});

test('board: a lecture saved on the device is marked offline and its marks go up once back online', async () => {
  env.fake.route('GET /api/v1/teacher/lecture/new', ok({ data: [lecture()] }));
  env.fake.route('GET /api/v1/admin/attendence/students', ok({ data: [1, 2, 3].map((i) => ({ student_id: 900 + i, student_name: `Student ${i}` })) }));
  const { page, context, problems } = await asTeacher('/panel/attendance/board/', { bridge: true });
  try {
    await page.getByText('Showing live data from the server').waitFor();
    const row = page.getByRole('group', { name: 'Algebra' });
    await row.getByText('Not marked yet').waitFor();
    await row.getByRole('button', { name: 'Mark' }).click();
    await page.getByText('Student 3').waitFor();
    await page.getByRole('button', { name: 'Save on this device' }).click();
    const dialog = page.getByRole('dialog', { name: 'Save on this device' });
    await dialog.getByLabel('Just this lecture — Algebra').check();
    await dialog.getByRole('button', { name: 'Save lecture' }).click();
    await dialog.waitFor({ state: 'detached' });
    await row.getByRole('button', { name: 'Update saved data' }).waitFor();

    await context.setOffline(true);
    await page.getByText('Showing the copy saved on this device').waitFor();
    // opened again offline, the list comes from the copy
    const panel = page.getByRole('region', { name: 'Marking Algebra' });
    await panel.getByRole('button', { name: 'Close' }).click();
    await row.getByRole('button', { name: 'Mark' }).click();
    await panel.getByText('Student 3').waitFor();
    await panel.getByRole('button', { name: 'All present' }).click();
    await panel.getByText('3 changes to save').waitFor();
    const before = env.fake.requests('POST', '/api/v1/admin/attendence/insert').length;
    await panel.getByRole('button', { name: 'Save attendance' }).click();
    await page.getByText('Saved offline — 3 marks will sync when back online').waitFor();
    await row.getByText('Marked offline, waiting to sync').waitFor();
    assert.equal(env.fake.requests('POST', '/api/v1/admin/attendence/insert').length, before);

    await context.setOffline(false);
    await waitFor(() => env.fake.requests('POST', '/api/v1/admin/attendence/insert').length > before, 'the upload');
    const sent = env.fake.requests('POST', '/api/v1/admin/attendence/insert').at(-1).body;
    assert.deepEqual(sent.map((m) => [m.student_id, m.is_present, m.lecture_id]), [[901, true, 'LEC-100001'], [902, true, 'LEC-100001'], [903, true, 'LEC-100001']]);
    await row.getByText('Not marked yet').waitFor();
    assert.deepEqual(problems.filter((p) => !/ERR_INTERNET_DISCONNECTED|Failed to load resource/.test(p)), []);
  } finally {
    await context.close();
  }
});

test('board: marks of a lecture the server no longer knows cannot be retried, only discarded for good', async () => {
  env.fake.route('GET /api/v1/teacher/lecture/new', ok({ data: [] }));
  env.fake.route('GET /api/v1/teacher/lecture/overall', ok({ data: [] }));
  const { page, context, problems, bridge } = await asTeacher('/panel/attendance/board/', { bridge: true });
  try {
    const db = 'sqlite:duzivev_attendance.db';
    await page.getByText('Nothing is stuck. Everything you marked has reached the server.').waitFor();
    await waitFor(() => bridge.callsOf('plugin:sql|load').some((c) => c.args.db === db), 'the attendance store');
    // the page makes its table after the load answers
    const table = "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'pending_attendance'";
    await waitFor(async () => (await bridge.commands['plugin:sql|select']({ db, query: table })).length > 0, 'the attendance table');
    for (const [student, present] of [[901, 1], [902, 0]]) {
      await bridge.commands['plugin:sql|execute']({
        db,
        query: 'INSERT INTO pending_attendance (user_id, lecture_id, student_id, student_name, is_present, updated_at, status, retry_count, last_error) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)',
        values: [202, 'GONE-123456', student, `Student ${student}`, present, Date.now(), 'failed', 3, 'Insert failed with HTTP 404'],
      });
    }
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('attendance-store-changed')));
    const group = page.getByRole('group', { name: 'Lecture 123456' });
    await group.getByText('This lecture no longer exists on the server', { exact: false }).waitFor();
    await group.getByText('Last error: Insert failed with HTTP 404').waitFor();
    assert.equal(await group.getByRole('button', { name: 'Retry' }).count(), 0);
    await group.getByRole('button', { name: 'Discard' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Discard for good' }).click();
    await page.getByText('Discarded 2 marks').waitFor();
    await page.getByText('Nothing is stuck. Everything you marked has reached the server.').waitFor();
    assert.deepEqual(await bridge.commands['plugin:sql|select']({ db, query: 'SELECT * FROM pending_attendance' }), []);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

async function pick(scope, label, option) {
  await scope.getByRole('textbox', { name: label, exact: true }).click();
  await scope.page().getByRole('option', { name: option, exact: true }).click();
}

function routeScopes() {
  env.fake.route('GET /api/v1/classesbyschoolid', ok({ classes: [{ id: 5, name: 'B.Sc' }] }));
  env.fake.route('GET /api/v1/subjects/5', ok({ subjects: [{ id: 41, name: 'Semester 1' }] }));
  env.fake.route('GET /api/v1/admin/categories/divisions', ok({ divisions: [{ id: 7, name: 'Division A' }] }));
  env.fake.route('GET /api/v1/admin/categories/divisions/batch', ok({ data: [] }));
  env.fake.route('GET /api/v1/admin/courses/dropdown/', ok({ data: [{ id: 90, title: 'Algebra' }] }));
  env.fake.route('POST /api/v1/teacher/lecture', ok({ message: 'created' }));
  env.fake.route('PATCH /api/v1/teacher/lecture', ok({ message: 'updated' }));
  env.fake.route('DELETE /api/v1/teacher/lecture', ok({ message: 'deleted' }));
  env.fake.route('GET /api/v1/user/teachers', ok({ data: [{ user_id: 202, first_name: 'Tomas', last_name: 'Teacher' }, { user_id: 201, first_name: 'Ivo', last_name: 'Instructor' }] }));
}

test('timetable: a 29-minute lecture is refused; a weekly series to 30 June 2025 is posted; a series is deleted from this lecture on', async () => {
  routeScopes();
  env.fake.route('GET /api/v1/teacher/lecture/new', ok({ data: [lecture({ lecture_id: 'SER-1', course_title: 'Series Lecture', start_time: `${today()}T11:00:00`, end_time: `${today()}T12:00:00`, reference_id: 'REF-9', clone_lecture: true, clone_interval: 'WEEKLY', clone_expiration: 0 })] }));
  const { page, context, problems } = await asTeacher('/panel/timetable/', { timezoneId: 'Asia/Kolkata' });
  try {
    await page.getByText('Showing only your lectures').waitFor();
    await page.getByRole('button', { name: 'Create Lecture' }).click();
    const dialog = page.getByRole('dialog', { name: 'Create Lecture' });
    // role 2 is the instructor and uses the own institute
    assert.equal(await dialog.getByRole('textbox', { name: 'Institute', exact: true }).count(), 0);
    assert.equal(await dialog.getByRole('textbox', { name: 'Instructor', exact: true }).count(), 0);
    await pick(dialog, 'Course', 'B.Sc');
    await pick(dialog, 'Semester', 'Semester 1');
    await pick(dialog, 'Division', 'Division A');
    await pick(dialog, 'Subject', 'Algebra');
    await dialog.getByLabel('Start').fill('2025-06-02T09:00');
    await dialog.getByLabel('End', { exact: true }).fill('2025-06-02T09:29');
    await dialog.getByLabel('Description').fill('Chapter one');
    const posts = () => env.fake.requests('POST', '/api/v1/teacher/lecture');
    const before = posts().length;
    await dialog.getByRole('button', { name: 'Create Lecture' }).click();
    await page.getByText('Lecture must be at least 30 minutes long.').waitFor();
    assert.equal(posts().length, before);

    await dialog.getByLabel('End', { exact: true }).fill('2025-06-02T09:30');
    await dialog.getByLabel('Cloning Lecture').check();
    await dialog.getByLabel('Ends On').fill('2025-06-30');
    await dialog.getByRole('button', { name: 'Create Lecture' }).click();
    await page.getByText('Lecture created successfully').waitFor().catch(async (e) => {
      throw new Error(`${e.message}; notices: ${await page.locator('.mantine-Notification-root').allInnerTexts()}`);
    });
    const body = posts().at(-1).body;
    assert.deepEqual(
      [body.clone_lecture, body.clone_interval, body.clone_expiration, body.instructor_id, body.college_id, body.division_id, body.course_id, body.start_time],
      [true, 'WEEKLY', 20250630, 202, 11, 7, 90, '2025-06-02T03:30:00.000Z'],
    );

    await page.locator('.fc-event', { hasText: 'Series Lecture' }).click();
    const edit = page.getByRole('dialog', { name: 'Edit Lecture' });
    await edit.getByRole('button', { name: 'Delete' }).click();
    const choice = page.getByRole('dialog', { name: 'Delete recurring lecture' });
    await choice.getByLabel('This lecture and all future lectures').check();
    await choice.getByRole('button', { name: 'Delete' }).click();
    await page.getByText('Lecture deleted successfully').waitFor();
    const del = env.fake.requests('DELETE', '/api/v1/teacher/lecture').at(-1);
    assert.deepEqual([del.query.id, del.query.reference_id, del.query.update_all], ['SER-1', 'REF-9', 'true']);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('timetable: an instructor opening another instructor\'s lecture is told it is not his and gets no form', async () => {
  routeScopes();
  env.fake.route('GET /api/v1/teacher/lecture/new', ok({ data: [lecture({ lecture_id: 'OTHER-1', course_title: 'Their Lecture', instructor_id: 201, start_time: `${today()}T11:00:00`, end_time: `${today()}T12:00:00` })] }));
  const { page, context, problems } = await asTeacher('/panel/timetable/');
  try {
    await page.getByText('All Lectures', { exact: true }).click();
    await page.getByText('Showing all available lectures').waitFor();
    await page.locator('.fc-event', { hasText: 'Their Lecture' }).click();
    await page.getByText("You cannot edit someone else's lecture.").waitFor();
    assert.equal(await page.getByRole('dialog', { name: 'Edit Lecture' }).count(), 0);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('marks chosen but not saved survive a reload', async () => {
  env.fake.route('GET /api/v1/teacher/lecture/new', ok({ data: [lecture()] }));
  env.fake.route('GET /api/v1/admin/attendence/students', ok({ data: [1, 2, 3].map((i) => ({ student_id: 900 + i, student_name: `Student ${i}` })) }));
  const { page, context, problems } = await asTeacher('/panel/attendance/board/');
  try {
    const row = page.getByRole('group', { name: 'Algebra' });
    const panel = page.getByRole('region', { name: 'Marking Algebra' });
    await row.getByRole('button', { name: 'Mark' }).click();
    await panel.getByText('Student 3').waitFor();
    await panel.getByRole('button', { name: 'All present' }).click();
    await panel.getByText('3 changes to save').waitFor();
    await page.reload();
    await row.getByRole('button', { name: 'Mark' }).click();
    await panel.getByText('Student 3').waitFor();
    await panel.getByText('3 changes to save').waitFor();
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
