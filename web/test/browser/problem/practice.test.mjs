import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, until } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const examples = [{ input: { nums: [2, 7, 11], target: 9 }, output: [0, 1], explanation: 'nums[0] + nums[1] = 9' }];
const problem = (id, extra = {}) => ({
  id,
  name: `Pair Sum ${id}`,
  difficulty: 'EASY',
  expected_time: 15,
  description: 'Find **two** numbers that add up to `target`.',
  params: 'nums: int[], target: int',
  returns: 'int[]',
  public_test_case: JSON.stringify(examples),
  constraints: '- 2 \\u2264 nums.length',
  code_languages: [{ language: 'js', starter_code: 'function pairSum(nums, target) {\n  return [];\n}\n' }],
  code_tags: [{ tag: 'array' }, { tag: 'Google' }],
  answer: 'SOLVED',
  ...extra,
});

async function open(id, role = 3) {
  const p = await openPage(env, { role });
  await p.page.goto(p.url(`/app/code_editor/problem?problemId=${id}`));
  await p.page.getByRole('heading', { name: `Pair Sum ${id}` }).waitFor();
  return p;
}

const editorText = (page) => page.locator('.cm-content').innerText();
const submits = (id) => env.fake.requests('POST', '/sapi/v1/code/submit').filter((r) => r.body?.question_id === id);

test('only Python and C++: Ctrl+1 and Ctrl+2 pick them, the JavaScript code shows first', async () => {
  env.fake.problems.put(
    problem(4601, {
      code_languages: [
        { language: 'py', starter_code: 'def pair_sum(nums, target):\n    pass\n' },
        { language: 'cpp', starter_code: 'vector<int> pairSum(vector<int>& nums, int target) {}\n' },
      ],
    }),
  );
  const { page, context, problems } = await open(4601);
  const menu = page.getByRole('button', { name: /^Language:/ });
  assert.equal(await menu.innerText(), 'JavaScript ▾');
  assert.equal((await editorText(page)).trim(), '');
  await menu.click();
  const items = page.getByRole('menuitem');
  await items.first().waitFor();
  assert.deepEqual((await items.allInnerTexts()).map((t) => t.split(/\s+/).join(' ')), ['Python Ctrl+1', 'C++ Ctrl+2']);
  await page.keyboard.press('Escape');

  await page.keyboard.press('Control+1');
  await page.getByText('solution.py').waitFor();
  assert.equal(await menu.innerText(), 'Python ▾');
  assert.match(await editorText(page), /def pair_sum\(nums, target\):/);
  await page.keyboard.press('Control+2');
  await page.getByText('solution.cpp').waitFor();
  assert.match(await editorText(page), /vector<int> pairSum/);
  // the statement around the editor
  await page.getByText('Asked in:').waitFor();
  await page.getByRole('img', { name: 'Google' }).waitFor();
  await page.getByText('Arrays & Matrix').waitFor();
  await page.getByText('2 ≤ nums.length').waitFor();
  await page.getByText('Expected 15 min').waitFor();
  assert.equal(await page.locator('.problem-description strong').innerText(), 'two');
  assert.deepEqual(problems, []);
  await context.close();
});

test('"Run examples" sends the examples and keeps the code under the problem and language', async () => {
  env.fake.problems.put(problem(4602, { code_languages: [{ language: 'js', starter_code: 'function pairSum(nums, target) {\n  return [0, 1]; // SOLVED\n}\n' }] }));
  const { page, context } = await open(4602);
  await page.getByRole('button', { name: 'Run examples' }).click();
  await page.getByText('All example test cases passed').waitFor();
  const [sent] = submits(4602);
  assert.equal(sent.body.case, JSON.stringify(examples));
  assert.equal(sent.body.lang, 'js');
  await page.getByText('Input: nums = [2,7,11], target = 9').waitFor();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tamsketCodes')));
  assert.deepEqual(stored, [{ 4602: { javascript: 'function pairSum(nums, target) {\n  return [0, 1]; // SOLVED\n}\n' } }]);

  // Ctrl+Enter from inside the editor runs again instead of adding a line
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+Enter');
  await until(() => submits(4602).length >= 2, 'the second submit');
  assert.equal(submits(4602).length, 2);
  assert.equal(submits(4602)[1].body.code, submits(4602)[0].body.code);
  await context.close();
});

