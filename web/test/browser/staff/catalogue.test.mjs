import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { startEnvironment, openPage, cutOffServer } from '../harness.mjs';
import { installCatalogueRoutes } from '../../fake-server/catalogue.mjs';
import { toasts } from './helpers.mjs';

let env;
let data;
before(async () => {
  env = await startEnvironment();
  data = installCatalogueRoutes(env.fake);
});
after(() => env?.close());

const open = async (path, options = {}) => {
  const p = await openPage(env, { role: 1, ...options });
  await p.page.goto(p.url(path));
  return p;
};
const pick = async (page, scope, label, option) => {
  await scope.getByRole('textbox', { name: label, exact: true }).click();
  await page.getByRole('option', { name: option, exact: true }).click();
};

test('categories: cloning a semester onto itself is refused unsent; a price update is confirmed', async () => {
  const { page, context, problems } = await open('/panel/categories/');
  await page.getByRole('heading', { name: 'CATEGORIES' }).waitFor();
  await page.getByRole('cell', { name: 'B.Sc. Physics', exact: true }).waitFor();

  await page.getByRole('button', { name: 'Clone Semester' }).click();
  const clone = page.getByRole('dialog', { name: 'Clone Semester' });
  await pick(page, clone, 'Copy From course', 'B.Sc. Maths');
  await pick(page, clone, 'Copy From semester', 'Algebra');
  await clone.getByRole('button', { name: 'Clone', exact: true }).click();
  await toasts(page).getByText('Please select both source and destination subjects').waitFor();
  await pick(page, clone, 'Copy To course', 'B.Sc. Maths');
  await pick(page, clone, 'Copy To semester', 'Algebra');
  await clone.getByRole('button', { name: 'Clone', exact: true }).click();
  await toasts(page).getByText('Source and destination subjects cannot be the same').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/admin/system/auto_copy_subjects'), []);
  await pick(page, clone, 'Copy To semester', 'Geometry');
  await clone.getByRole('button', { name: 'Clone', exact: true }).click();
  await toasts(page).getByText('Content copied successfully').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/admin/system/auto_copy_subjects').map((r) => r.body), [{ source_sub_category_id: 31, destination_sub_category_id: 32 }]);

  await page.getByRole('button', { name: 'Edit Price of B.Sc. Physics' }).click();
  const price = page.getByRole('dialog', { name: 'Update Category Price' });
  await pick(page, price, 'Institute', 'Second School');
  const field = price.getByRole('textbox', { name: 'Monthly price' });
  await page.waitForFunction(() => [...document.querySelectorAll('input')].some((i) => i.value === '500'));
  await field.fill('');
  await price.getByRole('button', { name: 'Update Price' }).click();
  await price.getByText('Please enter the price').waitFor();
  await field.fill('750');
  await price.getByRole('button', { name: 'Update Price' }).click();
  // two spaces, as the server's own notice has it
  await toasts(page).getByText('Price  updated successfully', { exact: true }).waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/admin/categories/price').map((r) => r.query), [{ cat_id: '6', scl_id: '12', price: '750' }]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the catalogue: publishing asks first, then posts the sync; a copy needs a title', async () => {
  const { page, context, problems } = await open('/panel/courses/');
  await page.getByRole('heading', { name: 'COURSES' }).waitFor();
  const vectors = page.getByRole('row').filter({ hasText: 'Vectors' });
  await vectors.getByText('Needs Publish').waitFor();
  await vectors.getByText('Paid').waitFor();
  await page.getByRole('row').filter({ hasText: 'Algebra Basics' }).getByText('Draft').waitFor();
  await page.getByRole('row').filter({ hasText: 'Calculus' }).getByText('Live').waitFor();
  assert.equal(await page.getByLabel('Awaiting Publish', { exact: true }).textContent(), '2');
  assert.equal(env.fake.requests('GET', '/api/v1/admin/coursesv2').at(-1).query.is_inst, '1');

  await vectors.getByRole('button', { name: 'Publish changes' }).click();
  const ask = page.getByRole('alertdialog');
  await ask.getByText('Are you sure you want to publish these changes? Students will see the latest version.').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/admin/coursesv2/sync'), []);
  await ask.getByRole('button', { name: 'Publish', exact: true }).click();
  await toasts(page).getByText('Published — students now see these changes').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/admin/coursesv2/sync').map((r) => r.query), [{ course_id: '72' }]);

  await vectors.getByRole('button', { name: 'Clone this course' }).click();
  const clone = page.getByRole('dialog', { name: 'Clone this course' });
  await clone.getByRole('textbox', { name: 'New title' }).fill('   ');
  await clone.getByRole('button', { name: 'Clone', exact: true }).click();
  await clone.getByText('A title is required').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/admin/coursesv2/clone'), []);
  await clone.getByRole('textbox', { name: 'New title' }).fill('Vectors II');
  await clone.getByRole('button', { name: 'Clone', exact: true }).click();
  await toasts(page).getByText('Course copied').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/api/v1/admin/coursesv2/clone').map((r) => [r.query, r.body]), [[{ course_id: '72' }, { title: 'Vectors II' }]]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a course sheet import: "Processing", then "Success" with its counts', async () => {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet('Courses');
  sheet.addRow(['Course ID', 'Title', 'Short Description', 'Language', 'Level']);
  sheet.addRow(['', 'Statistics', 'Intro', 'English', 'Beginner']);
  const buffer = Buffer.from(await book.xlsx.writeBuffer());

  const { page, context, problems } = await open('/panel/courses/');
  await page.clock.install();
  await page.getByRole('row').filter({ hasText: 'Calculus' }).waitFor();
  await page.getByRole('button', { name: 'Add New Course' }).click();
  await page.getByRole('menuitem', { name: 'Upload File' }).click();
  const dialog = page.getByRole('dialog', { name: 'Upload Courses (Excel)' });
  await dialog.getByRole('button', { name: 'Upload', exact: true }).click();
  await toasts(page).getByText('Please select an Excel file first').waitFor();
  await dialog.locator('input[type="file"]').setInputFiles({ name: 'courses.xlsx', mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', buffer });
  await dialog.getByRole('button', { name: 'Upload', exact: true }).click();
  await dialog.getByText('Rows are imported in the background. This usually takes a few seconds.').waitFor();
  await page.clock.runFor(2000);
  await dialog.getByText('Import complete').waitFor();
  for (const [label, n] of [['Created', '2'], ['Updated', '1'], ['Skipped', '0'], ['No subject', '2']]) {
    assert.equal(await dialog.getByLabel(label, { exact: true }).textContent(), n, label);
  }
  await dialog.getByText('2 courses were created with no subject and are invisible to students. Attach them via Scopes on each course.').waitFor();
  const [post] = env.fake.requests('POST', '/api/v1/admin/coursesv2/excel');
  assert.deepEqual(post.query, { is_inst: '1' });
  assert.equal(post.fields.file.filename, 'courses.xlsx');
  assert.equal(post.fields.file.size, buffer.length);
  assert.deepEqual(env.fake.requests('GET', '/sapi/v1/insert/excel/status').map((r) => r.query.operation_id), ['op-77', 'op-77']);
  assert.deepEqual(problems, []);
  await context.close();
});

test('offline, a subject never saved says so; a 91-day DSA window is refused unsent', async () => {
  const p = await openPage(env, { role: 2, bridge: true });
  const { page, context, problems } = p;
  await page.goto(p.url('/panel/my_courses/'));
  await page.getByText('0 of 2 subjects in B.Sc. Maths are saved on this device').waitFor();
  await page.getByRole('button', { name: 'Save Algebra' }).waitFor();
  // the interface's own files still come from the program; only the platform server is cut off
  await cutOffServer(env, context);
  await page.getByRole('button', { name: 'Save Algebra' }).click();
  await toasts(page).getByText('Saving needs an internet connection').waitFor();
  await page.getByRole('link', { name: 'Geometry' }).click();
  await page.getByText("This subject isn't saved on this device").waitFor();
  await page.getByText('Connect to the internet to open it, or save it from the subject list first and it will work without a connection.').waitFor();
  await context.setOffline(false);
  await context.unroute(`${env.site.url}/**`);

  const admin = await open('/panel/dsa/');
  const dsa = admin.page;
  await dsa.getByRole('cell', { name: /Ravi Kumar/ }).waitFor();
  await dsa.getByText('Has never practised DSA.').waitFor();
  await dsa.getByText('Nobody is stuck in this window').waitFor();
  await dsa.getByText('2 errors (Request failed, not a student mistake)').waitFor();
  assert.equal(env.fake.requests('GET', '/sapi/v1/code/teacher/dsa-stats').at(-1).query.min_days, '3');
  await pick(dsa, dsa.locator('body'), 'Window', 'Custom range...');
  await dsa.getByText('Please specify both start and end dates.').waitFor();
  await dsa.getByLabel('From', { exact: true }).fill('2026-01-01');
  await dsa.getByLabel('To', { exact: true }).fill('2026-04-01');
  await dsa.getByText('Date range cannot exceed 90 days (selected: 91 days).').waitFor();
  const sentFrom = () => env.fake.requests('GET', '/sapi/v1/code/teacher/dsa-stats').filter((r) => r.query.from === '2026-01-01').map((r) => r.query.to);
  assert.deepEqual(sentFrom(), []);
  const answered = dsa.waitForResponse((r) => r.url().includes('/code/teacher/dsa-stats') && r.url().includes('to=2026-03-31'));
  await dsa.getByLabel('To', { exact: true }).fill('2026-03-31');
  await answered;
  assert.equal(await dsa.getByText('Date range cannot exceed', { exact: false }).count(), 0);
  assert.deepEqual(sentFrom(), ['2026-03-31']);
  // while cut off, a request the page makes in the background is refused by the browser, which logs it
  const offlineRefusal = (p) => p.includes('net::ERR_INTERNET_DISCONNECTED');
  assert.deepEqual([...problems, ...admin.problems].filter((p) => !offlineRefusal(p)), []);
  await admin.context.close();
  await context.close();
});
