// The menus as a user sees them: rendered labels per role, the current entry, the collapsed
// sidebar's icons and tooltips, and the sign-in form's labels.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from './harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

async function visit(options, path) {
  const p = await openPage(env, options);
  await p.page.goto(p.url(path));
  await p.page.waitForURL((u) => u.pathname === path, { timeout: 15_000 });
  return p;
}

// Every label in the menu, group entries included, in order (hidden ones too).
const labels = async (nav) => {
  await nav.locator('.nav-label').first().waitFor();
  return nav.locator('.nav-label').evaluateAll((els) => els.map((e) => e.textContent));
};

const staffMenus = [
  [1, [
    'Dashboard', 'Timetable', 'Attendance', 'Categories', 'Courses', 'My Courses', 'Lab Examples', 'Virtual Labs', 'Online test',
    'Quiz Reports', 'Placement Preparation', 'Modules', 'Preparation Tests', 'AI Interview', 'Resume Templates', 'News Letter',
    'Resume Templates', 'Hackathon', 'DSA Practice', 'Coding Problems', 'Playlists', 'AI Interviewer', 'Resume Builder', 'Students',
    'Instructors', 'Institute', 'Institutes', 'Institutes Admin', 'Franchise Admin', 'Lab Reports', 'Purchases', 'Employees', 'Team',
    'Research Assistant', 'Manage 3D Models', '3D Models', 'Enquiries',
  ]],
  [2, [
    'Dashboard', 'Timetable', 'Courses', 'Virtual Labs', 'Online test', 'Quiz Reports', 'Hackathon', 'DSA Practice', 'Coding Problems',
    'AI Interviewer', 'Resume Builder', 'Students', 'Lab Reports', 'Research Assistant', '3D Models',
  ]],
  [4, [
    'Dashboard', 'Timetable', 'Attendance', 'Categories', 'Courses', 'Virtual Labs', 'Online test', 'Quiz Reports', 'Hackathon',
    'DSA Practice', 'Coding Problems', 'AI Interviewer', 'Resume Builder', 'Students', 'Instructors', 'Lab Reports',
    'Research Assistant', '3D Models',
  ]],
  [5, ['Dashboard', 'Online test', 'Quiz Reports', 'Students', 'Instructors', 'Research Assistant']],
  // before the permission table has come
  [6, [
    'Dashboard', 'My Courses', 'Lab Examples', 'Virtual Labs', 'Quiz Reports', 'Hackathon', 'DSA Practice', 'Coding Problems', 'Playlists',
    'AI Interviewer', 'Resume Builder', 'Research Assistant', '3D Models',
  ]],
  [100, ['Dashboard', 'Research Assistant', '3D Models']],
];

test('every role reads the menu labels in English as the menus name them', async () => {
  const learner = await visit({ role: 3 }, '/app/');
  assert.deepEqual(await labels(learner.page.getByRole('navigation', { name: 'Learner menu' })), [
    'Dashboard', 'My Courses', 'My Labs', 'Academics', 'Timetable', 'Attendance', 'DSA Practice', 'Hackathons', 'Virtual Labs', 'Tests',
    '3D Lab', 'Placement Prep', 'Overview', 'Resume Builder', 'Preparation tests', 'AI interview', 'AI Research', 'Purchases',
  ]);
  await learner.context.close();
  for (const [role, expected] of staffMenus) {
    const { page, context } = await visit({ role }, '/panel/');
    assert.deepEqual(await labels(page.getByRole('navigation', { name: 'Staff menu' })), expected, `role ${role}`);
    await context.close();
  }
});

test('another language still translates the menu', async () => {
  const { page, context } = await visit({ role: 3, storage: { i18nextLng: 'de' } }, '/app/');
  const nav = page.getByRole('navigation', { name: 'Learner menu' });
  await page.waitForFunction(() => document.querySelector('nav .nav-label')?.textContent !== 'Dashboard');
  const shown = await labels(nav);
  assert.notEqual(shown[1], 'My Courses');
  await context.close();
});

