import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from './harness.mjs';
import { installLearnerData } from '../fake-server/courses.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const settle = async (page, path) => {
  await page.waitForURL((u) => u.pathname === path, { timeout: 15_000 });
  await page.waitForLoadState('networkidle');
};

const storedUser = (page) => page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('persist:root') ?? '{}').userData ?? '{}'));

async function signInPage(address = '/sign_in/', options = {}) {
  const p = await openPage(env, options);
  await p.page.goto(p.url(address));
  await p.page.getByRole('heading', { name: 'Sign In' }).waitFor();
  const submit = async (username, password) => {
    await p.page.getByPlaceholder('Username').fill(username);
    await p.page.getByPlaceholder('Password').fill(password);
    await p.page.getByRole('button', { name: 'Sign in' }).click();
  };
  return { ...p, submit };
}

test('a learner signs in and lands on /app with the session stored', async () => {
  const { page, submit, context, problems } = await signInPage();
  assert.equal(await page.title(), 'Sign In | Tamsket');
  await submit('learner@example.test', 'learner-pass');
  await settle(page, '/app/');
  const login = env.fake.requests('POST', '/api/v1/auth/login').at(-1);
  assert.deepEqual(login.body, { identity: 'learner@example.test', password: 'learner-pass' });
  const token = await page.evaluate(() => localStorage.getItem('token'));
  assert.match(token, /^[\w-]+\.[\w-]+\.[\w-]+$/);
  assert.match(await page.evaluate(() => localStorage.getItem('token_expiry')), /^\d{4}-\d\d-\d\dT/);
  assert.equal((await storedUser(page)).user_id, 301);
  await page.waitForFunction(() => localStorage.getItem('last_cached_user_id') === '301');
  await page.locator('.sidebar-user').getByText('Lena Learner').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('staff sign in, land on /panel and get their permission table', async () => {
  const { page, submit, context } = await signInPage();
  await submit('hr@example.test', 'hr-pass');
  await settle(page, '/panel/');
  await page.waitForFunction(() => JSON.parse(JSON.parse(localStorage.getItem('persist:root')).userData).issued_certificates);
  assert.deepEqual((await storedUser(page)).issued_certificates, { students: ['visible'] });
  assert.equal(await page.evaluate(() => localStorage.getItem('last_cached_user_id')), null);
  await context.close();
});

test('the form names its fields and shows the password on request', async () => {
  const { page, context } = await signInPage();
  const email = page.getByLabel('Email', { exact: true });
  assert.equal(await email.getAttribute('name'), 'username');
  assert.equal(await email.getAttribute('placeholder'), 'Username');
  const password = page.getByLabel('Password', { exact: true });
  assert.equal(await password.getAttribute('name'), 'password');
  assert.equal(await password.getAttribute('type'), 'password');
  await page.getByRole('button', { name: 'Show password' }).click();
  assert.equal(await password.getAttribute('type'), 'text');
  await page.getByRole('button', { name: 'Hide password' }).click();
  assert.equal(await password.getAttribute('type'), 'password');
  await context.close();
});

test('missing fields, a wrong password and an unknown user keep the form with its values', async () => {
  const { page, submit, context } = await signInPage();
  await page.getByRole('button', { name: 'Sign in' }).click();
  await page.getByText('Username is required').waitFor();
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('name')), 'username');
  await page.getByPlaceholder('Username').fill('learner@example.test');
  assert.equal(await page.getByText('Username is required').count(), 0);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await page.getByText('Password is required').waitFor();

  await submit('learner@example.test', 'wrong-pass');
  await page.locator('#toast-root').getByText('Password is incorrect. Please try again.').waitFor();
  assert.equal(await page.getByPlaceholder('Password').inputValue(), 'wrong-pass');
  assert.equal(await page.getByRole('button', { name: 'Sign in' }).isEnabled(), true);

  await submit('nobody@example.test', 'x');
  await page.locator('#toast-root').getByText('User with this Email does not exist.').waitFor();
  assert.equal(new URL(page.url()).pathname, '/sign_in/');
  assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
  await context.close();
});

test('with the server down nothing is shown and the form is enabled again', async () => {
  const { page, submit, context } = await signInPage();
  env.fake.setDown(true);
  try {
    await submit('learner@example.test', 'learner-pass');
    await page.getByRole('button', { name: 'Sign in' }).waitFor({ timeout: 15_000 });
    await page.waitForFunction(() => !document.querySelector('button[type=submit]')?.disabled);
    assert.equal(await page.locator('#toast-root').getByText(/error|Password|exist/i).count(), 0);
    assert.equal(new URL(page.url()).pathname, '/sign_in/');
    assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
  } finally {
    env.fake.setDown(false);
  }
  await context.close();
});

test('the redirect rule: a path of this interface is followed, anything else is ignored', async () => {
  for (const [redirect, end] of [
    ['%2Fapp%2Fonline_test%2F', '/app/online_test/'],
    ['%2F%2Fevil.example%2Fapp', '/app/'],
    ['https%3A%2F%2Fevil.example%2F', '/app/'],
  ]) {
    const { page, submit, context } = await signInPage(`/sign_in/?redirect=${redirect}`);
    await submit('learner@example.test', 'learner-pass');
    await settle(page, end);
    assert.equal(new URL(page.url()).origin, env.site.url, redirect);
    await context.close();
  }
});

