// The web lab: the live preview and its sandbox, saving rules, packages in and out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { startEnvironment, openPage, until, pauseClock, toastShown, toastsShown } from '../harness.mjs';
import { labHelpers } from './lab.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const { lab, filesMap, openLab, toast, replaceFile, fourFiles, bearer, serverProject, projectsPanel, openFromList, editorText } = labHelpers(() => env);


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
  env.fake.restore('GET /api/v1/web_dev/:id');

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

test('"Download project" hands the Downloads folder a package of exactly the four files, named whole, with one toast', async () => {
  const { page, bridge, context } = await openLab({ texts: { 'index.html': '<h1>Mine</h1>', 'script.js': 'go()' }, name: 'HTML/CSS basics' });
  await page.getByRole('button', { name: 'Download project' }).click();
  await page.getByRole('button', { name: 'Download', exact: true }).click();
  await page.locator('.toast').filter({ hasText: 'Project downloaded successfully' }).getByRole('button', { name: 'Show in folder' }).waitFor();
  await until(() => bridge.state.downloads.size === 1, 'the package saved');
  assert.deepEqual((await toastsShown(page)).filter((t) => /download|Downloads/i.test(t)), ['Project downloaded successfully']);
  // the text before the "/" stays in the name
  const saved = bridge.state.downloads.get('HTML-CSS basics.ovx');
  assert.ok(saved, `saved: ${[...bridge.state.downloads.keys()]}`);
  const back = await JSZip.loadAsync(saved);
  assert.deepEqual(Object.keys(back.files).sort(), ['index.html', 'script.js', 'style.css', 'style.scss']);
  assert.equal(await back.file('index.html').async('string'), '<h1>Mine</h1>');
  await context.close();
});


async function packageOf(texts) {
  const zip = new JSZip();
  for (const [n, v] of Object.entries(texts)) zip.file(n, v);
  return zip.generateAsync({ type: 'nodebuffer' });
}
async function uploadPackage(page, buffer) {
  await page.getByRole('button', { name: 'Upload project' }).click();
  await page.getByTestId('webdev-upload-input').setInputFiles({ name: 'site.ovx', mimeType: 'application/zip', buffer });
  await toastShown(page, 'Project uploaded successfully');
}

/** Saves with the button: at once when the project has a server id, else through the name dialog. */
async function saveAs(page, name) {
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  if (name === undefined) return;
  const dialog = page.getByRole('dialog', { name: 'Save Project' });
  await dialog.getByLabel('Project name').fill(name);
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
}

test("a failed open never keeps the old project's id", async () => {
  env.fake.restore('GET /api/v1/web_dev/:id');
  const textsA = fourFiles({ 'index.html': '<p id="a">A</p>', 'style.css': 'p{color:blue}' });
  const a = await serverProject(3, 'Project A', JSON.stringify(textsA));
  const gone = await serverProject(3, 'Project Gone', JSON.stringify(fourFiles({ 'index.html': '<p id="gone">gone</p>' })));
  await serverProject(3, 'Project Garbled', '{"index.html": "<p>cut off');
  const posts = env.fake.requests('POST', '/api/v1/web_dev').length;
  const { page, preview, context } = await openLab();

  await openFromList(page, 'Project A');
  await toastShown(page, 'Project loaded successfully');
  await preview.locator('#a').waitFor();
  // deleted on another computer after the list was shown: the open fails
  await page.getByRole('button', { name: 'Your Projects' }).click();
  await projectsPanel(page).getByRole('row').filter({ hasText: 'Project Gone' }).waitFor();
  const deleted = await fetch(`${env.fake.apiBase}/web_dev/${gone.id}`, { method: 'DELETE', headers: { Authorization: bearer(3) } });
  assert.equal(deleted.status, 200);
  await openFromList(page, 'Project Gone');
  await toastShown(page, 'Failed to load project');
  await openFromList(page, 'Project Garbled');
  await toastShown(page, 'Error loading project');
  await page.keyboard.press('Escape');
  assert.equal(await page.getByTestId('webdev-project-name').innerText(), 'Project A');
  assert.equal(await editorText(page, 'style.css'), 'p{color:blue}');
  assert.equal(await editorText(page, 'index.html'), '<p id="a">A</p>');
  assert.equal(await preview.locator('#a').count(), 1);
  await saveAs(page);
  await until(() => env.fake.requests('POST', '/api/v1/web_dev').length === posts + 1, 'the save of A');

  // a package is a project of its own: Save asks for its name
  await uploadPackage(page, await packageOf({ 'index.html': '<p id="up">uploaded</p>' }));
  await saveAs(page, 'Uploaded');
  await until(() => env.fake.requests('POST', '/api/v1/web_dev').length === posts + 2, 'the save of the package');
  const sent = env.fake.requests('POST', '/api/v1/web_dev').slice(posts).map((r) => r.body);
  for (const body of sent.filter((b) => b.id === a.id)) assert.deepEqual(JSON.parse(body.code), textsA, "only A's files go under A's id");
  assert.deepEqual(sent.map((b) => [b.id, b.title]), [[a.id, 'Project A'], ['', 'Uploaded']]);
  assert.equal(JSON.parse(sent[1].code)['index.html'], '<p id="up">uploaded</p>');
  await context.close();
});

