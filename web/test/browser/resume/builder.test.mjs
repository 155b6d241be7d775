import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { formField, installResumes, resumeRecord } from '../../fake-server/resume.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const lena = { name: 'Lena Learner', email: 'lena@mail.test', phone: '98765 43210', url: 'https://lena.dev', location: 'Pune' };
/** Polls a condition on the fake server's log for up to 5 s. */
async function until(check) {
  for (let i = 0; i < 100; i++) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail('the expected request did not arrive');
}

const posts = () => env.fake.requests('POST', '/sapi/v1/admin/resume');

/** From the résumé home: a new résumé named `name`, open in the builder as a draft. */
async function startNewResume(page, name) {
  await page.getByRole('button', { name: 'Create a New Resume' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'A slot is free' });
  await dialog.getByLabel('Resume name').fill(name);
  await dialog.getByRole('button', { name: 'Create' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/new-resume-builder') && u.searchParams.has('draft'));
}

test('a sample-only draft is never sent; the first real edit creates it once and the address carries its id', async () => {
  installResumes(env.fake, []);
  const { page, context, problems } = await openPage(env, { role: 3 });
  await page.clock.install();
  await page.goto(`${env.site.url}/app/resume/`);
  await startNewResume(page, 'Data analyst');
  const draft = new URL(page.url()).searchParams.get('draft');
  await page.getByText('Not saved yet: it saves once you change the sample text').waitFor();
  await page.clock.runFor(3_000);
  assert.equal(posts().length, 0);

  await page.getByLabel('Full name').fill('Meera Nair');
  await page.clock.runFor(2_100);
  await page.waitForURL((u) => u.searchParams.has('id'));
  await page.getByText('All changes saved').waitFor();
  assert.equal(posts().length, 1);
  assert.equal(formField(posts()[0].body, 'file_name'), 'Data analyst');
  assert.match(formField(posts()[0].body, 'section'), /Meera Nair/);
  const id = new URL(page.url()).searchParams.get('id');
  assert.ok(id);
  assert.equal(await page.evaluate((k) => sessionStorage.getItem(k), `resume-draft:${draft}`), null);

  // later edits update the one résumé
  await page.getByLabel('Full name').fill('Meera N.');
  await page.clock.runFor(2_100);
  await page.getByText('All changes saved').waitFor();
  assert.equal(posts().length, 1);
  assert.match(formField(env.fake.requests('PUT', `/sapi/v1/admin/resume/${id}`).at(-1).body, 'section'), /Meera N\./);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a reload during a slow first save makes one résumé', async () => {
  const hold = {};
  const list = installResumes(env.fake, [], { holdCreate: hold });
  const { page, context, problems } = await openPage(env, { role: 3 });
  await page.clock.install();
  await page.goto(`${env.site.url}/app/resume/`);
  // the save arrives and its answer is slow; or the server is slow to make it at all
  const stages = ['beforeAnswer', 'beforeMaking'];
  for (const [i, stage] of stages.entries()) {
    let release;
    hold[stage] = new Promise((r) => (release = r));
    const before = posts().length;
    await startNewResume(page, `Data analyst ${i}`);
    await page.getByLabel('Full name').fill('Meera Nair');
    await page.clock.runFor(2_100);
    await until(() => posts().length === before + 1);
    await page.getByText('Saving…').waitFor();

    const lists = () => env.fake.requests('GET', '/sapi/v1/admin/resume').length;
    const listed = lists();
    await page.reload();
    await page.getByLabel('Full name').waitFor();
    assert.equal(await page.getByLabel('Full name').inputValue(), 'Meera Nair', stage);
    await until(() => lists() > listed);
    if (stage === 'beforeMaking') {
      // the reloaded page's own save comes before the record is made: it looks, it never posts
      await page.getByText('The first save may still be on its way. Create it again?').waitFor();
      await page.getByLabel('Location', { exact: true }).fill('Pune');
      await page.clock.runFor(2_100);
      await page.getByText('Not saved yet: the first save may still be on its way').waitFor();
      assert.equal(posts().length, before + 1, 'no second create before the first is found');
    }
    release();
    delete hold[stage];
    await until(() => list.length === i + 1);
    const id = String(list[i].id);
    // the list is looked at again after waits that double: the page finds the résumé and saves onto it
    for (let k = 0; k < 40 && new URL(page.url()).searchParams.get('id') !== id; k++) {
      await page.clock.runFor(2_000);
      await new Promise((r) => setTimeout(r, 50));
    }
    await page.waitForURL((u) => u.searchParams.get('id') === id);
    await page.getByLabel('Full name').fill('Meera N.');
    await page.clock.runFor(2_100);
    await until(() => /Meera N\./.test(formField(env.fake.requests('PUT', `/sapi/v1/admin/resume/${id}`).at(-1)?.body, 'section') ?? ''));
    if (stage === 'beforeMaking') assert.match(formField(env.fake.requests('PUT', `/sapi/v1/admin/resume/${id}`).at(-1).body, 'section'), /"location":"Pune"/);
    assert.equal(posts().length, before + 1, `${stage}: one create`);
    assert.equal(list.length, i + 1, stage);
    assert.equal(await page.getByText('The first save may still be on its way. Create it again?').count(), 0);

    await page.getByRole('button', { name: 'My resumes' }).click();
    await page.getByText(`${i + 1} of 10 used`).waitFor();
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('a first save whose answer was lost is sent again only when the learner asks', async () => {
  const list = installResumes(env.fake, []);
  const before = posts().length;
  const { page, context, problems } = await openPage(env, { role: 3 });
  await page.clock.install();
  await page.goto(`${env.site.url}/app/resume/`);
  await startNewResume(page, 'Lost answer');
  // the connection drops before any answer: the page cannot know whether it was made
  const drop = (route) => (route.request().method() === 'POST' ? route.abort('connectionreset') : route.continue());
  await page.route('**/sapi/v1/admin/resume', drop);
  await page.getByLabel('Full name').fill('Meera Nair');
  await page.clock.runFor(2_100);
  await page.getByText('The first save may still be on its way. Create it again?').waitFor();
  await page.unroute('**/sapi/v1/admin/resume', drop);
  // the waits of the autosave's retries pass: it never posts on its own
  await page.clock.runFor(120_000);
  assert.equal(posts().length, before);
  await page.getByRole('button', { name: 'Create it again' }).click();
  await page.waitForURL((u) => u.searchParams.has('id'));
  assert.equal(posts().length, before + 1);
  assert.equal(list.length, 1);
  assert.deepEqual(problems.filter((p) => !/ERR_CONNECTION_RESET|Failed to load resource/.test(p)), []);
  await context.close();
});

test('"Improve with AI" that fails says so and keeps the text', async () => {
  installResumes(env.fake, [resumeRecord(1, 'Lena CV', lena)]);
  env.fake.route('POST /sapi/v1/resume/improve', () => ({ status: 500, body: { message: 'Model down' } }));
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/new-resume-builder/?id=1`);
  await page.getByRole('navigation', { name: 'Steps' }).getByText('Professional Summary').click();
  const box = page.getByRole('textbox', { name: 'Professional Summary' });
  await box.fill('I build small web apps with React and enjoy data work.');
  await page.getByRole('button', { name: 'Improve with AI' }).click();
  await page.getByRole('alert').getByText('Could not improve this with AI. Try again in a moment.').waitFor();
  assert.equal(await box.inputValue(), 'I build small web apps with React and enjoy data work.');
  assert.equal(env.fake.requests('POST', '/sapi/v1/resume/improve').length, 1);
  await context.close();
});

const olderRecord = (id, text) => ({
  id,
  file_name: `CV ${id}`,
  section: JSON.stringify([{ id: `summary-${id}`, name: 'summary', header: 'About me', values: { summary: text }, status: { summary: true } }]),
  theme_color: '#289DE9',
  font_size: 11,
});

test("the older editor: opening B after editing A shows B's own parts, and no save to B carries A's", async () => {
  installResumes(env.fake, [olderRecord(11, 'Alpha summary'), olderRecord(12, 'Beta summary')]);
  const { page, context } = await openPage(env, { role: 3, storage: { formSections: JSON.stringify({ sections: [{ id: 'x', name: 'summary', values: { summary: 'Stale plain mirror' }, status: {} }] }) } });
  await page.clock.install();
  await page.goto(`${env.site.url}/app/resume/editor/?id=11`);
  const summary = page.getByRole('textbox', { name: 'Summary', exact: true });
  assert.equal(await summary.inputValue(), 'Alpha summary');
  await summary.fill('Alpha edited');
  await page.clock.runFor(2_100);
  await until(() => /Alpha edited/.test(formField(env.fake.requests('PUT', '/sapi/v1/admin/resume/11').at(-1)?.body, 'section') ?? ''));

  await page.goto(`${env.site.url}/app/resume/editor/?id=12`);
  assert.equal(await summary.inputValue(), 'Beta summary');
  await summary.fill('Beta edited');
  await page.clock.runFor(2_100);
  await until(() => env.fake.requests('PUT', '/sapi/v1/admin/resume/12').length > 0);
  const toB = env.fake.requests('PUT', '/sapi/v1/admin/resume/12');
  assert.ok(toB.length >= 1);
  for (const r of toB) assert.doesNotMatch(formField(r.body, 'section') ?? '', /Alpha|Stale/);
  assert.match(formField(toB.at(-1).body, 'section'), /Beta edited/);

  // back on A, its own mirror holds the edit
  await page.goto(`${env.site.url}/app/resume/editor/?id=11`);
  assert.equal(await summary.inputValue(), 'Alpha edited');
  await context.close();
});

test('the older editor without a session goes to sign in', async () => {
  const { page, context } = await openPage(env, {});
  await page.goto(`${env.site.url}/resume-builder/?id=1`);
  await page.waitForURL((u) => u.pathname.startsWith('/sign_in'));
  await context.close();
});
