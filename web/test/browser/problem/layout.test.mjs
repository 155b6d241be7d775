import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const starter = 'function f(a) {\n  return a;\n}\n';
const problem = (id, name, extra = {}) => ({
  id,
  name,
  difficulty: 'HARD',
  public_test_case: JSON.stringify([{ input: { a: 1 }, output: 1 }]),
  code_languages: [{ language: 'js', starter_code: starter }],
  answer: 'SOLVED',
  ...extra,
});

test('below 880 px: Problem, Code and Result tabs, the key row and "Reset code?"', async () => {
  env.fake.problems.put(problem(4620, 'Narrow One', { description: 'Narrow statement' }));
  const { page, context } = await openPage(env, {
    role: 3,
    storage: { tamsketCodes: JSON.stringify([{ 4620: { javascript: 'function f(a) {\n  return a;\n}})))\n);' } }]) },
  });
  await page.setViewportSize({ width: 800, height: 900 });
  await page.goto(`${env.site.url}/app/code_editor/problem?problemId=4620`);
  await page.getByRole('heading', { name: 'Narrow One' }).waitFor();
  await page.getByText('Narrow statement').waitFor();
  assert.equal(await page.title(), 'Narrow One · Coding Problems');
  await page.getByText('Hard', { exact: true }).waitFor();

  await page.getByRole('tab', { name: 'Code' }).click();
  // the stored code comes without the stray closers behind it
  assert.equal(await page.locator('.cm-content').innerText(), 'function f(a) {\n  return a;\n}');
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.getByRole('button', { name: 'Insert {' }).click();
  await page.getByRole('button', { name: 'Tab' }).click();
  await page.getByRole('button', { name: 'Insert "' }).click();
  assert.match(await page.locator('.cm-content').innerText(), /\}\{ {4}"$/);

  await page.getByRole('button', { name: 'Reset' }).click();
  const dialog = page.getByRole('dialog', { name: 'Reset code?' });
  await dialog.getByText('This replaces your current code with the starter template for JAVASCRIPT. Your saved progress for this language will be lost.').waitFor();
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  assert.match(await page.locator('.cm-content').innerText(), /"$/);
  await page.getByRole('button', { name: 'Reset' }).click();
  await dialog.getByRole('button', { name: 'Reset code' }).click();
  assert.equal((await page.locator('.cm-content').innerText()).trimEnd(), starter.trimEnd());
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tamsketCodes'))[0][4620].javascript);
  assert.equal(stored, starter);

  await page.getByRole('button', { name: 'Run examples' }).click();
  // running switches to the result tab
  await page.getByRole('tab', { name: 'Result', selected: true }).waitFor();
  await page.getByText('Example test case failed').waitFor();
  await context.close();
});

test('inside a DSA playlist: back to the card, the position and the neighbours', async () => {
  for (const [id, name] of [[4630, 'First'], [4631, 'Second'], [4632, 'Third']]) env.fake.problems.put(problem(id, name));
  env.fake.problems.putPlaylist({
    playlist_id: 77,
    playlist: { playlist_id: 77, name: 'Arrays Card' },
    questions: [{ question_id: 4630, name: 'First' }, { question_id: 4631, name: 'Second' }, { question_id: 4632, name: 'Third' }],
  });
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/code_editor/problem?problemId=4631&playlist_id=77`);
  const back = page.getByRole('link', { name: 'Back to Arrays Card' });
  await back.waitFor();
  assert.match(await back.getAttribute('href'), /^\/dsa\/card\/?\?id=77$/);
  await page.getByText('2 / 3').waitFor();
  assert.match(await page.getByRole('link', { name: 'Previous: First' }).getAttribute('href'), /^\/app\/code_editor\/problem\/?\?problemId=4630&playlist_id=77$/);
  await page.getByRole('link', { name: 'Next: Third' }).click();
  await page.getByRole('heading', { name: 'Third' }).waitFor();
  await page.getByText('3 / 3').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Next' }).isDisabled(), true);
  await context.close();
});

test('without a playlist a learner goes back to DSA Practice, staff to the coding problems', async () => {
  env.fake.problems.put(problem(4640, 'Plain'));
  for (const [role, label, href] of [[3, 'Back to DSA Practice', /^\/dsa\/?$/], [1, 'Coding Problems', /^\/panel\/coding_problem\/?$/]]) {
    const { page, context } = await openPage(env, { role });
    await page.goto(`${env.site.url}/app/code_editor/problem?problemId=4640`);
    await page.getByRole('heading', { name: 'Plain' }).waitFor();
    assert.match(await page.getByRole('link', { name: label }).getAttribute('href'), href);
    await context.close();
  }
});

test('a kept draft typed over an older stored code is shown with the choice, never put over it silently', async () => {
  env.fake.problems.put(problem(4641, 'Stale Draft'));
  const draft = { v: 1, kind: 'practice-code', id: '4641:javascript', base: 'function old() {}', original: 'function old() {}', value: 'function mine() {}', at: 1 };
  const { page, context } = await openPage(env, {
    role: 3,
    storage: {
      tamsketCodes: JSON.stringify([{ 4641: { javascript: 'function newer() {}' } }]),
      'tamsket-draft:practice-code:4641:javascript': JSON.stringify(draft),
    },
  });
  await page.goto(`${env.site.url}/app/code_editor/problem?problemId=4641`);
  const notice = page.locator('.stale-draft');
  await notice.getByText('The code saved for this language changed after these edits began. Your edits are shown.').waitFor();
  assert.equal(await page.locator('.cm-content').innerText(), 'function mine() {}');
  await notice.getByRole('button', { name: 'Use the saved code' }).click();
  await notice.waitFor({ state: 'detached' });
  assert.equal(await page.locator('.cm-content').innerText(), 'function newer() {}');
  assert.equal(await page.evaluate(() => localStorage.getItem('tamsket-draft:practice-code:4641:javascript')), null);
  await context.close();
});