test('a custom input of 5.5 for an int shows the integer error and disables "Run"', async () => {
  env.fake.problems.put(problem(4603));
  const { page, context } = await open(4603);
  await page.getByRole('button', { name: 'Run my input' }).click();
  const form = page.getByRole('form', { name: 'custom test case' });
  const target = form.getByLabel('target =');
  assert.equal(await target.inputValue(), '9');
  assert.equal(await form.getByLabel('nums =').evaluate((el) => el === document.activeElement), true);
  await form.getByText('Leave blank if you just want to see the function return').waitFor();
  await target.fill('5.5');
  await form.getByText('target must be a valid integer (e.g. 5, -2)').waitFor();
  assert.equal(await form.getByRole('button', { name: 'Run', exact: true }).isDisabled(), true);
  await form.getByLabel('nums =').fill('[1,"a"]');
  await form.getByText('nums[1] must be an integer').waitFor();

  await page.getByRole('button', { name: 'Reset fields' }).click();
  await form.getByLabel('expected =').fill('[0, 1]');
  await form.getByRole('button', { name: 'Run', exact: true }).click();
  await page.getByText('Output does not match expected').waitFor();
  const [sent] = submits(4603);
  assert.deepEqual(JSON.parse(sent.body.case), [{ input: { nums: [2, 7, 11], target: 9 }, output: [0, 1] }]);
  await context.close();
});

test('offline, "Submit" keeps the code and is not counted; the next wrong submission is "Submit 1"', async () => {
  env.fake.problems.put(problem(4604));
  const { page, context } = await open(4604);
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('// mine');
  env.fake.setDown(true);
  await context.setOffline(true);
  await page.evaluate(() => window.dispatchEvent(new Event('offline')));
  try {
    await page.getByRole('button', { name: 'Submit', exact: true }).click();
    await page.getByText("You're offline, so this didn't run. Your code is still here: try again once you're back online.").waitFor();
    assert.match(await editorText(page), /\/\/ mine/);
    await page.getByText('Run or submit your code to see results.').waitFor();
  } finally {
    env.fake.setDown(false);
    await context.setOffline(false);
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
  }
  const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('tamsketCodes'))[0][4604].javascript);
  assert.match(saved, /\/\/ mine/);
  await page.getByRole('button', { name: 'Submit', exact: true }).click();
  await page.getByText('Wrong answer').waitFor();
  await page.getByText(/^Submit 1( ·|$)/).waitFor();
  await page.getByText('Try running your own testcase to debug the boundary conditions.').waitFor();
  await page.getByText('Input: n = 3').waitFor();
  await context.close();
});

test('verdicts of failed submissions by their error text', async () => {
  env.fake.problems.put(problem(4605));
  const { page, context } = await open(4605);
  const cases = [
    ['// judge says: Time Limit Exceeded on test 7', 'Too slow (Time Limit Exceeded)', 'Time Limit Exceeded on test 7'],
    ['// judge says: NullPointerException at line 3', 'Runtime Error / Crashed', 'NullPointerException at line 3'],
    ['// judge says: error: expected ;', 'Compile error', 'Compiler said: error: expected ;'],
  ];
  for (const [code, title, detail] of cases) {
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(code);
    await page.keyboard.press('Control+Shift+Enter');
    await page.getByRole('heading', { name: title }).waitFor();
    await page.locator('.verdict').getByText(detail).waitFor();
  }
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('// SOLVED');
  await page.getByRole('button', { name: 'Submit', exact: true }).click();
  await page.getByText('Accepted · clean').waitFor();
  await page.getByText('All test cases passed · 0.25s').waitFor();
  await page.getByLabel('IN ONE LINE: WHY DOES IT WORK?').fill('a map of complements');
  await page.getByRole('button', { name: 'Had to think' }).click();
  const kept = await page.evaluate(() => [localStorage.getItem('dsaWhy:4605'), localStorage.getItem('dsaRate:4605')]);
  assert.deepEqual(kept, ['a map of complements', 'Had to think']);
  await context.close();
});