test('save works after opening from the list', async () => {
  env.fake.restore('GET /api/v1/web_dev/:id');
  const shared = await serverProject(2, 'Shared by Ivo', JSON.stringify(fourFiles({ 'index.html': '<p id="ivo">Ivo</p>' })));
  const textsMine = fourFiles({ 'index.html': '<p id="mine">mine</p>' });
  const mine = await serverProject(3, 'My own page', JSON.stringify(textsMine));
  const posts = () => env.fake.requests('POST', '/api/v1/web_dev').length;
  const { page, context } = await openLab({ query: `?id=${shared.id}` });
  const refused = async () => {
    await page.frameLocator('iframe[title="editor-preview"]').locator('#ivo').waitFor();
    const before = posts();
    await saveAs(page);
    await toastShown(page, 'You are not authorized to save this project');
    assert.equal(posts(), before);
  };
  await refused();

  const before = posts();
  await openFromList(page, 'My own page');
  await page.frameLocator('iframe[title="editor-preview"]').locator('#mine').waitFor();
  await saveAs(page);
  await until(() => posts() === before + 1, 'the save of the own project');
  await toastShown(page, 'Project saved successfully');
  const body = env.fake.requests('POST', '/api/v1/web_dev').at(-1).body;
  assert.deepEqual([body.id, body.title, JSON.parse(body.code)], [mine.id, 'My own page', textsMine]);

  // a reset ends it too (as a package and an example do): the empty project asks for a name
  await page.goto(`${env.site.url}${lab}?id=${shared.id}`);
  await refused();
  await page.getByRole('button', { name: 'Reset Editor' }).click();
  await page.getByRole('button', { name: 'Reset', exact: true }).click();
  await saveAs(page);
  await page.getByRole('dialog', { name: 'Save Project' }).waitFor();
  await context.close();
});

/** The page thread answers: the best of a few round trips, so a busy machine's one slow trip does not count. */
async function answersWithin(page, ms) {
  let best = Infinity;
  for (let i = 0; i < 5 && best >= ms; i++) {
    const t = performance.now();
    await page.evaluate(() => document.title);
    best = Math.min(best, performance.now() - t);
  }
  assert.ok(best < ms, `the page answered in ${Math.round(best)} ms at best`);
}

test('an endless stylesheet never hangs the lab', async () => {
  const endless = '$i: 0; @while $i >= 0 { $i: $i + 1; }';
  const { page, preview, problems, context } = await openLab({
    texts: { 'index.html': '<p id="t">hello</p>', 'style.scss': '$c: red; p{color:$c}' },
    clock: true,
  });
  await until(async () => (await firstStyle(preview)) === 'p{color:red}', 'the compiled SCSS');
  const [compiler] = page.workers();
  assert.ok(compiler, 'the SCSS compiler runs in a worker');
  await pauseClock(page);
  await replaceFile(page, 'style.scss', endless);
  await page.clock.runFor(650);
  await preview.locator('#t').waitFor();
  await answersWithin(page, 100);
  assert.equal(await firstStyle(preview), 'p{color:red}', 'the last good CSS while it compiles');
  // past its time the compile ends as a compile error; the preview keeps the last good CSS
  const closed = new Promise((r) => compiler.once('close', r));
  await page.clock.runFor(5_000); // the compile's time limit
  await closed;
  await until(() => problems.some((p) => p.includes('web lab: SCSS compile error:')), 'the compile error logged');
  assert.equal(await firstStyle(preview), 'p{color:red}');
  assert.equal(await preview.locator('#t').evaluate((el) => getComputedStyle(el).color), 'rgb(255, 0, 0)');
  await context.close();

  // with Auto Save on the stylesheet is there again at the next opening: the lab still answers
  const again = await openLab({ texts: { 'index.html': '<p id="t">hello</p>', 'style.scss': endless } });
  await again.preview.locator('#t').waitFor();
  await answersWithin(again.page, 100);
  await again.page.getByRole('button', { name: 'Settings' }).click();
  await again.page.getByRole('switch', { name: 'Auto Save' }).uncheck();
  assert.equal(await again.page.evaluate(() => localStorage.getItem('OVXWebDevAutosave')), 'false');
  await again.context.close();
});
