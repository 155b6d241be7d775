import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, until } from '../harness.mjs';
import { openAs, toasts } from './helpers.mjs';
import { installUploadStandIn } from '../../fake-server/staff.mjs';
import { installTestEditorRoutes } from '../../fake-server/testEditor.mjs';
import { solidPng } from '../../fake-server/staffTests.mjs';

let env;
let stand;
let data;
before(async () => {
  env = await startEnvironment();
  stand = installUploadStandIn(env.fake, 200);
  data = installTestEditorRoutes(env.fake, stand.url);
});
after(() => env?.close());

const saved = 'Test saved successfully!!';
const pictureInput = (page, label) => page.locator(`input[type="file"][aria-label="${label}"]`);

/** Fills question `n` of a new test as a single choice with its first option correct. */
async function fillChoice(page, n, text) {
  await page.getByLabel(`Question ${n}`, { exact: true }).fill(text);
  const card = page.locator('.mantine-Card-root').filter({ has: page.getByLabel(`Question ${n}`, { exact: true }) });
  await card.getByLabel('Option 1', { exact: true }).fill(`${text} A`);
  await card.getByLabel('Option 2', { exact: true }).fill(`${text} B`);
  await card.getByLabel('Option 1 is correct').check();
}

test('signed out and as a learner the page stays, shows its notice and asks nothing', async () => {
  for (const role of [undefined, 3]) {
    const before = env.fake.requests('GET', '/api/v1/test/v2/details').length;
    const p = await openPage(env, role === undefined ? {} : { role });
    await p.page.goto(p.url('/test/view/?ot_id=72'));
    if (role === undefined) {
      const link = p.page.getByRole('link', { name: 'Sign in' });
      await link.waitFor();
      assert.match(decodeURIComponent(await link.getAttribute('href')), /^\/sign_in\/?\?redirect=\/test\/view\/?\?ot_id=72$/);
    } else {
      await p.page.getByText('You do not have permission to edit tests.').waitFor();
    }
    assert.equal(new URL(p.page.url()).pathname, '/test/view/');
    assert.equal(env.fake.requests('GET', '/api/v1/test/v2/details').length, before);
    await p.context.close();
  }
});

test('a new test with two questions saved as a draft: reversed questions, ot_id, a bare picture PUT', async () => {
  stand.mode = 200;
  data.questionUrls = 1;
  const { page, context, problems } = await openAs(env, 4, '/test/view/');
  await page.getByRole('button', { name: 'Add Question' }).click();
  await page.getByRole('button', { name: 'Add Question' }).click();
  // each unsaved card is headed by its number, beside its delete button
  for (const n of [1, 2]) {
    const heading = page.getByRole('heading', { name: `Question ${n}`, exact: true });
    await heading.waitFor();
    assert.equal(await heading.locator('xpath=..').getByRole('button', { name: `Delete question ${n}` }).count(), 1);
  }
  await fillChoice(page, 1, 'First');
  await fillChoice(page, 2, 'Second');
  await pictureInput(page, 'Question 1 picture').setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: solidPng(40, 30) });
  await page.getByRole('img', { name: 'Question 1 picture' }).waitFor();

  await page.getByRole('button', { name: 'Save as Draft' }).click();
  await toasts(page).getByText(saved).waitFor();
  const [created] = env.fake.requests('POST', '/api/v1/test/v2/');
  assert.deepEqual(created.body.questions.map((q) => q.otq_question), ['Second', 'First']);
  assert.equal(created.body.questions[1].otq_blob, '["image/png"]');
  assert.ok(!('otq_file' in created.body.questions[1]));
  assert.deepEqual([created.body.ot_is_draft, created.body.ot_is_active, created.body.ot_campus_id, created.body.ot_title], [true, false, 11, 'New Test']);
  await page.waitForURL((u) => u.searchParams.get('ot_id') === '95');
  const [put] = env.fake.requests('PUT', `/upload/t95-q0`);
  assert.equal(put.headers.authorization, undefined);
  assert.equal(put.headers['content-type'], 'image/png');
  // the saved test reloads; a draft stays in the editor
  await page.getByRole('button', { name: 'Save as Draft' }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('a 2000 × 1500 picture is shrunk on the real canvas, and a refused upload is reported', async () => {
  stand.mode = 403;
  const { page, context } = await openAs(env, 4, '/test/view/');
  await page.getByRole('button', { name: 'Add Question' }).click();
  await fillChoice(page, 1, 'Drawn');
  await pictureInput(page, 'Question 1 picture').waitFor({ state: 'attached' });
  await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 2000;
    canvas.height = 1500;
    const ctx = canvas.getContext('2d');
    const g = ctx.createLinearGradient(0, 0, 2000, 1500);
    g.addColorStop(0, '#2050a0');
    g.addColorStop(1, '#e0a040');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, 2000, 1500);
    const img = ctx.getImageData(0, 0, 2000, 1500);
    // light noise keeps the PNG large while a JPEG stays small
    for (let i = 0; i < img.data.length; i += 4) img.data[i] = Math.max(0, Math.min(255, img.data[i] + ((i * 7919) % 17) - 8));
    ctx.putImageData(img, 0, 0);
    const blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
    const dt = new DataTransfer();
    dt.items.add(new File([blob], 'drawn.png', { type: 'image/png' }));
    const input = document.querySelector('input[type="file"][aria-label="Question 1 picture"]');
    input.files = dt.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  });
  const preview = page.getByRole('img', { name: 'Question 1 picture' });
  await preview.waitFor();
  const size = await preview.evaluate(async (img) => {
    await img.decode();
    return [img.naturalWidth, img.naturalHeight];
  });
  assert.deepEqual(size, [1600, 1200]);

  await page.getByRole('button', { name: 'Save as Draft' }).click();
  await toasts(page).getByText(saved).waitFor();
  await toasts(page).getByText('1 picture could not be uploaded. Open the question and attach them again.').waitFor();
  const id = data.nextId - 1;
  const [put] = env.fake.requests('PUT', `/upload/t${id}-q0`);
  const bytes = Number(put.headers['content-length']);
  assert.ok(bytes > 0 && bytes <= 300 * 1024, `uploaded ${bytes} bytes`);
  assert.match(put.headers['content-type'], /^image\/(png|jpeg)$/);
  await context.close();
});

