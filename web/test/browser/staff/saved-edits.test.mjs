// The organisation and people editors after their own saves, against the fake server's kept
// records and the program's cache: what an editor shows when opened again is what it saved.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, toastShown } from '../harness.mjs';
import { filled, fillNewEmployee, openWithCache, pick, row } from './helpers.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

// Each editor opened from its list: the values it is saved with show in the list at once and
// in the editor opened again from there.
const edits = [
  {
    what: 'institute', list: '/panel/institute/', name: 'Fixture School', renamed: 'Fixture Academy', shown: { 'Center Name': 'Fixture School', 'Owner Name': 'Ines Institute' },
    change: { 'Center Name': 'Fixture Academy', 'Owner Name': 'Ola Owner', Address: '9 Hill Road, Kochi' }, save: 'Update Institute', toast: 'Institue updated successfully',
    held: () => env.fake.firstScreens.schools.find((s) => s.id === 11).name, kept: { 'GST Number': '32ABCDE1234F1Z5' },
  },
  {
    what: 'employee', list: '/panel/employees/', name: 'Esme Employee', renamed: 'Esmé Employee', shown: { 'First Name': 'Esme', Role: 'Course Manager' },
    change: { 'First Name': 'Esmé' }, pick: ['Role', 'Reporter'], save: 'Update Employee', toast: 'Employee updated successfully',
    held: () => { const e = env.fake.staff.employees.find((x) => x.id === 611); return `${e.first_name} ${e.role_id}`; }, heldAs: 'Esmé 2', kept: { 'Last Name': 'Employee' },
  },
  {
    what: 'instructor', list: '/panel/instructors/', name: 'Ivo Instructor', renamed: 'Iva Instructor', shown: { 'First Name': 'Ivo' },
    change: { 'First Name': 'Iva' }, save: 'Update Instructor', toast: 'Instructor updated successfully',
    held: () => env.fake.firstScreens.teachers.find((t) => t.user_id === 201).first_name, heldAs: 'Iva', kept: { 'User Name': 'instructor@example.test' },
  },
  {
    what: 'student', list: '/panel/students/', name: 'Ravi Kumar', renamed: 'Ravi Kumari', shown: { 'Last Name': 'Kumar' },
    change: { 'Last Name': 'Kumari' }, save: 'Update Student', toast: 'Student updated successfully',
    held: () => env.fake.firstScreens.students.students.find((x) => x.id === 901).last_name, heldAs: 'Kumari', kept: { Email: 'ravi@example.test' },
  },
  {
    what: 'institute admin', list: '/panel/institute-admin/', name: 'Ines Institute', renamed: 'Inez Institute', shown: { 'First Name': 'Ines' },
    change: { 'First Name': 'Inez' }, save: 'Update Institute Admin', toast: 'Institute admin updated successfully',
    held: () => env.fake.firstScreens.instituteAdmins.find((a) => a.user_id === 401).first_name, heldAs: 'Inez', kept: { Email: 'institute@example.test' },
  },
  {
    what: 'franchise admin', list: '/panel/franchise/', name: 'Fred Franchise', renamed: 'Frida Franchise', shown: { 'First Name': 'Fred' },
    change: { 'First Name': 'Frida' }, save: 'Update Franchise Admin', toast: 'Franchise admin updated successfully!',
    held: () => env.fake.firstScreens.franchiseAdmins.find((a) => a.user_id === 501).first_name, heldAs: 'Frida', kept: { Email: 'franchise@example.test' },
  },
];

for (const e of edits) {
  test(`an edited record reopens with its saved values: ${e.what}`, async () => {
    const { page, context, problems, notReloaded } = await openWithCache(env, e.list);
    await row(page, e.name).getByRole('link', { name: 'Edit' }).click();
    await filled(page, e.shown);
    for (const [label, value] of Object.entries(e.change)) await page.getByRole('textbox', { name: label, exact: true }).fill(value);
    if (e.pick) await pick(page, page, ...e.pick);
    await page.getByRole('button', { name: e.save }).click();
    await toastShown(page, e.toast);
    assert.equal(e.held(), e.heldAs ?? e.renamed, 'the server holds the change');
    await page.waitForURL((u) => u.pathname.replace(/\/$/, '') === e.list.replace(/\/$/, ''));
    await row(page, e.renamed).getByRole('link', { name: 'Edit' }).click();
    await filled(page, { ...e.change, ...(e.pick ? { [e.pick[0]]: e.pick[1] } : {}), ...e.kept });
    assert.equal(await notReloaded(), true, 'the page was not loaded again');
    assert.deepEqual(problems, []);
    await context.close();
  });
}

const checkbox = (scope, entity, action) => scope.getByRole('checkbox', { name: `${entity} ${action}`, exact: true });

