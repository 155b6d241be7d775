import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, settled } from '../harness.mjs';
import { fillNewEmployee } from './helpers.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const ok = (body = { message: 'ok' }) => ({ status: 200, body });
const open = async (role, path) => {
  const p = await openPage(env, { role });
  await p.page.goto(p.url(path));
  return p;
};
const onList = (u) => /^\/panel\/employees\/?$/.test(u.pathname);

test('a new employee gets the chosen role\'s permissions', async () => {
  const { page, context, problems } = await open(1, '/panel/employees/');
  await page.getByRole('cell', { name: 'Esme Employee', exact: true }).waitFor();
  await page.getByText('Showing 1 to 2 of 2 entries').waitFor();
  const dialog = await fillNewEmployee(page, 'Course Manager');
  await dialog.getByRole('button', { name: 'Add Employee' }).click();
  await page.getByText('Employee added successfully').waitFor();
  const [post] = env.fake.requests('POST', '/api/v1/employee');
  assert.deepEqual({ ...post.body, issued_certificates: JSON.parse(post.body.issued_certificates) }, {
    first_name: 'Nia', last_name: 'New', email: 'nia@example.test', password: 'secret-1', role_id: 1,
    issued_certificates: { courses: ['visible', 'add', 'update'], categories: ['visible'] },
  });
  await page.getByRole('cell', { name: 'Nia New', exact: true }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('unticking "visible" of courses on assign-employee saves a table without courses and returns to the list', async () => {
  env.fake.route('GET /api/v1/employee/certificate/:id', () =>
    ok({ data: { issued_certificates: JSON.stringify({ courses: ['visible', 'upload', 'update', 'delete'], students: ['visible', 'report'] }) } }));
  env.fake.route('PATCH /api/v1/user/:id', () => ok({ message: 'updated' }));
  const { page, context } = await open(1, '/panel/employees/assign-employee/?id=611');
  const visible = page.getByRole('checkbox', { name: 'courses visible' });
  await visible.waitFor();
  assert.equal(await page.getByRole('checkbox', { name: 'courses upload' }).isChecked(), true);
  await visible.uncheck();
  assert.equal(await page.getByRole('checkbox', { name: 'courses update' }).isChecked(), false);
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByText('Employe was updated successfully').waitFor();
  await page.waitForURL(onList);
  const [patch] = env.fake.requests('PATCH', '/api/v1/user/611');
  assert.deepEqual(JSON.parse(patch.body.issued_certificates), { students: ['visible', 'report'] });
  await context.close();
});

test('an HR employee on assign-employee sees the notice and nothing is sent', async () => {
  const before = env.fake.log.length;
  const { page, context } = await open(6, '/panel/employees/assign-employee/?id=611');
  await page.getByText('You do not have permission to manage employees.').waitFor();
  await settled(page);
  const sent = env.fake.log.slice(before).filter((r) => r.path.endsWith('/611'));
  assert.deepEqual(sent, []);
  await context.close();
});

test('failures: a list 500 with Retry, a status 500 that reverts, a cancelled delete', async () => {
  let fail = true;
  const real = { rows: [{ id: 611, first_name: 'Esme', last_name: 'Employee', email: 'esme@example.test', active: 1 }] };
  env.fake.route('GET /api/v1/employee', () => (fail ? { status: 500, body: {} } : ok({ data: real.rows, total: 1 })));
  env.fake.route('PATCH /api/v1/user/status/:id', () => ({ status: 500, body: {} }));
  const { page, context } = await open(1, '/panel/employees/');
  await page.getByText("We're experiencing server issues. Please try again later.").waitFor();
  fail = false;
  await page.getByRole('button', { name: 'Retry' }).click();
  await page.getByRole('cell', { name: 'Esme Employee', exact: true }).waitFor();

  const status = page.getByRole('switch', { name: 'Status of Esme Employee' });
  assert.equal(await status.isChecked(), true);
  await status.click({ force: true });
  await page.getByText('Unable to update status').waitFor();
  await page.waitForFunction(() => document.querySelector('[aria-label="Status of Esme Employee"]')?.checked === true);

  await page.getByRole('button', { name: 'Delete' }).click();
  const ask = page.getByRole('alertdialog');
  await ask.getByText('Delete Employee').waitFor();
  await ask.getByText('Are you sure you want to delete this employee?').waitFor();
  await ask.getByRole('button', { name: 'Cancel' }).click();
  await ask.waitFor({ state: 'hidden' });
  assert.deepEqual(env.fake.requests('DELETE', '/api/v1/employee/611'), []);
  await context.close();
});
