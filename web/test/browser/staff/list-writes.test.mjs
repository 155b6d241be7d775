// The organisation and people lists after their own writes, against the fake server's kept
// records and the program's cache: a row shows what the server holds, without a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, settled, toastShown, until } from '../harness.mjs';
import { openWithCache, row } from './helpers.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const deletions = [
  { what: 'institute', path: '/panel/institute/', name: 'Harbour College', toast: 'Institute deleted succesfully!!', held: () => env.fake.firstScreens.schools.map((s) => s.name) },
  { what: 'instructor', path: '/panel/instructors/', name: 'Tomas Teacher', toast: 'Instructor deleted succesfully!', held: () => env.fake.firstScreens.teachers.map((t) => `${t.first_name} ${t.last_name}`) },
  { what: 'student', path: '/panel/students/', name: 'Mira Shah', toast: 'Student deleted successfully', held: () => env.fake.firstScreens.students.students.map((s) => `${s.first_name} ${s.last_name}`) },
  { what: 'employee', path: '/panel/employees/', name: 'Oren Operator', toast: 'Employee deleted successfully', held: () => env.fake.staff.employees.map((e) => `${e.first_name} ${e.last_name}`) },
  // administrators are deleted as users, and listed under addresses of their own
  {
    what: 'institute admin', path: '/panel/institute-admin/', name: 'Ida Second', toast: 'Institute admin deleted succesfully!!', held: () => env.fake.firstScreens.instituteAdmins.map((a) => `${a.first_name} ${a.last_name}`),
    record: () => env.fake.firstScreens.instituteAdmins.push({ ...env.fake.firstScreens.instituteAdmins[0], user_id: 451, first_name: 'Ida', last_name: 'Second', email: 'ida@example.test' }),
  },
  {
    what: 'franchise admin', path: '/panel/franchise/', name: 'Finn Second', toast: 'Franchise admin deleted succesfully!!', held: () => env.fake.firstScreens.franchiseAdmins.map((a) => `${a.first_name} ${a.last_name}`),
    record: () => env.fake.firstScreens.franchiseAdmins.push({ ...env.fake.firstScreens.franchiseAdmins[0], user_id: 551, first_name: 'Finn', last_name: 'Second', email: 'finn@example.test' }),
  },
];

for (const d of deletions) {
  test(`a deleted row is gone at once: ${d.what}`, async () => {
    d.record?.();
    const { page, context, problems, notReloaded } = await openWithCache(env, d.path);
    await row(page, d.name).waitFor();
    await row(page, d.name).getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await toastShown(page, d.toast);
    assert.equal(d.held().includes(d.name), false, 'the server no longer holds it');
    await row(page, d.name).waitFor({ state: 'detached', timeout: 10_000 });
    assert.equal(await notReloaded(), true, 'the page was not loaded again');
    // and it stays gone when the list is opened again
    await page.goto(`${env.site.url}${d.path}`);
    await page.getByRole('table').getByRole('row').nth(1).waitFor();
    await settled(page);
    assert.equal(await row(page, d.name).count(), 0);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

// The row's switch, turned off: the server keeps it, and a reload reads it back off.
const switches = [
  { what: 'institute', path: '/panel/institute/', name: 'Fixture School', held: () => env.fake.firstScreens.schools.find((s) => s.id === 11).active },
  { what: 'instructor', path: '/panel/instructors/', name: 'Ivo Instructor', held: () => env.fake.firstScreens.teachers.find((t) => t.user_id === 201).active },
  { what: 'student', path: '/panel/students/', name: 'Ravi Kumar', held: () => env.fake.firstScreens.students.students.find((s) => s.id === 901).active },
  { what: 'employee', path: '/panel/employees/', name: 'Esme Employee', held: () => env.fake.staff.employees.find((e) => e.id === 611).active },
];

for (const w of switches) {
  test(`a status switched off reads off after a reload: ${w.what}`, async () => {
    const { page, context, problems } = await openWithCache(env, w.path);
    const status = page.getByRole('switch', { name: `Status of ${w.name}` });
    await status.waitFor();
    assert.equal(await status.isChecked(), true);
    // by keyboard: a toast may sit over the last column
    await status.focus();
    await page.keyboard.press('Space');
    await until(() => w.held() === 0, 'the server to hold the change');
    await settled(page);
    await page.reload();
    await status.waitFor();
    await settled(page);
    assert.equal(await status.isChecked(), false);
    assert.deepEqual(problems, []);
    await context.close();
  });
}
