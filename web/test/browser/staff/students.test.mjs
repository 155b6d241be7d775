import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pdfText } from '../pdfText.mjs';
import { startEnvironment, openPage } from '../harness.mjs';
import { openAs, pick, toasts } from './helpers.mjs';
import { installFakeCheckout } from '../checkout.mjs';
import { installStudentRoutes } from '../../fake-server/students.mjs';

let env;
let data;
before(async () => {
  env = await startEnvironment();
  data = installStudentRoutes(env.fake);
});
after(() => env?.close());

// An institute administrator: their own institute (11), no institute picker.
const open = (path, options) => openAs(env, 4, path, options);

test('an upload of 12 rows with 2 failures: the form data, the result and the failed-records PDF', async () => {
  const { page, context, bridge, problems } = await open('/panel/students/', { bridge: true });
  await page.getByRole('cell', { name: 'Ravi Kumar', exact: true }).waitFor();
  await page.getByRole('button', { name: 'Upload Students' }).click();
  const dialog = page.getByRole('dialog', { name: 'Upload Students' });
  await pick(page, dialog, 'Course', 'Data Science');
  await dialog.getByRole('checkbox', { name: 'Semester 1' }).check();
  await dialog.getByRole('checkbox', { name: 'Semester 2' }).check();
  await dialog.getByRole('checkbox', { name: 'Division A' }).check();
  await dialog.getByRole('checkbox', { name: 'Division C' }).check();
  await dialog.getByRole('checkbox', { name: 'Division B' }).check();
  await dialog.getByRole('checkbox', { name: 'Batch 2' }).check();
  await dialog.getByRole('button', { name: 'Upload', exact: true }).click();
  await toasts(page).getByText('Please select exactly one division for each semester').waitFor();
  await dialog.getByRole('checkbox', { name: 'Division C' }).uncheck();
  await dialog.getByRole('button', { name: 'Upload', exact: true }).click();
  await toasts(page).getByText('Please select a file to upload').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/user/upload/11'), []);

  await dialog.locator('input[type="file"]').setInputFiles({ name: 'students.xlsx', mimeType: 'application/octet-stream', buffer: Buffer.from('sheet') });
  await dialog.getByRole('button', { name: 'Upload', exact: true }).click();
  const result = page.getByRole('dialog', { name: 'Upload result' });
  await result.getByText('10 students uploaded, 2 failed').waitFor();
  await result.getByText('a@x.test: Duplicate email').waitFor();
  const [post] = env.fake.requests('POST', '/api/v1/user/upload/11');
  const { file, ...fields } = post.fields;
  assert.equal(file.filename, 'students.xlsx');
  assert.deepEqual(fields, { category_id: '[10]', division_id: '31,32', branch_id: '42', sub_category_id: '[21,22]' });

  await result.getByRole('button', { name: 'Download Failed Records' }).click();
  await toasts(page).getByText('Saved Failed_Students_Uploads.pdf to Downloads.').waitFor();
  const [saved] = bridge.callsOf('save_to_downloads');
  assert.equal(saved.args.fileName, 'Failed_Students_Uploads.pdf');
  assert.equal(Buffer.from(saved.args.base64Data, 'base64').subarray(0, 4).toString('latin1'), '%PDF');
  // an institute user has no picker: the institute is named from the session, not by its id
  assert.match(pdfText(Buffer.from(saved.args.base64Data, 'base64')), /Institute: Fixture School/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a new student keeps no password in storage; its course assignment is paid through the checkout', async () => {
  const p = await openPage(env, { role: 4 });
  const checkout = await installFakeCheckout(p.context, { outcome: 'dismiss' });
  const { page, context, problems } = p;
  await page.goto(p.url('/panel/students/'));
  await page.getByRole('cell', { name: 'Ravi Kumar', exact: true }).waitFor();
  await page.getByRole('button', { name: 'Add Student' }).click();
  await page.getByRole('menuitem', { name: 'With guardian details and course payment' }).click();
  const add = page.getByRole('dialog', { name: 'Add Student' });
  await add.getByLabel('Full Name').fill('Nina New');
  await pick(page, add, 'Gender', 'Female');
  await add.getByLabel("Guardian's Name").fill('Gita New');
  await add.getByLabel('User Name').fill('nina@example.test');
  await add.getByLabel('Password').fill('pass-word-9');
  await add.getByRole('button', { name: 'Add Student' }).click();
  await toasts(page).getByText('Student added successfully').waitFor();
  const [created] = env.fake.requests('POST', '/api/v1/user/student');
  assert.deepEqual(JSON.parse(created.body.other_details), { address: '', guardian_name: 'Gita New', guardian_number: '', gender: 'Female' });

  const assign = page.getByRole('dialog', { name: 'Assign Course' });
  await assign.getByText('Student: Nina New').waitFor();
  const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
  assert.equal(stored.includes('pass-word-9'), false);
  const waiting = await page.evaluate(() => localStorage.getItem('studentData'));
  assert.deepEqual(JSON.parse(waiting), { id: '952', name: 'Nina New', by: '401' });
  // the open assignment outlives a restart: a fresh page with only the kept storage opens it again
  const restarted = await openPage(env, { role: 4, storage: { studentData: waiting } });
  await restarted.page.goto(restarted.url('/panel/students/'));
  await restarted.page.getByRole('dialog', { name: 'Assign Course' }).getByText('Student: Nina New').waitFor();
  await restarted.context.close();

  await pick(page, assign, 'Course', 'Data Science');
  await assign.getByRole('checkbox', { name: 'Semester 1' }).check();
  await assign.getByLabel('Batch Start Date').fill('2025-01-31');
  await assign.getByLabel('Number of months').fill('3');
  await assign.getByLabel('Discount').fill('500');
  await assign.getByText('Price (3000) - Credits - (0) - Discount - (500)').waitFor();
  await assign.getByText('Net amount: ₹2950').waitFor();
  await assign.getByText('Inc. 18% GST.').waitFor();

  await assign.getByRole('button', { name: 'Pay and Assign' }).click();
  await toasts(page).getByText('Payment Failed').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/payments/final'), []);

  await checkout.setOutcome('paid', page);
  await assign.getByRole('button', { name: 'Pay and Assign' }).click();
  await toasts(page).getByText('Payment Successful').waitFor();
  const opened = await checkout.opened(page);
  assert.deepEqual(opened.map((o) => [o.amount, o.currency, o.order_id, o.description]), [
    [295000, 'INR', 'order_77', 'Assign courses to student'],
    [295000, 'INR', 'order_77', 'Assign courses to student'],
  ]);
  const [order] = env.fake.requests('POST', '/api/v1/payments/order');
  assert.deepEqual(order.body, { category_id: '10', no_of_months: 3, discount: 500, student_credit: 0 });
  const [final] = env.fake.requests('POST', '/api/v1/payments/final');
  assert.deepEqual(final.body, {
    student_id: '952', classes: '["10"]', subjects: '["21"]', price: 2950, expiry_date: '2025-04-30', paid: true, school_id: '11',
    original_price: 3000, discount: 500, credits_used: 0, batch_start_date: '2025-01-31', order_id: 'order_77', payment_id: 'pay_fake_1', signature: 'sig_fake_1',
  });
  await assign.waitFor({ state: 'hidden' });
  assert.equal(await page.evaluate(() => localStorage.getItem('studentData')), null);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a transfer to the same division and batch is refused and sends nothing; a move to another batch is sent', async () => {
  const { page, context, problems } = await open('/panel/students/student_divisions/', { role: 1 });
  await pick(page, page, 'Institute', 'Fixture School');
  await pick(page, page, 'Course', 'Data Science');
  await pick(page, page, 'Semester', 'Semester 1');
  await pick(page, page, 'Division', 'Division A');
  await pick(page, page, 'Batch', 'Batch 1');
  await page.getByRole('checkbox', { name: 'Select Ravi Kumar' }).check();
  await pick(page, page, 'New Division', 'Division A');
  await pick(page, page, 'New Batch', 'Batch 1');
  await page.getByRole('button', { name: 'Update' }).click();
  await toasts(page).getByText('Cannot transfer students to the same division and branch. Please select a different division or branch.').waitFor();
  await pick(page, page, 'New Batch', 'None');
  await page.getByRole('button', { name: 'Update' }).click();
  await toasts(page).getByText('Cannot remove branch assignments from students.', { exact: false }).waitFor();
  const bulk = '/api/v1/admin/categories/divisions/student/update/bulk';
  assert.deepEqual(env.fake.requests('POST', bulk), []);

  await pick(page, page, 'New Batch', 'Batch 2');
  await page.getByRole('button', { name: 'Update' }).click();
  await toasts(page).getByText('Students division updated successfully').waitFor();
  const [sent] = env.fake.requests('POST', bulk);
  assert.deepEqual([sent.query, sent.body], [{ school_id: '11', division_id: '31', branch_id: '42' }, { student_ids: [901] }]);
  const listed = env.fake.requests('GET', '/api/v1/user/students').filter((r) => r.query.limit === '-1');
  assert.deepEqual(listed.at(-1).query, { limit: '-1', school_id: '11', category_id: '10', sub_category_id: '21', division_id: '31', batch_id: '41' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('edit-student needs the names and email; certificates report the records not generated', async () => {
  const { page, context, problems } = await open('/panel/edit-student/?id=901', { role: 1 });
  const last = page.getByLabel('Last Name');
  await last.waitFor();
  await page.waitForFunction(() => document.querySelector('input[value="Kumar"]'));
  await last.fill('');
  await page.getByRole('button', { name: 'Update Student' }).click();
  await toasts(page).getByText('First name, last name and email are required').waitFor();
  assert.deepEqual(env.fake.requests('PATCH', '/api/v1/user/901'), []);
  await last.fill('Kumari');
  await page.getByRole('button', { name: 'Update Student' }).click();
  await toasts(page).getByText('Student updated successfully').waitFor();
  const [patch] = env.fake.requests('PATCH', '/api/v1/user/901');
  assert.equal(patch.body.last_name, 'Kumari');
  assert.equal('password' in patch.body, false);

  await page.goto(`${env.site.url}/panel/students/generate-certificates/`);
  await pick(page, page, 'Institute', 'Fixture School');
  await pick(page, page, 'Course', 'Data Science');
  await pick(page, page, 'Semester', 'Semester 2');
  await page.getByRole('cell', { name: 'Mira Shah', exact: true }).waitFor();
  await page.getByRole('checkbox', { name: 'Select all students' }).check();
  await page.getByLabel('Enter Duration For Certificate In Months (e.g. 12)').fill('12');
  await page.getByRole('button', { name: 'Generate' }).click();
  // the stand-in generates the first record only
  await toasts(page).getByText(`Certificates for ${data.students.length - 1} students were not generated`).waitFor();
  const [bulk] = env.fake.requests('POST', '/api/v1/certificate/create_bulk');
  assert.deepEqual(bulk.body, {
    duration: 12,
    records: data.students.map((s) => ({ user_id: s.id, user_name: [s.first_name, s.last_name].filter(Boolean).join(' '), certificate_subject_id: '22', certificate_subject: 'Semester 2' })),
  });
  await page.getByRole('button', { name: 'View Failed Certificates' }).click();
  await page.getByRole('dialog', { name: 'Failed Certificates' }).getByText('Mira Shah: No completed lessons').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('assigning a course without a price goes to the categories page; an owned course is refused', async () => {
  data.price = null;
  data.students[0].category = '[10]';
  // as the earlier cases left it (the server keeps their edits)
  const first = `${data.students[0].first_name} ${data.students[0].last_name}`;
  const { page, context } = await open('/panel/students/');
  const rows = page.getByRole('row');
  await page.getByRole('cell', { name: first, exact: true }).waitFor();
  await rows.filter({ hasText: first }).getByRole('button', { name: 'Assign' }).click();
  const assign = page.getByRole('dialog', { name: 'Assign Course' });
  await pick(page, assign, 'Course', 'Data Science');
  await assign.getByText('Course already assigned to student').waitFor();
  assert.equal(await assign.getByRole('button', { name: 'Pay and Assign' }).isDisabled(), true);
  await assign.getByRole('button', { name: 'Cancel' }).click();

  await rows.filter({ hasText: 'Mira Shah' }).getByRole('button', { name: 'Assign' }).click();
  await pick(page, assign, 'Course', 'Data Science');
  await toasts(page).getByText('No price found for category. Redirecting to categories page').waitFor();
  await page.waitForURL((u) => u.pathname.startsWith('/panel/categories'));
  data.price = 1000;
  data.students[0].category = '[]';
  await context.close();
});

test('a missing price keeps roles 2 and 5 in the dialog', async () => {
  data.price = null;
  for (const role of [2, 5]) {
    const { page, context } = await openAs(env, role, '/panel/students/');
    await page.getByRole('cell', { name: 'Mira Shah', exact: true }).waitFor();
    await page.getByRole('row').filter({ hasText: 'Mira Shah' }).getByRole('button', { name: 'Assign' }).click();
    const assign = page.getByRole('dialog', { name: 'Assign Course' });
    await pick(page, assign, 'Course', 'Data Science');
    await assign.getByText('An administrator must set the price for this category first.').waitFor();
    assert.equal(await toasts(page).getByText('No price found for category. Redirecting to categories page').count(), 0);
    assert.equal(new URL(page.url()).pathname, '/panel/students/', `role ${role}`);
    assert.ok(await assign.isVisible());
    await context.close();
  }
  data.price = 1000;
});