test('"/app/journey/" opens "Placement Prep" with "Overview" current', async () => {
  const { page, context, problems } = await visit({ role: 3 }, '/app/journey/');
  const nav = page.getByRole('navigation', { name: 'Learner menu' });
  const overview = nav.getByRole('link', { name: 'Overview' });
  await overview.waitFor();
  assert.equal(await overview.getAttribute('aria-current'), 'page');
  assert.equal(await nav.getByRole('button', { name: 'Placement Prep' }).getAttribute('aria-expanded'), 'true');
  const current = await nav.locator('[aria-current=page]').evaluateAll((els) => els.map((e) => e.textContent));
  assert.deepEqual(current, ['Overview']);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a group opens and closes with a height animation', async () => {
  const { page, context } = await visit({ role: 3 }, '/app/');
  const nav = page.getByRole('navigation', { name: 'Learner menu' });
  const toggle = nav.getByRole('button', { name: 'Academics' });
  await toggle.waitFor();
  const items = nav.locator('[data-group=academics] .nav-group-items');
  const height = () => items.evaluate((el) => el.parentElement.getBoundingClientRect().height);
  assert.equal(await height(), 0);
  await toggle.click();
  // part-way through the 250 ms opening
  await page.waitForTimeout(60);
  const midway = await height();
  await page.waitForTimeout(400);
  const open = await height();
  assert.ok(open > 60, `open height ${open}`);
  assert.ok(midway > 0 && midway < open, `midway ${midway} of ${open}`);
  assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
  await context.close();
});

for (const [role, navName, path, entry] of [[3, 'Learner menu', '/app/', 'My Courses'], [1, 'Staff menu', '/panel/', 'Quiz Reports']]) {
  test(`the collapsed ${navName.toLowerCase()} shows icons and a tooltip to the right`, async () => {
    const { page, context } = await visit({ role }, path);
    const nav = page.getByRole('navigation', { name: navName });
    await nav.locator('.nav-label').first().waitFor();
    await page.getByRole('button', { name: 'Toggle sidebar' }).click();
    await page.waitForFunction((name) => document.querySelector(`nav[aria-label="${name}"]`)?.getBoundingClientRect().width === 72, navName);
    // nothing but icons: every entry has its picture and no visible label
    const entries = await nav.locator('.nav-link').evaluateAll((els) =>
      els.filter((e) => e.offsetParent !== null).map((e) => ({
        icon: Boolean(e.querySelector('svg.nav-icon')),
        label: e.querySelector('.nav-label')?.getBoundingClientRect().width ?? 0,
        fits: e.scrollWidth <= e.clientWidth,
      })),
    );
    assert.ok(entries.length > 5);
    assert.ok(entries.every((e) => e.icon && e.label === 0 && e.fits), JSON.stringify(entries));
    const link = nav.getByRole('link', { name: entry });
    await link.hover();
    const tip = page.getByRole('tooltip', { name: entry });
    await tip.waitFor();
    const [a, b] = [await link.boundingBox(), await tip.boundingBox()];
    assert.ok(b.x >= a.x + a.width, `tooltip at ${b.x}, entry ends at ${a.x + a.width}`);
    assert.ok(b.y < a.y + a.height && b.y + b.height > a.y, 'tooltip beside the entry');
    await context.close();
  });
}

test('the sign-in form names its fields; the IDE names its page', async () => {
  let p = await visit({}, '/sign_in/');
  const email = p.page.getByLabel('Email', { exact: true });
  await email.waitFor();
  assert.equal(await email.getAttribute('name'), 'username');
  assert.equal(await p.page.getByLabel('Password', { exact: true }).getAttribute('name'), 'password');
  await p.page.getByRole('button', { name: 'Show password' }).click();
  assert.equal(await p.page.getByLabel('Password', { exact: true }).getAttribute('type'), 'text');
  await p.context.close();

  p = await visit({ role: 3 }, '/virtual_labs/ide/');
  await p.page.waitForFunction(() => document.title === 'Compilers | Tamsket', null, { timeout: 15_000 });
  await p.context.close();
});
