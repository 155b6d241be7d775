// The problem pages fit their window: toasts leave the header's and the editor's controls free,
// the problem list's difficulty pills show their whole word, and the contest layout's Run and
// submit buttons are on the first screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const problem = (id, name, extra = {}) => ({
  id,
  name,
  difficulty: 'MEDIUM',
  expected_time: 15,
  description: `Statement of ${name}`,
  public_test_case: JSON.stringify([{ input: { a: 1 }, output: 1 }, { input: { a: 'x' }, output: 'x' }]),
  code_languages: [{ language: 'js', starter_code: 'function solve(a) {\n  return a;\n}' }],
  answer: 'SOLVED',
  ...extra,
});

const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const boxesOf = async (locator) => Promise.all((await locator.all()).map((l) => l.boundingBox()));

/** Elements in `root` (itself included) whose text is cut by a box that hides its overflow. */
const clippedIn = (root) =>
  root.evaluate((el) =>
    [el, ...el.querySelectorAll('*')]
      .filter((e) => {
        const s = getComputedStyle(e);
        const hides = s.overflowX === 'hidden' || s.overflowX === 'clip' || s.textOverflow === 'ellipsis';
        return hides && e.textContent.trim() !== '' && e.scrollWidth > e.clientWidth + 1;
      })
      .map((e) => e.textContent.trim()),
  );

test('a toast on the practice page covers neither the header controls nor Run and Submit, wide or narrow', async () => {
  env.fake.problems.put(problem(4701, 'Toast Check'));
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/code_editor/problem?problemId=4701`);
  await page.getByRole('heading', { name: 'Toast Check' }).waitFor();
  const controls = page.locator('header.problem-header').getByRole('button').or(page.getByRole('button', { name: /^(Run examples|Run my input|Submit)$/ }));
  assert.ok((await controls.count()) >= 5, 'the timer, the language menu and the run buttons are there');
  const toasts = page.locator('#toast-root .toast');

  env.fake.setDown(true);
  await context.setOffline(true);
  await page.evaluate(() => window.dispatchEvent(new Event('offline')));
  try {
    for (const size of [{ width: 1400, height: 900 }, { width: 1024, height: 700 }]) {
      await page.setViewportSize(size);
      await page.getByRole('button', { name: 'Run examples' }).click();
      await toasts.last().getByText("You're offline, so this didn't run.", { exact: false }).waitFor();
      // three at once, the most the page ever shows
      await page.getByRole('button', { name: 'Run examples' }).click();
      await page.getByRole('button', { name: 'Run examples' }).click();
      await toasts.nth(2).waitFor();
      for (const toast of await boxesOf(toasts)) {
        for (const [i, control] of (await boxesOf(controls)).entries()) {
          assert.ok(!overlaps(toast, control), `${size.width}px: a toast covers "${await controls.nth(i).innerText()}"`);
        }
        assert.ok(toast.y + toast.height <= size.height && toast.x >= 0 && toast.x + toast.width <= size.width, 'the toast is inside the window');
      }
      while (await toasts.count()) await toasts.first().getByRole('button', { name: 'Close' }).click();
    }
  } finally {
    env.fake.setDown(false);
    await context.setOffline(false);
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
  }
  await context.close();
});

test('the contest layout: Run and Submit on the first screen, difficulty pills whole in the problem list', async () => {
  env.fake.problems.put(problem(4711, 'Fold Check', { public_test_case: JSON.stringify([{ input: { grid: [[1, 2, 3], [4, 5, 6], [7, 8, 9]], k: 3 }, output: [[7, 8, 9]] }]) }));
  env.fake.contests.bankPage = {
    count: 3,
    questions: ['EASY', 'MEDIUM', 'HARD'].map((difficulty, i) => ({
      id: 4720 + i,
      name: `A problem with a rather long name that fills the drawer's row to the end ${i + 1}`,
      difficulty,
      code_tags: [{ tag: 'Array' }],
    })),
  };
  const { page, context } = await openPage(env, { role: 1 });
  for (const size of [{ width: 1400, height: 900 }, { width: 1024, height: 700 }]) {
    await page.setViewportSize(size);
    await page.goto(`${env.site.url}/panel/code_editor/problem?problemId=4711`);
    await page.locator('.problem-statement').getByRole('heading', { name: 'Fold Check' }).waitFor();
    for (const name of ['Run', 'Submit']) {
      const box = await page.getByRole('button', { name, exact: true }).boundingBox();
      assert.ok(box.y >= 0 && box.y + box.height <= size.height, `${size.width}×${size.height}: "${name}" is below the fold (${box.y + box.height}px)`);
    }
  }

  await page.setViewportSize({ width: 1400, height: 900 });
  await page.getByRole('button', { name: 'Problem List' }).click();
  const rows = page.locator('.problem-list-row');
  await rows.nth(2).waitFor();
  for (let i = 0; i < 3; i++) {
    const pill = rows.nth(i).locator('.mantine-Badge-root');
    assert.equal(await pill.innerText(), ['Easy', 'Medium', 'Hard'][i]);
    assert.deepEqual(await clippedIn(pill), [], `row ${i + 1}: the difficulty pill is cut`);
  }
  await context.close();
});