test('a revoked right stays revoked: the permission table of an employee', async () => {
  const { page, context, problems, notReloaded } = await openWithCache(env, '/panel/employees/');
  const assign = () => row(page, 'Esmé Employee').or(row(page, 'Esme Employee')).getByRole('link', { name: 'Assign' }).click();
  await assign();
  await checkbox(page, 'courses', 'add').waitFor();
  assert.equal(await checkbox(page, 'courses', 'add').isChecked(), true);
  await checkbox(page, 'courses', 'add').uncheck();
  await checkbox(page, 'students', 'visible').check();
  await page.getByRole('button', { name: 'Save' }).click();
  await toastShown(page, 'Employe was updated successfully');
  await page.waitForURL((u) => /^\/panel\/employees\/?$/.test(u.pathname));
  assert.deepEqual(JSON.parse(env.fake.staff.employees.find((e) => e.id === 611).issued_certificates).courses, ['visible', 'update']);
  await assign();
  await checkbox(page, 'courses', 'visible').waitFor();
  await page.waitForFunction(() => document.querySelector('[aria-label="students visible"]')?.checked === true);
  assert.equal(await checkbox(page, 'courses', 'add').isChecked(), false, 'the revoked right');
  assert.equal(await checkbox(page, 'courses', 'update').isChecked(), true);
  assert.equal(await notReloaded(), true, 'the page was not loaded again');
  assert.deepEqual(problems, []);
  await context.close();
});

test("a revoked right stays revoked: a role's rights in the roles editor, and a new employee gets them", async () => {
  const { page, context, problems, notReloaded } = await openWithCache(env, '/panel/employees/');
  const drawer = page.getByRole('dialog', { name: 'Manage Roles' });
  const role = drawer.getByRole('table', { name: 'Permissions of Course Manager' });
  const openRole = async () => {
    await page.getByRole('button', { name: 'Manage Roles' }).click();
    await drawer.getByRole('button', { name: 'Course Manager' }).click();
    await checkbox(role, 'courses', 'visible').waitFor();
  };
  await openRole();
  assert.equal(await checkbox(role, 'categories', 'visible').isChecked(), true);
  await checkbox(role, 'categories', 'visible').uncheck();
  await drawer.getByRole('button', { name: 'Save' }).click();
  await toastShown(page, 'Permissions updated successfully');
  assert.deepEqual(JSON.parse(env.fake.staff.roles.find((r) => r.id === 1).permissions), { courses: ['visible', 'add', 'update'] });
  await drawer.getByRole('button', { name: 'Close' }).click();
  await drawer.waitFor({ state: 'hidden' });
  await openRole();
  assert.equal(await checkbox(role, 'categories', 'visible').isChecked(), false, 'the revoked right');
  assert.equal(await checkbox(role, 'courses', 'add').isChecked(), true);
  await drawer.getByRole('button', { name: 'Close' }).click();
  await drawer.waitFor({ state: 'hidden' });

  const dialog = await fillNewEmployee(page, 'Course Manager');
  await dialog.getByRole('button', { name: 'Add Employee' }).click();
  await toastShown(page, 'Employee added successfully');
  const [post] = env.fake.requests('POST', '/api/v1/employee');
  assert.deepEqual(JSON.parse(post.body.issued_certificates), { courses: ['visible', 'add', 'update'] });
  await row(page, 'Nia New').getByRole('link', { name: 'Assign' }).click();
  await checkbox(page, 'courses', 'add').waitFor();
  await page.waitForFunction(() => document.querySelector('[aria-label="courses add"]')?.checked === true);
  assert.equal(await checkbox(page, 'categories', 'visible').isChecked(), false, 'the new employee has the role\'s new rights');
  assert.equal(await notReloaded(), true, 'the page was not loaded again');
  assert.deepEqual(problems, []);
  await context.close();
});

// A record changed on the server after the page last read it: its editor, opened again from the
// list, shows the server's values from its first filled render.
const changedElsewhere = [
  { what: 'institute', list: '/panel/institute/', record: () => env.fake.firstScreens.schools.find((s) => s.id === 11), name: (r) => r.name, field: ['Email', 'email'], first: 'Center Name' },
  { what: 'instructor', list: '/panel/instructors/', record: () => env.fake.firstScreens.teachers.find((t) => t.user_id === 201), name: (r) => `${r.first_name} ${r.last_name}`, field: ['User Name', 'email'], first: 'First Name' },
  { what: 'student', list: '/panel/students/', record: () => env.fake.firstScreens.students.students.find((s) => s.id === 901), name: (r) => `${r.first_name} ${r.last_name}`, field: ['Email', 'email'], first: 'First Name' },
  { what: 'employee', list: '/panel/employees/', record: () => env.fake.staff.employees.find((e) => e.id === 611), name: (r) => `${r.first_name} ${r.last_name}`, field: ['Email', 'email'], first: 'First Name' },
];

for (const c of changedElsewhere) {
  test(`an editor opens what the server holds now: ${c.what}`, async () => {
    const { page, context, problems } = await openWithCache(env, c.list);
    const record = c.record();
    const [label, key] = c.field;
    await row(page, c.name(record)).getByRole('link', { name: 'Edit' }).click();
    await filled(page, { [label]: String(record[key]) });
    await page.getByRole('link', { name: 'Cancel' }).click();
    await row(page, c.name(record)).waitFor();
    record[key] = `changed-${c.what.replace(/\W/g, '')}@example.test`;
    await row(page, c.name(record)).getByRole('link', { name: 'Edit' }).click();
    const first = page.getByRole('textbox', { name: c.first, exact: true });
    await page.waitForFunction((el) => el.value !== '', await first.elementHandle());
    assert.equal(await page.getByRole('textbox', { name: label, exact: true }).inputValue(), record[key]);
    assert.deepEqual(problems, []);
    await context.close();
  });
}
