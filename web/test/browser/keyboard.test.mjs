// The frames by keyboard alone: the header's user menu opens on its first item, and the skip link,
// the first tab stop of every frame, takes the keyboard past the sidebar and header to the page;
// the lesson's video frame shows when the keyboard is in it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from './harness.mjs';
import { installLearnerData } from '../fake-server/courses.mjs';
import { catId, installPublicCourses, subCatId } from '../fake-server/publicCourses.mjs';
import { installLesson, subjectId } from '../fake-server/lessons.mjs';

let env;
before(async () => {
  env = await startEnvironment();
  installLearnerData(env.fake);
  installPublicCourses(env.fake);
  installLesson(env.fake);
});
after(() => env?.close());

// a page of each frame with a header and controls of its own, who opens it, and the first
// entries of the user menu
const frames = [
  { frame: 'staff', role: 1, path: '/panel/students/', first: 'Reset Password', second: 'Sign Out' },
  { frame: 'learner', role: 3, path: '/app/', first: 'Your Profile', second: 'Your Leaves' },
  {
    frame: 'lesson',
    role: 3,
    path: `/course/lesson/?${new URLSearchParams({ section_id: '2', lesson_id: '702', course_id: '70', sub_cat_id: String(subCatId), cat_id: String(catId) })}`,
    first: 'Sign Out',
  },
];

/** The focused element (run in the page): its tag, accessible role and name, where it shows. */
function focused() {
  const e = document.activeElement;
  if (!e || e === document.body) return null;
  const r = e.getBoundingClientRect();
  return {
    tag: e.tagName.toLowerCase(),
    role: e.getAttribute('role'),
    text: (e.getAttribute('aria-label') || e.innerText || '').trim(),
    inMenu: Boolean(e.closest('[role=menu]')),
    shown: r.width > 1 && r.height > 1 && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth,
    ring: e.matches(':focus-visible') && getComputedStyle(e).outlineStyle !== 'none',
    inMain: Boolean(e.closest('main')),
    isMain: e.tagName === 'MAIN',
    isFirstOfMain: e === firstOfMain(),
  };
  function firstOfMain() {
    const main = document.querySelector('main');
    return [...main.querySelectorAll('a[href], button, input, select, textarea, [tabindex]')].find(
      (c) => c.tabIndex >= 0 && !c.disabled && c.checkVisibility({ visibilityProperty: true }) && c.getClientRects().length > 0,
    );
  }
}

async function open({ role, path }) {
  const p = await openPage(env, { role });
  await p.page.goto(p.url(path));
  await p.page.locator('.user-menu-button').waitFor();
  // the screen loader has gone and the page has drawn its controls
  await p.page.locator('.screen_loader').waitFor({ state: 'detached' });
  await p.page.waitForLoadState('networkidle');
  return p;
}

for (const f of frames) {
  test(`the user menu opens on its first item (${f.frame} frame)`, async () => {
    const { page, context, problems } = await open(f);
    await page.locator('.user-menu-button').focus();
    await page.keyboard.press('Enter');
    const menu = page.getByRole('menu');
    await menu.waitFor();
    await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'menuitem');
    assert.deepEqual(await page.evaluate(focused).then((x) => [x.role, x.text, x.inMenu]), ['menuitem', f.first, true]);
    // the menu holds its entries and the user's name, and no stand-in for the focus
    assert.equal(await menu.locator('[data-autofocus], div[tabindex]').count(), 0);
    if (f.second) {
      await page.keyboard.press('ArrowDown');
      assert.equal((await page.evaluate(focused)).text, f.second);
    }
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('user-menu-button')), true);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test(`Tab from the top reaches the page's first control through the skip link (${f.frame} frame)`, async () => {
    const { page, context, problems } = await open(f);
    await page.keyboard.press('Tab');
    const link = await page.evaluate(focused);
    assert.deepEqual([link.tag, link.text, link.shown, link.ring], ['a', 'Skip to main content', true, true]);
    await page.keyboard.press('Enter');
    const main = await page.evaluate(focused);
    assert.equal(main.isMain, true, `the keyboard is on ${JSON.stringify(main)}`);
    // the address stays the page's own
    assert.equal(new URL(page.url()).hash, '');
    await page.keyboard.press('Tab');
    const next = await page.evaluate(focused);
    assert.deepEqual([next.inMain, next.isFirstOfMain], [true, true], `the keyboard is on ${JSON.stringify(next)}`);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test("the lesson's video frame shows a ring while it holds the keyboard", async () => {
  const { page, context, problems } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/my_courses/lesson/?sub_category_id=${subjectId}`);
  await page.locator('.lesson-row').first().click();
  const player = page.locator('.video-player');
  await player.locator('iframe').waitFor();
  const ring = () => player.evaluate((e) => getComputedStyle(e).outlineStyle !== 'none' && parseFloat(getComputedStyle(e).outlineWidth) > 0);
  assert.equal(await ring(), false);
  for (let i = 0; i < 60 && (await page.evaluate(() => document.activeElement?.tagName)) !== 'IFRAME'; i++) await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.querySelector('.video-player')?.hasAttribute('data-frame-focused'));
  assert.equal(await ring(), true);
  // and gone once the keyboard is back in the page
  await page.locator('.video-fullscreen').focus();
  await page.waitForFunction(() => !document.querySelector('.video-player')?.hasAttribute('data-frame-focused'));
  assert.equal(await ring(), false);
  // the policy frames the site's player page from the platform's origins, not the fake server's
  const { origin } = env.fake;
  assert.deepEqual(problems.filter((p) => !p.includes(`Framing '${origin}/'`) && !p.includes(`frame-src ${origin}`)), []);
  await context.close();
});
