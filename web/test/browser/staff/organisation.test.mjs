import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, until } from '../harness.mjs';
import { mintToken } from '../../fake-server/server.mjs';
import { users } from '../../fake-server/fixtures.mjs';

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
/** Signs in a fixture user with its permission table in the stored user, as sign-in leaves it. */
const openAs = async (userId, path) => {
  const { password, issued_certificates, ...claims } = users.find((u) => u.user_id === userId);
  const userData = { ...claims, ...(issued_certificates ? { issued_certificates: JSON.stringify(issued_certificates) } : {}) };
  const p = await openPage(env, {
    token: mintToken(claims),
    storage: { 'persist:root': JSON.stringify({ userData: JSON.stringify(userData), _persist: JSON.stringify({ version: -1, rehydrated: true }) }) },
  });
  await p.page.goto(p.url(path));
  return p;
};
const toast = (page, text) => page.getByText(text, { exact: true }).first().waitFor();

test('institutes: a missing field posts nothing, a full form posts /school, a confirmed delete sends DELETE', async () => {
  const schools = [{ id: 21, name: 'North Campus', state: 'Kerala', city: 'Kochi', base_url: 'https://north.example.test', gst_no: 'GST-21', active: 1 }];
  env.fake.route('GET /api/v1/school', (req, body, params, url) =>
    ok(url.searchParams.get('limit') === '-1' ? { data: schools } : { data: schools, total_schools: schools.length }));
  env.fake.route('GET /api/v1/states', () => ok({ data: [{ id: 1, name: 'Kerala' }, { id: 2, name: 'Goa' }] }));
  env.fake.route('GET /api/v1/cities', () => ok({ data: [{ id: 7, name: 'Kochi', state_id: 1 }, { id: 8, name: 'Panaji', state_id: 2 }] }));
  env.fake.route('POST /api/v1/school', () => ok({ message: 'created' }));
  env.fake.route('DELETE /api/v1/school/:id', () => ok({ message: 'deleted' }));
  const { page, context, problems } = await open(1, '/panel/institute/');
  await page.getByRole('cell', { name: 'North Campus', exact: true }).waitFor();
  await page.getByRole('button', { name: 'Add Institute' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Institute' });
  const fill = {
    'Center Name': 'South Campus', 'Owner Name': 'Olga Owner', Email: 'south@example.test', Password: 'pw-123456', 'Contact Number': '9000000000',
    Website: 'https://south.example.test', Address: '1 Beach Road', 'Website Description': 'A campus by the sea',
  };
  for (const [label, value] of Object.entries(fill)) await dialog.getByLabel(new RegExp(`^${label}( \\*)?$`)).fill(value);
  await dialog.getByRole('textbox', { name: 'State' }).click();
  await page.getByRole('option', { name: 'Kerala' }).click();
  await dialog.getByRole('textbox', { name: 'City' }).click();
  assert.equal(await page.getByRole('option', { name: 'Panaji' }).count(), 0, 'only the cities of the chosen state');
  await page.getByRole('option', { name: 'Kochi' }).click();
  // the GST number is still empty
  await dialog.getByRole('button', { name: 'Add Institute' }).click();
  await toast(page, 'Please fill all the required fields');
  assert.deepEqual(env.fake.requests('POST', '/api/v1/school'), []);

  await dialog.getByLabel('GST Number').fill('GST-22');
  await dialog.getByRole('button', { name: 'Add Institute' }).click();
  await toast(page, 'Institue added successfully');
  const [post] = env.fake.requests('POST', '/api/v1/school');
  assert.deepEqual(post.body, {
    name: 'South Campus', owner_name: 'Olga Owner', email: 'south@example.test', password: 'pw-123456', gst_no: 'GST-22', address: '1 Beach Road',
    state: 'Kerala', city: 'Kochi', contact_no: '9000000000', base_url: 'https://south.example.test', description: 'A campus by the sea',
  });

  await page.getByRole('button', { name: 'Delete' }).click();
  const ask = page.getByRole('alertdialog');
  await ask.getByText('Are you sure you want to delete this institute?').waitFor();
  await ask.getByRole('button', { name: 'Delete' }).click();
  await toast(page, 'Institute deleted succesfully!!');
  assert.equal(env.fake.requests('DELETE', '/api/v1/school/21').length, 1);
  assert.deepEqual(problems, []);
  await context.close();
});

/** One franchise administrator mapped to North and South Campus; East Campus is free. */
function franchiseRoutes() {
  const admin = { id: 51, first_name: 'Fay', last_name: 'Franchise', email: 'fay@example.test', active: 1, schools: [{ id: 21, name: 'North Campus' }, { id: 22, name: 'South Campus' }] };
  env.fake.route('GET /api/v1/franchise_admin', () => ok({ data: [admin], total: 1 }));
  env.fake.route('GET /api/v1/franchise_admin/schools', () => ok({ data: [{ id: 21, name: 'North Campus' }, { id: 22, name: 'South Campus' }, { id: 23, name: 'East Campus' }] }));
  env.fake.route('GET /api/v1/franchise_admin/:id', () => ok({ data: admin }));
  env.fake.route('PATCH /api/v1/franchise_admin/:id', () => ok({ message: 'updated' }));
  env.fake.route('POST /api/v1/franchise_admin/insert', () => ok({ message: 'mapped' }));
  env.fake.route('DELETE /api/v1/franchise_admin/mapping/:id', () => ok({ message: 'unmapped' }));
}

test('franchise admins: a viewer gets no add, edit or delete; role 8 does, and its editor sends exactly the mapping difference', async () => {
  franchiseRoutes();

  const viewer = await openAs(602, '/panel/franchise/');
  await viewer.page.getByRole('cell', { name: 'Fay Franchise', exact: true }).waitFor();
  for (const name of ['Add Franchise Admin', 'Edit', 'Delete']) assert.equal(await viewer.page.getByRole(name === 'Edit' ? 'link' : 'button', { name, exact: true }).count(), 0, name);
  await viewer.context.close();

  const { page, context, problems } = await open(8, '/panel/franchise/');
  await page.getByRole('cell', { name: 'Fay Franchise', exact: true }).waitFor();
  await page.getByRole('button', { name: 'Add Franchise Admin' }).waitFor();
  await page.getByRole('button', { name: 'Delete' }).waitFor();
  await page.getByRole('link', { name: 'Edit' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/panel/franchise/edit'));
  const password = page.getByLabel('Password', { exact: true });
  await page.getByText('Leave blank to keep current password').waitFor();
  await page.getByLabel('First Name').waitFor();
  await page.waitForFunction(() => [...document.querySelectorAll('input')].some((i) => i.value === 'Fay'));
  assert.equal(await password.inputValue(), '');
  await page.getByRole('textbox', { name: 'Select Institutes' }).click();
  await page.getByRole('option', { name: 'South Campus' }).click();
  await page.getByRole('option', { name: 'East Campus' }).click();
  await page.keyboard.press('Escape');
  await page.getByRole('button', { name: 'Update Franchise Admin' }).click();
  await toast(page, 'Franchise admin updated successfully!');
  // only the institutes changed: the person's fields are not sent again
  assert.deepEqual(env.fake.requests('PATCH', '/api/v1/franchise_admin/51'), []);
  const inserts = env.fake.requests('POST', '/api/v1/franchise_admin/insert');
  assert.deepEqual(inserts.map((r) => r.body), [{ admin_id: '51', school_ids: ['23'] }]);
  const unmaps = env.fake.log.filter((r) => r.method === 'DELETE' && r.path.startsWith('/api/v1/franchise_admin/mapping/'));
  assert.deepEqual(unmaps.map((r) => [r.path, r.query]), [['/api/v1/franchise_admin/mapping/22', { admin_id: '51' }]]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('franchise editor: a failed unmapping is reported and the success text is not shown', async () => {
  franchiseRoutes();
  env.fake.route('DELETE /api/v1/franchise_admin/mapping/:id', () => ({ status: 500, body: { message: 'Mapping is locked' } }));
  const { page, context } = await open(1, '/panel/franchise/edit/?id=51');
  await page.waitForFunction(() => [...document.querySelectorAll('input')].some((i) => i.value === 'Fay'));
  await page.getByRole('textbox', { name: 'Select Institutes' }).click();
  await page.getByRole('option', { name: 'North Campus' }).click();
  await page.keyboard.press('Escape');
  await page.getByRole('button', { name: 'Update Franchise Admin' }).click();
  await toast(page, 'The institutes could not all be updated (1 of 1 failed): Mapping is locked');
  assert.equal(await page.getByText('Franchise admin updated successfully!').count(), 0);
  assert.ok(new URL(page.url()).pathname.startsWith('/panel/franchise/edit'));
  await context.close();
});

test('newsletter: a script address and a short title are refused and nothing is posted', async () => {
  env.fake.route('GET /sapi/v1/newsletter', () => ok({ data: [{ nl_id: 1, nl_title: 'Compilers weekly', nl_link: 'https://news.example.test/1', nl_source: 'Medium', nl_date: '2026-11-02' }] }));
  const { page, context, problems } = await open(1, '/panel/newsletter/');
  await page.getByRole('cell', { name: 'Compilers weekly' }).waitFor();
  await page.getByRole('button', { name: 'Add Newsletter' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Newsletter' });
  await dialog.getByLabel('Title').fill('ab');
  await dialog.getByLabel('Link').fill('javascript:alert(1)');
  await dialog.getByLabel('Source').fill('Medium');
  await dialog.getByRole('button', { name: 'Add' }).click();
  await dialog.getByText('Please enter a valid URL').waitFor();
  await dialog.getByText('Title must be at least 3 characters').waitFor();
  assert.deepEqual(env.fake.requests('POST', '/sapi/v1/newsletter'), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test('team: an empty form is refused; a new member is sent as form data with the cropped picture as a file', async () => {
  env.fake.route('GET /api/v1/admin/teams', () => ok({ data: [], total: 0 }));
  env.fake.route('POST /api/v1/admin/teams', () => ok({ message: 'created' }));
  const { page, context, problems } = await open(1, '/panel/team/');
  await page.getByRole('button', { name: 'Add Member' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Member' });
  await dialog.getByLabel(/^Order/).fill('first');
  await dialog.getByRole('button', { name: 'Add Member' }).click();
  for (const text of ['Name is required', 'Designation is required', 'degree is required', 'Enter the order for sorting']) await dialog.getByText(text).waitFor();

  // a 120 × 80 picture drawn here, cropped square
  const png = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 120;
    c.height = 80;
    const g = c.getContext('2d');
    g.fillStyle = '#2a7';
    g.fillRect(0, 0, 120, 80);
    return c.toDataURL('image/png').split(',')[1];
  });
  const chooser = page.waitForEvent('filechooser');
  await dialog.getByRole('button', { name: 'Choose picture' }).click();
  await (await chooser).setFiles({ name: 'ann.png', mimeType: 'image/png', buffer: Buffer.from(png, 'base64') });
  const crop = page.getByRole('dialog', { name: 'Crop the image' });
  await crop.getByRole('button', { name: 'Crop' }).click();
  await crop.waitFor({ state: 'hidden' });
  await dialog.getByRole('img', { name: 'Member picture' }).waitFor();
  await dialog.getByLabel(/^Name/).fill('Ann Alder');
  await dialog.getByLabel(/^Designation/).fill('Founder');
  await dialog.getByLabel(/^Education/).fill('PhD');
  await dialog.getByLabel(/^Order/).fill('4');
  assert.deepEqual(env.fake.requests('POST', '/api/v1/admin/teams'), []);
  await dialog.getByRole('button', { name: 'Add Member' }).click();
  await toast(page, 'Member added successfully');
  const [post] = env.fake.requests('POST', '/api/v1/admin/teams');
  const { image, ...fields } = post.fields;
  assert.deepEqual(fields, { name: 'Ann Alder', designation: 'Founder', education: 'PhD', order_for_sort: '4' });
  assert.equal(image.type, 'image/jpeg');
  assert.ok(image.size > 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('team: sorting sends the new order; schools admin asks the server nothing', async () => {
  const members = [
    { id: 1, name: 'Ann Alder', designation: 'Founder', education: 'PhD', order_for_sort: 1 },
    { id: 2, name: 'Ben Birch', designation: 'Engineer', education: 'BSc', order_for_sort: 2 },
    { id: 3, name: 'Cy Cedar', designation: 'Designer', education: 'BA', order_for_sort: 3 },
  ];
  env.fake.route('GET /api/v1/admin/teams', () => ok({ data: members, total: members.length }));
  env.fake.route('GET /api/v1/ourteam', () => ok({ data: members }));
  env.fake.route('PATCH /api/v1/admin/teams/order', () => ok({ message: 'sorted' }));
  const { page, context, problems } = await open(1, '/panel/team/');
  await page.getByRole('cell', { name: 'Ann Alder', exact: true }).waitFor();
  await page.getByRole('button', { name: 'Sort Members' }).click();
  const handle = page.getByRole('button', { name: 'Move Ann Alder' });
  await handle.focus();
  // the sensor takes each key once the previous step has shown: picked up, moved down, dropped
  const row = page.getByRole('listitem').filter({ has: handle });
  await page.keyboard.press('Space');
  await until(async () => (await handle.getAttribute('aria-pressed')) === 'true', 'the member picked up');
  await page.keyboard.press('ArrowDown');
  await until(async () => /translate3d\(0px, [1-9]/.test((await row.getAttribute('style')) ?? ''), 'the member moved down');
  // a drop lands on what the list last found under the member, which it announces
  const announced = page.locator('[id^="DndLiveRegion"]');
  await until(async () => /moved over droppable area 2\./.test((await announced.textContent()) ?? ''), 'the member over the next one');
  await page.keyboard.press('Space');
  await until(async () => (await handle.getAttribute('aria-pressed')) !== 'true', 'the member dropped');
  await page.getByRole('list', { name: 'Members in order' }).getByText('Ann Alder').waitFor();
  await page.getByRole('button', { name: 'Save Order' }).click();
  await toast(page, 'Members order updated successfully');
  const [sorted] = env.fake.requests('PATCH', '/api/v1/admin/teams/order');
  assert.deepEqual(sorted.body, { order: [{ id: 2, order_for_sort: 1 }, { id: 1, order_for_sort: 2 }, { id: 3, order_for_sort: 3 }] });
  assert.deepEqual(problems, []);
  await context.close();

  // Entered inside the app once the schools are listed; what the frame still asks after that is
  // not the page's, so only the page's own subject counts.
  const admins = await open(1, '/panel/schools/');
  await admins.page.getByRole('heading', { name: 'Schools', exact: true }).waitFor();
  await until(() => env.fake.log.some((r) => r.method === 'GET' && /school|institute/i.test(r.path)), 'the schools list');
  const seen = env.fake.log.length;
  const asked = new Set(env.fake.log.map((r) => r.path));
  await admins.page.evaluate(() => window.next.router.push('/panel/schools-admin'));
  await admins.page.getByRole('cell', { name: 'Sample Admin' }).waitFor();
  assert.equal(await admins.page.getByRole('button', { name: 'Add School admin' }).isDisabled(), true);
  const pageOwn = env.fake.log.slice(seen).filter((r) => /school|institute|admin/i.test(r.path) && !asked.has(r.path));
  assert.deepEqual(pageOwn.map((r) => `${r.method} ${r.path}`), []);
  await admins.context.close();
});

test('institutes: a malformed e-mail, short password, non-digit contact number, overlong name and non-web address are named and nothing is posted', async () => {
  env.fake.route('GET /api/v1/school', (req, body, params, url) => ok(url.searchParams.get('limit') === '-1' ? { data: [] } : { data: [], total_schools: 0 }));
  env.fake.route('GET /api/v1/states', () => ok({ data: [{ id: 1, name: 'Kerala' }] }));
  env.fake.route('GET /api/v1/cities', () => ok({ data: [{ id: 7, name: 'Kochi', state_id: 1 }] }));
  env.fake.route('POST /api/v1/school', () => ok({ message: 'created' }));
  const before = env.fake.requests('POST', '/api/v1/school').length;
  const { page, context, problems } = await open(1, '/panel/institute/');
  await page.getByRole('button', { name: 'Add Institute' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Institute' });
  const fill = {
    'Center Name': 'N'.repeat(5000), 'Owner Name': 'O'.repeat(101), Email: 'not-an-email', Password: '1', 'GST Number': 'GST-1', 'Contact Number': 'abc',
    Website: 'javascript:alert(1)', Address: '1 Road', 'Website Description': 'About',
  };
  for (const [label, value] of Object.entries(fill)) await dialog.getByLabel(new RegExp(`^${label}( \\*)?$`)).fill(value);
  await dialog.getByRole('textbox', { name: 'State' }).click();
  await page.getByRole('option', { name: 'Kerala' }).click();
  await dialog.getByRole('textbox', { name: 'City' }).click();
  await page.getByRole('option', { name: 'Kochi' }).click();
  await dialog.getByRole('button', { name: 'Add Institute' }).click();
  for (const text of [
    'Center Name must be at most 100 characters', 'Owner Name must be at most 100 characters', 'Please enter a valid email address',
    'Password must be at least 6 characters long', 'Contact number must be 10 to 15 digits', 'Please enter a valid URL',
  ]) await dialog.getByText(text, { exact: true }).waitFor();
  assert.equal(env.fake.requests('POST', '/api/v1/school').length, before);

  // mended, the same form goes out
  const mended = { 'Center Name': 'South Campus', 'Owner Name': 'Olga Owner', Email: 'south@example.test', Password: 'pw-123456', 'Contact Number': '+91 90000 00000', Website: 'https://south.example.test' };
  for (const [label, value] of Object.entries(mended)) await dialog.getByLabel(new RegExp(`^${label}( \\*)?$`)).fill(value);
  await dialog.getByRole('button', { name: 'Add Institute' }).click();
  await toast(page, 'Institue added successfully');
  assert.equal(env.fake.requests('POST', '/api/v1/school').length, before + 1);
  assert.deepEqual(problems, []);
  await context.close();
});