test('a learner signs out through the server and is back on the sign-in page', async () => {
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/`);
  await settle(page, '/app/');
  await page.getByRole('button', { name: 'Lena Learner' }).click();
  await page.getByRole('menuitem', { name: 'Sign Out' }).click();
  await settle(page, '/sign_in/');
  assert.match(env.fake.requests('POST', '/api/v1/auth/logout').at(-1).headers.authorization, /^Bearer /);
  assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
  assert.deepEqual(await storedUser(page), {});
  await context.close();
});

test('the password dialog proves the current password, then changes it', async () => {
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/`);
  await settle(page, '/app/');
  const open = async () => {
    await page.getByRole('button', { name: 'Lena Learner' }).click();
    await page.getByRole('menuitem', { name: 'Reset Password' }).click();
    return page.getByRole('dialog', { name: 'Reset Password' });
  };
  let dialog = await open();
  await dialog.locator('input[name=oldPassword]').fill('learner-pass');
  await dialog.locator('input[name=newPassword]').fill('short');
  await dialog.locator('input[name=confirmPassword]').fill('short');
  const patches = env.fake.requests('PATCH', '/api/v1/user/301').length;
  await dialog.getByRole('button', { name: 'Update Password' }).click();
  await page.locator('#toast-root').getByText('New password must be at least 6 characters long').waitFor();
  assert.equal(env.fake.requests('PATCH', '/api/v1/user/301').length, patches);

  dialog = await open();
  await dialog.locator('input[name=oldPassword]').fill('learner-pass');
  await dialog.locator('input[name=newPassword]').fill('longer-secret');
  await dialog.locator('input[name=confirmPassword]').fill('longer-secret');
  await dialog.getByRole('button', { name: 'Update Password' }).click();
  await page.locator('#toast-root').getByText('Password updated successfully').waitFor();
  assert.deepEqual(env.fake.requests('PATCH', '/api/v1/user/301').at(-1).body, { password: 'longer-secret' });
  // closed, once its closing transition is over
  await dialog.waitFor({ state: 'detached' });
  await context.close();
});

/**
 * The element the keyboard's focus is on (run in the page): what it is, and whether the focus
 * shows there: inside the window, drawn by an outline, a ring or a border in the focus colour,
 * with the keyboard's focus style in force.
 */
function focused() {
  const e = document.activeElement;
  if (!e || e === document.body) return { what: 'nothing', shown: false };
  const s = getComputedStyle(e);
  const r = e.getBoundingClientRect();
  const inside = r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
  // a field of the kit shows its focus by its border taking the focus colour
  const asColour = (c) => {
    const probe = document.createElement('i');
    probe.style.color = c;
    document.body.append(probe);
    const out = getComputedStyle(probe).color;
    probe.remove();
    return out;
  };
  // (a password field's border is drawn by the box around its text)
  const drawn = [e, e.closest('.mantine-Input-input')].filter(Boolean).some((box) => {
    const b = getComputedStyle(box);
    const focusBorder = b.getPropertyValue('--input-bd-focus').trim();
    return (b.outlineStyle !== 'none' && parseFloat(b.outlineWidth) > 0) || b.boxShadow !== 'none' || (focusBorder !== '' && b.borderColor === asColour(focusBorder));
  });
  const name = e.getAttribute('aria-label') || e.getAttribute('placeholder') || e.innerText || e.getAttribute('name') || '';
  return {
    what: `<${e.tagName.toLowerCase()}> ${name.replace(/\s+/g, ' ').trim().slice(0, 40)}`,
    name: e.getAttribute('name'),
    text: (e.innerText ?? '').trim(),
    shown: inside && drawn && e.matches(':focus-visible'),
  };
}

test("from the sign-in page, sign in and reach the dashboard's first course with the keyboard alone, focus always visible", async () => {
  installLearnerData(env.fake);
  const { page, context, problems } = await openPage(env);
  const hidden = [];
  // Tab until `wanted` holds for the focused element; every stop on the way must show the focus
  const tabTo = async (wanted, what) => {
    for (let presses = 0; presses < 80; presses++) {
      await page.keyboard.press('Tab');
      // a field's border takes the focus colour in a short transition
      let f = await page.evaluate(focused);
      for (const end = Date.now() + 2_000; !f.shown && Date.now() < end; f = await page.evaluate(focused)) await new Promise((r) => setTimeout(r, 25));
      if (!f.shown) hidden.push(f.what);
      if (wanted(f)) return;
    }
    throw new Error(`Tab never reached ${what}`);
  };
  await page.goto(`${env.site.url}/sign_in/`);
  await page.getByRole('heading', { name: 'Sign In' }).waitFor();
  await tabTo((f) => f.name === 'username', 'the username');
  await page.keyboard.type('learner@example.test');
  await tabTo((f) => f.name === 'password', 'the password');
  await page.keyboard.type('learner-pass');
  await page.keyboard.press('Enter');
  await settle(page, '/app/');
  const first = page.locator('.continue-card').getByRole('link', { name: 'Continue Equations' });
  await first.waitFor();
  await tabTo((f) => f.text === 'Continue Equations', "the dashboard's first course");
  await page.keyboard.press('Enter');
  await page.waitForURL((u) => u.pathname === '/app/my_courses/lesson/' && u.searchParams.get('sub_category_id') === '41', { timeout: 15_000 });
  assert.deepEqual(hidden, [], 'every stop of the focus shows it');
  assert.deepEqual(problems, []);
  await context.close();
});
