// The web lab: the live preview and its sandbox, saving rules, packages in and out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { startEnvironment, openPage, until, pauseClock } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const lab = '/virtual_labs/web/';
const filesMap = (texts) =>
  JSON.stringify(Object.fromEntries(['index.html', 'style.css', 'style.scss', 'script.js'].map((n) => [n, { name: n, value: texts[n] ?? '' }])));

/** The lab with autosave on and `texts` as the stored project. */
async function openLab({ texts, query = '', clock = false } = {}) {
  const storage = { autoComplete: 'false' };
  if (texts) Object.assign(storage, { OVXWebDevAutosave: 'true', OVXWebDevCode: filesMap(texts) });
  const p = await openPage(env, { role: 3, bridge: true, storage });
  if (clock) await p.page.clock.install();
  await p.page.goto(p.url(`${lab}${query}`));
  await p.page.locator('.cm-content').waitFor();
  return { ...p, preview: p.page.frameLocator('iframe[title="editor-preview"]') };
}

const toast = (page, text) => page.getByText(text, { exact: true }).first().waitFor();

async function replaceFile(page, name, text) {
  await page.getByRole('tab', { name, exact: true }).click();
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.insertText(text);
}

const firstStyle = (preview) => preview.locator('style').first().textContent();

test('an edit reaches the preview after 600 ms, with the SCSS compiled and the script run', async () => {
  const { page, preview, context } = await openLab({ clock: true });
  await preview.locator('#celebrate').waitFor();
  // time stands still from here until the test moves it
  await pauseClock(page);
  await replaceFile(page, 'style.scss', '$c: red; p{color:$c}');
  await replaceFile(page, 'index.html', '<title>Mine</title><p id="t">hello</p>');
  await replaceFile(page, 'script.js', "document.body.insertAdjacentHTML('beforeend', '<div id=\"out\">from the script</div>');");
  await page.clock.runFor(500);
  assert.equal(await preview.locator('#t').count(), 0, 'not before 600 ms');
  await page.clock.runFor(150);
  await preview.locator('#out').waitFor();
  assert.equal(await preview.locator('#out').innerText(), 'from the script');
  await until(async () => (await firstStyle(preview)) === 'p{color:red}', 'the compiled SCSS');
  assert.equal(await preview.locator('#t').evaluate((el) => getComputedStyle(el).color), 'rgb(255, 0, 0)');
  await page.waitForFunction(() => document.title === 'Mine');
  await context.close();
});

test('the first preview shows the HTML, CSS and script at once; the compiled SCSS follows when the compiler has loaded', async () => {
  const p = await openPage(env, {
    role: 3,
    bridge: true,
    storage: {
      autoComplete: 'false',
      OVXWebDevAutosave: 'true',
      OVXWebDevCode: filesMap({
        'index.html': '<p id="t">hello</p>',
        'style.css': 'p{margin:7px}',
        'style.scss': '$c: red; p{color:$c}',
        'script.js': "document.body.insertAdjacentHTML('beforeend', '<div class=\"ran\">ran</div>');",
      }),
    },
  });
  // the compiler's chunk is held back until the test lets it through
  let release;
  const held = new Promise((r) => (release = r));
  let compilerAsked = false;
  await p.context.route(/\/_next\/static\/chunks\/.+\.js$/, async (route) => {
    const response = await route.fetch();
    const body = await response.body();
    if (body.includes('sassMessage')) {
      compilerAsked = true;
      await held;
    }
    await route.fulfill({ response, body });
  });
  await p.page.goto(p.url(lab));
  const preview = p.page.frameLocator('iframe[title="editor-preview"]');
  await preview.locator('#t').waitFor();
  await preview.locator('.ran').waitFor();
  await until(async () => compilerAsked, 'the compiler asked for as the page opens');
  assert.equal(await firstStyle(preview), '', 'no compiled SCSS yet');
  assert.equal(await preview.locator('#t').evaluate((el) => getComputedStyle(el).marginTop), '7px');
  release();
  await until(async () => (await firstStyle(preview)) === 'p{color:red}', 'the compiled SCSS');
  assert.equal(await preview.locator('#t').evaluate((el) => getComputedStyle(el).color), 'rgb(255, 0, 0)');
  assert.equal(await preview.locator('.ran').count(), 1, 'the script ran once');
  await p.context.close();
});

