// The menus as a user sees them: rendered labels per role and language, the current entry.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startEnvironment, visit as visitPage, keepPage } from './harness.mjs';
import { mintToken } from '../fake-server/server.mjs';
import { userByRole } from '../fake-server/fixtures.mjs';

const roleCaption = { 1: 'Admin', 2: 'Instructor', 4: 'Institute', 5: 'Franchise', 6: 'HR', 100: 'ZIDA Admin' };

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const visit = (options, path) => visitPage(env, options, path);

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

test('every role reads the menu labels in English as the menus name them', async (t) => {
  // one window for every role (a new one, signed in again, if its renderer crashes)
  const kept = await keepPage(() => visit({ role: 3 }, '/app/'), {
    onCrash: (route) => t.diagnostic(`the page crashed on ${route}; the visit was made again in a new page`),
  });
  await kept.visit('/app/', async ({ page }) =>
    assert.deepEqual(await labels(page.getByRole('navigation', { name: 'Learner menu' })), [
      'Dashboard', 'My Courses', 'My Labs', 'Academics', 'Timetable', 'Attendance', 'DSA Practice', 'Hackathons', 'Virtual Labs', 'Tests',
      '3D Lab', 'Placement Prep', 'Overview', 'Resume Builder', 'Preparation tests', 'AI interview', 'AI Research', 'Purchases',
    ]));
  // The other roles in the same window: their session as a sign-in leaves it, then their home.
  for (const [role, expected] of staffMenus) {
    const { password, issued_certificates, ...claims } = userByRole(role);
    await kept.visit(`/panel/ as role ${role}`, async ({ page }) => {
      await page.evaluate(([token, user]) => {
        localStorage.setItem('token', token);
        localStorage.setItem('persist:root', JSON.stringify({ userData: JSON.stringify(user), _persist: JSON.stringify({ version: -1, rehydrated: true }) }));
      }, [mintToken(claims), claims]);
      await page.goto(`${env.site.url}/panel/`);
      const nav = page.getByRole('navigation', { name: 'Staff menu' });
      await nav.getByRole('heading', { name: roleCaption[role] }).waitFor();
      assert.deepEqual(await labels(nav), expected, `role ${role}`);
    });
  }
  await kept.close();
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

test('the IDE page names itself', async () => {
  // without a language the page goes home, so it is opened with one
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/virtual_labs/ide/?lang=71`);
  await page.waitForFunction(() => document.title === 'Compilers | Tamsket', null, { timeout: 15_000 });
  // a navigation within the page renders the app's head again; the title stays the page's
  await page.evaluate(() => window.next.router.replace('/virtual_labs/ide/?lang=71&stdin=1', undefined, { shallow: true }));
  await page.waitForURL((u) => u.searchParams.get('stdin') === '1');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await page.title(), 'Compilers | Tamsket');
  await context.close();
});