test('the edit card sends only the changed option, never the untouched referenced text', async () => {
  const { page, context, problems } = await openAs(env, 4, '/test/view/?ot_id=72&question_id=501');
  const option = page.getByLabel('Option 2', { exact: true });
  await option.waitFor();
  assert.equal(await page.getByLabel('Question 1', { exact: true }).inputValue(), 'What does <b> mean?');
  // the saved text is shown as text, never as markup
  await page.getByText('Capital of France').waitFor();
  await option.fill('Line break');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.waitForURL((u) => !u.searchParams.has('question_id'));
  const [patch] = env.fake.requests('PATCH', '/api/v1/test/v2/questions');
  assert.deepEqual(patch.body, { otq_id: 501, otq_test_id: 72, options: [{ oto_id: 9002, oto_option: 'Line break' }] });
  await page.getByText('Line break').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

/**
 * Test 72 with a new question 3 ("Sent") whose save is held on its way; `during` runs meanwhile
 * with `release` to let the save answer. The test is put back afterwards.
 */
async function withHeldSave(during) {
  const kept = structuredClone(data.tests[72]);
  let release;
  data.holdUpdate = new Promise((r) => (release = r));
  const { page, context, problems } = await openAs(env, 4, '/test/view/?ot_id=72');
  try {
    const patches = () => env.fake.requests('PATCH', '/api/v1/test/v2');
    const before = patches().length;
    await page.getByText('Capital of France').waitFor();
    await page.getByRole('button', { name: 'Add Question' }).click();
    await fillChoice(page, 3, 'Sent');
    const save = page.getByRole('button', { name: 'Save as Draft' });
    await save.click();
    await until(() => patches().length === before + 1, 'the save is on its way');
    await during({ page, save, patches, before, release });
    assert.deepEqual(problems, []);
  } finally {
    data.holdUpdate = null;
    data.tests[72] = kept;
    await context.close();
  }
}

test('a question edited during its save stays edited', () =>
  withHeldSave(async ({ page, save, release }) => {
    await page.getByLabel('Question 3', { exact: true }).fill('Sent, then edited');
    release();
    await until(() => save.isEnabled(), 'the save is done');
    // the server holds what was sent; the page still shows the edit, unsaved, in the question's card
    const stored = () => data.tests[72].questions.map((q) => q.otq_question);
    assert.ok(stored().includes('Sent'));
    const text = page.getByLabel('Question 3', { exact: true });
    await page.getByRole('button', { name: 'Save Changes' }).waitFor();
    assert.equal(await text.inputValue(), 'Sent, then edited');
    await page.getByRole('button', { name: 'Save Changes' }).click();
    await until(() => stored().includes('Sent, then edited'), 'the edit is saved');
    assert.ok(!stored().includes('Sent'));
  }));

test('what is typed or added while a save is on its way stays, and only the new question goes next', () =>
  withHeldSave(async ({ page, save, patches, before, release }) => {
    await page.getByRole('button', { name: 'Edit title and description' }).click();
    await page.getByLabel('Test description').fill('Typed meanwhile');
    await page.getByRole('button', { name: 'Add Question' }).click();
    await fillChoice(page, 4, 'Later');
    release();
    await until(() => save.isEnabled(), 'the save is done');
    assert.deepEqual(patches()[before].body.questions.map((q) => q.otq_question), ['Sent']);
    // the sent question is back as a saved one; the later one is still the page's own
    await page.getByRole('button', { name: 'Edit question 3' }).waitFor();
    assert.equal(await page.getByLabel('Question 4', { exact: true }).inputValue(), 'Later');
    assert.equal(await page.getByText('Typed meanwhile', { exact: true }).count(), 1);

    await save.click();
    await until(() => patches().length === before + 2, 'the second save is sent');
    const second = patches()[before + 1].body;
    assert.deepEqual([second.ot_desc, second.questions.map((q) => q.otq_question)], ['Typed meanwhile', ['Later']]);
    await until(() => save.isEnabled(), 'the second save is done');
    await page.getByRole('button', { name: 'Edit question 4' }).waitFor();
  }));