test("the preview's scripts reach neither the page, nor its storage, nor the bridge", async () => {
  const probe = `
    const results = [];
    const tries = {
      parent: () => parent.document.title,
      top: () => top.document.body.innerHTML,
      storage: () => localStorage.getItem('token'),
      bridge: () => parent.__TAMSKET_INTERNALS__.invoke('webdev_probe'),
      own: () => window.__TAMSKET_INTERNALS__.invoke('webdev_probe'),
    };
    for (const [name, f] of Object.entries(tries)) {
      try { f(); results.push(name + ':reached'); } catch (e) { results.push(name + ':blocked'); }
    }
    document.getElementById('r').textContent = results.join(' ');`;
  const { page, preview, bridge, context } = await openLab({ texts: { 'index.html': '<pre id="r"></pre>', 'script.js': probe } });
  await preview.locator('#r').filter({ hasText: ':' }).waitFor();
  assert.equal(await preview.locator('#r').innerText(), 'parent:blocked top:blocked storage:blocked bridge:blocked own:blocked');
  const sandbox = await page.locator('iframe[title="editor-preview"]').getAttribute('sandbox');
  assert.deepEqual(sandbox.split(' ').sort(), ['allow-forms', 'allow-modals', 'allow-popups', 'allow-scripts']);
  assert.equal(bridge.callsOf('webdev_probe').length, 0);
  await context.close();
});

test('a project opened by its address is not saved; a new one asks for a name once', async () => {
  env.fake.route('GET /api/v1/web_dev/:id', (req, body, params) => ({
    status: 200,
    body: { data: { id: params.id, title: 'Shared', code: JSON.stringify({ 'index.html': '<p id="shared">shared</p>', 'notes.txt': 'x' }) } },
  }));
  const shared = await openLab({ query: '?id=p9' });
  await toast(shared.page, 'Project loaded successfully');
  await shared.preview.locator('#shared').waitFor();
  await shared.page.getByRole('button', { name: 'Save', exact: true }).click();
  await toast(shared.page, 'You are not authorized to save this project');
  await shared.page.keyboard.press('Control+S');
  assert.equal(env.fake.requests('POST', '/api/v1/web_dev').length, 0);
  await shared.context.close();

  const own = await openLab({ texts: { 'index.html': '<p>mine</p>' } });
  await own.page.getByRole('button', { name: 'Save', exact: true }).click();
  const dialog = own.page.getByRole('dialog', { name: 'Save Project' });
  await dialog.getByText('Enter your project name and click on save button.').waitFor();
  await dialog.getByLabel('Project name').fill('Home page');
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
  await toast(own.page, 'Project saved successfully');
  await own.page.locator('.cm-content').click();
  await own.page.keyboard.press('Control+S');
  await own.page.waitForFunction(() => document.querySelectorAll('[role="alert"], .mantine-Notification-root').length >= 1);
  await until(() => env.fake.requests('POST', '/api/v1/web_dev').length >= 2, 'the second save');
  const [first, second] = env.fake.requests('POST', '/api/v1/web_dev').map((r) => r.body);
  assert.deepEqual([first.id, first.title, JSON.parse(first.code)['index.html']], ['', 'Home page', '<p>mine</p>']);
  assert.equal(second.id, 'wd1', 'the second save goes to the same project without asking');
  await own.context.close();
});

test('uploading a package loads its four files; other names are refused', async () => {
  const zip = new JSZip();
  zip.file('index.html', '<p id="up">uploaded</p>');
  zip.file('style.css', 'p{margin:0}');
  zip.file('style.scss', '');
  zip.file('script.js', '');
  zip.file('readme.txt', 'ignore me');
  const buffer = await zip.generateAsync({ type: 'nodebuffer' });
  const { page, preview, context } = await openLab();
  await page.getByRole('button', { name: 'Upload project' }).click();
  await page.getByTestId('webdev-upload-input').setInputFiles({ name: 'site.ovx', mimeType: 'application/zip', buffer });
  await toast(page, 'Project uploaded successfully');
  await preview.locator('#up').waitFor();
  await page.getByRole('tab', { name: 'style.css' }).click();
  assert.equal(await page.locator('.cm-content').innerText(), 'p{margin:0}');

  await page.getByRole('button', { name: 'Upload project' }).click();
  await page.getByTestId('webdev-upload-input').setInputFiles({ name: 'x.zip', mimeType: 'application/zip', buffer });
  await toast(page, 'Only .ovx files are allowed.');
  await page.getByTestId('webdev-upload-input').setInputFiles({ name: 'broken.ovx', mimeType: 'application/zip', buffer: Buffer.from('no zip') });
  await toast(page, 'Error processing the file. Please check the format.');
  await context.close();
});

test('"Download project" hands the Downloads folder a package of exactly the four files', async () => {
  const { page, bridge, context } = await openLab({ texts: { 'index.html': '<h1>Mine</h1>', 'script.js': 'go()' } });
  await page.getByRole('button', { name: 'Download project' }).click();
  await page.getByRole('button', { name: 'Download', exact: true }).click();
  await toast(page, 'Project downloaded successfully');
  const saved = bridge.state.downloads.get('Project Name.ovx');
  assert.ok(saved, `saved: ${[...bridge.state.downloads.keys()]}`);
  const back = await JSZip.loadAsync(saved);
  assert.deepEqual(Object.keys(back.files).sort(), ['index.html', 'script.js', 'style.css', 'style.scss']);
  assert.equal(await back.file('index.html').async('string'), '<h1>Mine</h1>');
  await context.close();
});