test('a description with script, an onerror picture and a javascript: link runs nothing', async () => {
  env.fake.problems.put(
    problem(4606, {
      description: 'Hi <script>window.__ran = "script"</script>\n\n<img src=x onerror="window.__ran = \'img\'">\n\n[click me](javascript:window.__ran=%22link%22) and [docs](https://example.test/docs)',
    }),
  );
  const { page, context } = await open(4606);
  const description = page.locator('.problem-description');
  await description.getByText('click me').waitFor();
  assert.equal(await description.locator('script, img').count(), 0);
  assert.equal(await description.getByText('click me').evaluate((el) => el.closest('a')), null);
  assert.equal(await description.getByRole('link', { name: 'docs' }).getAttribute('href'), 'https://example.test/docs');
  await description.getByText('click me').click();
  const url = page.url();
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(page.url(), url);
  await context.close();
});

const twoLanguages = (id) =>
  problem(id, {
    code_languages: [
      { language: 'js', starter_code: 'function pairSum(nums, target) {\n  return [];\n}\n' },
      { language: 'py', starter_code: 'def pair_sum(nums, target):\n    pass\n' },
    ],
  });
const codeStatus = (page) => page.locator('.problem-editor .code-status');
const typeAtEnd = async (page, text) => {
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
};
const drafts = (page) =>
  page.evaluate(() => Object.fromEntries(Object.keys(localStorage).filter((k) => k.startsWith('tamsket-draft:')).map((k) => [k, JSON.parse(localStorage.getItem(k)).value])));

test('typed code survives a reload: kept on this computer as it is typed, stored by "Run examples" only', async () => {
  env.fake.problems.put(twoLanguages(4607));
  const { page, context } = await open(4607);
  await codeStatus(page).getByText('Starter code').waitFor();
  await typeAtEnd(page, '// typed, never run');
  await codeStatus(page).getByText('Draft saved on this computer').waitFor();
  // nothing is sent or stored while typing
  assert.equal(submits(4607).length, 0);
  assert.equal(await page.evaluate(() => localStorage.getItem('tamsketCodes')), null);

  await page.reload();
  await page.getByRole('heading', { name: 'Pair Sum 4607' }).waitFor();
  await page.getByText('// typed, never run').waitFor();
  assert.equal(await codeStatus(page).innerText(), 'Draft saved on this computer');

  await page.getByRole('button', { name: 'Run examples' }).click();
  await page.getByText('Example test case failed').waitFor();
  await codeStatus(page).getByText('Saved on this computer').waitFor();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tamsketCodes'))[0][4607].javascript);
  assert.match(stored, /\/\/ typed, never run$/);
  // the run stored the code: the draft equal to it is gone
  assert.deepEqual(await drafts(page), {});
  await context.close();
});

test('typed code survives leaving and coming back: each language keeps its own, the switch stores the one left', async () => {
  env.fake.problems.put(twoLanguages(4608));
  const { page, context } = await open(4608);
  await page.keyboard.press('Control+2');
  await page.getByText('solution.py').waitFor();
  await typeAtEnd(page, '# python, typed');
  await codeStatus(page).getByText('Draft saved on this computer').waitFor();

  await page.getByRole('link', { name: 'Back to DSA Practice' }).click();
  await page.waitForURL((u) => u.pathname.replace(/\/$/, '') === '/dsa');
  await page.locator('.practice-problem').waitFor({ state: 'detached' });
  await page.goBack();
  await page.getByRole('heading', { name: 'Pair Sum 4608' }).waitFor();
  // the page opens on JavaScript, whose starter was stored by the switch to Python
  await page.getByText('solution.js').waitFor();
  assert.match(await editorText(page), /return \[\];/);
  await page.keyboard.press('Control+2');
  await page.getByText('solution.py').waitFor();
  await page.getByText('# python, typed').waitFor();

  // switching away stores the Python code; coming back shows what the switch stored
  await page.keyboard.press('Control+1');
  await page.getByText('solution.js').waitFor();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tamsketCodes'))[0][4608]);
  assert.match(stored.python, /# python, typed$/);
  assert.deepEqual(await drafts(page), {});
  await page.keyboard.press('Control+2');
  await page.getByText('# python, typed').waitFor();
  assert.equal(await codeStatus(page).innerText(), 'Saved on this computer');
  await context.close();
});
