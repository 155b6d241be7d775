import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer, toastsShown } from '../harness.mjs';
import { formField, installResumes, plainResumes, resumeRecord } from '../../fake-server/resume.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

/** The text of each page of a PDF, its items joined. */
async function pdfPages(bytes) {
  const pdfjs = await import('pdfjs-dist/legacy/build/pdf.mjs');
  const doc = await pdfjs.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false, verbosity: 0 }).promise;
  const out = [];
  for (let i = 1; i <= doc.numPages; i++) {
    const content = await (await doc.getPage(i)).getTextContent();
    out.push(content.items.map((item) => item.str).join(' '));
  }
  await doc.destroy();
  return out;
}

/** The text of every page of a PDF, lines joined. */
const pdfText = async (bytes) => (await pdfPages(bytes)).join('\n');

const writes = () => env.fake.log.filter((r) => r.path.startsWith('/sapi/v1/admin/resume') && r.method !== 'GET');
const lena = { name: 'Lena Learner', email: 'lena@mail.test', phone: '98765 43210', url: 'https://lena.dev', location: 'Pune' };

async function home(role, path, options = {}) {
  const p = await openPage(env, { role, ...options });
  await p.page.goto(p.url(path));
  await p.page.getByRole('heading', { name: 'Resumes that get you shortlisted' }).waitFor();
  return p;
}

test('the create dialog keeps to 10 résumés; a new one waits in the tab as a draft, nothing sent', async () => {
  installResumes(env.fake, plainResumes(10));
  const before = writes().length;
  const { page, context, problems } = await home(3, '/app/resume/');
  await page.getByText('10 of 10 used').waitFor();
  await page.getByRole('button', { name: 'Create a New Resume' }).first().click();
  const full = page.getByRole('dialog', { name: 'Resume limit reached' });
  await full.getByText('You can keep up to 10 resumes. Delete one to make room.').waitFor();
  await full.getByRole('button', { name: 'OK' }).click();

  installResumes(env.fake, plainResumes(9));
  await page.reload();
  await page.getByText('9 of 10 used').waitFor();
  await page.getByRole('button', { name: 'Create a New Resume' }).first().click();
  const free = page.getByRole('dialog', { name: 'A slot is free' });
  await free.getByText('Name your new resume and create it.').waitFor();
  await free.getByLabel('Resume name').fill('Data analyst');
  await free.getByRole('button', { name: 'Create' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/new-resume-builder') && u.searchParams.has('draft'));
  const id = new URL(page.url()).searchParams.get('draft');
  const draft = JSON.parse(await page.evaluate((k) => sessionStorage.getItem(k), `resume-draft:${id}`));
  assert.equal(draft.file_name, 'Data analyst');
  assert.ok(Array.isArray(JSON.parse(draft.section)));
  assert.equal(writes().length, before, 'nothing is sent to the server');
  assert.equal(env.fake.requests('POST', '/sapi/v1/admin/resume').length, 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('rename sends the new name; delete asks first; an unreadable résumé keeps its own actions', async () => {
  const list = installResumes(env.fake, [
    resumeRecord(1, 'resume_1700000000', lena),
    { id: 2, file_name: 'Broken CV', section: '{not json', score: 0 },
  ]);
  const { page, context } = await home(3, '/app/resume/');
  const table = page.getByRole('table', { name: 'My resumes' });
  const dated = table.getByRole('row').filter({ hasText: 'Resume from' });
  // contact details complete, nothing else: 20 of 100
  await dated.getByText('20 / 100').waitFor();
  const broken = table.getByRole('row').filter({ hasText: 'Broken CV' });
  await broken.getByText('Could not open this resume').waitFor();
  assert.equal(await broken.getByRole('button', { name: /Download PDF/ }).count(), 0);

  await dated.getByRole('button', { name: /More actions/ }).click();
  await page.getByRole('menuitem', { name: 'Rename' }).click();
  const dialog = page.getByRole('dialog', { name: 'Rename Resume' });
  await dialog.getByLabel('Resume Name').fill('Frontend developer');
  await dialog.getByRole('button', { name: 'Rename' }).click();
  await table.getByText('Frontend developer').waitFor();
  const put = env.fake.requests('PUT', '/sapi/v1/admin/resume/1').at(-1);
  assert.equal(formField(put.body, 'file_name'), 'Frontend developer');

  await broken.getByRole('button', { name: /More actions/ }).click();
  await page.getByRole('menuitem', { name: 'Delete' }).click();
  const confirm = page.getByRole('alertdialog');
  await confirm.getByText('Delete resume?').waitFor();
  await confirm.getByText('Delete “Broken CV”?', { exact: false }).waitFor();
  assert.equal(env.fake.requests('DELETE', '/sapi/v1/admin/resume/2').length, 0, 'not before the answer');
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await table.getByText('Broken CV').waitFor({ state: 'detached' });
  assert.equal(env.fake.requests('DELETE', '/sapi/v1/admin/resume/2').length, 1);
  assert.deepEqual(list.map((r) => r.id), [1]);
  await context.close();
});

test('staff delete from their own list and stay on it', async () => {
  installResumes(env.fake, [resumeRecord(5, 'Staff CV', lena), resumeRecord(6, 'Spare', lena)]);
  const { page, context } = await home(1, '/panel/resume/');
  const row = page.getByRole('row').filter({ hasText: 'Spare' });
  await row.getByRole('button', { name: /More actions/ }).click();
  assert.equal(await page.getByRole('menuitem', { name: 'AI interview on this resume' }).count(), 0);
  await page.getByRole('menuitem', { name: 'Delete' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await row.waitFor({ state: 'detached' });
  assert.equal(new URL(page.url()).pathname, '/panel/resume/');
  await context.close();
});

test('"Download PDF" hands the shell a PDF; no request leaves for another host', async () => {
  installResumes(env.fake, [resumeRecord(1, 'Lena CV', lena)]);
  const { page, context, bridge, problems } = await home(3, '/app/resume/', { bridge: true });
  const hosts = new Set();
  page.on('request', (r) => {
    const u = new URL(r.url());
    if (u.protocol.startsWith('http')) hosts.add(u.origin);
  });
  await page.getByRole('button', { name: 'Download PDF of Lena CV' }).click();
  await page.getByText('Saved Lena_CV.pdf to Downloads.').waitFor({ timeout: 20_000 });
  const saved = bridge.state.downloads.get('Lena_CV.pdf');
  assert.equal(saved.subarray(0, 4).toString('latin1'), '%PDF');
  assert.deepEqual([...hosts].filter((h) => h !== env.site.url && h !== env.fake.origin), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a refused save shows one message, the native cause', async () => {
  installResumes(env.fake, [resumeRecord(1, 'Lena CV', lena)]);
  const cause = "The file couldn't be saved: No space left on device (os error 28)";
  const refuse = () => {
    throw cause;
  };
  const { page, context } = await home(3, '/app/resume/', { bridge: { commands: { save_to_downloads: refuse } } });
  await page.getByRole('button', { name: 'Download PDF of Lena CV' }).click();
  await page.locator('.toast').filter({ hasText: cause }).waitFor({ timeout: 20_000 });
  // the button is back once the attempt is over
  await page.getByRole('button', { name: 'Download PDF of Lena CV' }).waitFor();
  assert.deepEqual(await toastsShown(page), [cause]);
  await context.close();
});

test('a real value equal to a sample value is scored; the saved PDF carries the résumé as text, "Śarmā" included', async () => {
  // "Python", the years "2021 - 2025" and the CGPA "8.4" are also the sample's, yet all typed by the learner
  const section = JSON.stringify([
    { id: 'profile-2', name: 'profile', values: lena },
    { id: 'educations-2', name: 'educations', values: [{ school: 'Śarmā Model Institute', degree: 'B.Tech', date: '2021 - 2025', gpa: '8.4', descriptions: [] }] },
    { id: 'projects-2', name: 'projects', values: [{ project: 'Quiz App', date: '2024', descriptions: ['Built 3 quiz screens used by 40 students'] }] },
    { id: 'skills-2', name: 'skills', values: { featuredSkills: [{ skill: 'Python', rating: 3 }], descriptions: ['Go, Rust, SQL, Docker, Linux'] } },
  ]);
  installResumes(env.fake, [resumeRecord(2, 'Lena Full', lena, { section })]);
  const { page, context, bridge } = await home(3, '/app/resume/', { bridge: true });
  // contact 20 + education 15 + skills 15 + one project 70% of 30
  await page.getByRole('table', { name: 'My resumes' }).getByText('71 / 100').waitFor();
  await page.getByRole('button', { name: 'Download PDF of Lena Full' }).click();
  await page.getByText('Saved Lena_Full.pdf to Downloads.').waitFor({ timeout: 20_000 });
  const text = await pdfText(bridge.state.downloads.get('Lena_Full.pdf'));
  // past Latin-1: the text layer's embedded font writes it as it is
  for (const t of ['Lena Learner', 'Built 3 quiz screens used by 40 students', 'Śarmā Model Institute']) assert.ok(text.includes(t), `"${t}" in ${JSON.stringify(text)}`);
  await context.close();
});

test('a one-page résumé makes a one-page PDF, its text in every script; a long one breaks with no blank page', async () => {
  const ravi = { name: 'Ravi Śarmā Ελένη 李明', email: 'ravi@mail.test', location: 'Chennai, 北京' };
  const lines = ['Salary ₹15 LPA', 'Ёлка शर्मा 李明'];
  const projects = (n) => Array.from({ length: n }, (_, i) => ({ project: `Project ${i + 1}`, date: '2024', descriptions: lines }));
  const record = (id, fileName, count) =>
    resumeRecord(id, fileName, ravi, { section: JSON.stringify([{ id: `profile-${id}`, name: 'profile', values: ravi }, { id: `projects-${id}`, name: 'projects', values: projects(count) }]) });
  installResumes(env.fake, [record(1, 'Ravi One', 1), record(2, 'Ravi Long', 16)]);
  const { page, context, bridge } = await home(3, '/app/resume/', { bridge: true });

  await page.getByRole('button', { name: 'Download PDF of Ravi One' }).click();
  await page.getByText('Saved Ravi_One.pdf to Downloads.').waitFor({ timeout: 20_000 });
  const one = await pdfPages(bridge.state.downloads.get('Ravi_One.pdf'));
  assert.equal(one.length, 1, 'one page');
  // each script is a run of its own font: the reader's items split there
  const bare = (t) => t.replace(/\s+/g, '');
  for (const t of [ravi.name, ravi.location, ...lines]) assert.ok(bare(one[0]).includes(bare(t)), `"${t}" in ${JSON.stringify(one[0])}`);

  await page.getByRole('button', { name: 'Download PDF of Ravi Long' }).click();
  await page.getByText('Saved Ravi_Long.pdf to Downloads.').waitFor({ timeout: 20_000 });
  const long = await pdfPages(bridge.state.downloads.get('Ravi_Long.pdf'));
  assert.ok(long.length >= 2, `${long.length} pages`);
  for (const [i, text] of long.entries()) assert.ok(text.includes('Project'), `page ${i + 1} has text`);
  assert.ok(long.join(' ').includes('Project 16'));
  await context.close();
});

test('templates: a search that finds none says so; the templates picked for the entry a résumé was made for stand in their own group', async () => {
  const section = JSON.stringify([
    { id: 'profile-3', name: 'profile', values: lena },
    { id: 'settings-3', name: 'settings', values: { entry: { id: 7, name: 'Acme' } } },
  ]);
  installResumes(env.fake, [resumeRecord(3, 'Acme CV', lena, { section })], { templates: [{ rt_id: 31, rt_name: 'Campus Grid' }, { rt_id: 32, rt_name: 'Quiet Lines' }] });
  env.fake.route('GET /sapi/v1/company/resume_templates', (req, body, params, url) =>
    url.searchParams.get('com_id') === '7' ? { status: 200, body: { data: [{ rt_id: 31 }] } } : { status: 200, body: { data: [] } });
  const { page, context } = await home(3, '/app/resume/');
  const group = page.locator('.resume-templates-picked');
  await group.getByText('Picked for Acme').waitFor();
  assert.deepEqual(await group.getByRole('group').evaluateAll((cards) => cards.map((c) => c.getAttribute('aria-label'))), ['Campus Grid']);
  const search = page.getByLabel('Search templates');
  await search.fill('quiet');
  await page.getByRole('group', { name: 'Quiet Lines' }).waitFor();
  assert.equal(await group.count(), 0);
  await search.fill('no such design');
  await page.getByText('No templates match.').waitFor();
  assert.equal(await page.locator('.resume-template-card').count(), 0);
  await context.close();
});

test('a link kept on the record without a name shows "Made for" with the catalogue\'s name', async () => {
  installResumes(env.fake, [resumeRecord(4, 'Old CV', lena, { com_id: 7 })]);
  env.fake.route('GET /sapi/v1/company', (req, body, params, url) =>
    url.searchParams.get('com_id') === '7' ? { status: 200, body: { data: [{ com_id: 7, com_name: 'Acme', com_module_type: 'COMPANY' }] } } : { status: 200, body: { data: [] } });
  const { page, context } = await home(3, '/app/resume/');
  await page.getByRole('table', { name: 'My resumes' }).getByText('Made for Acme in Placement Prep').waitFor();
  await context.close();
});

test('the import page needs a session, and shows the same list in the plain frame', async () => {
  installResumes(env.fake, [resumeRecord(1, 'Lena CV', lena)]);
  const away = await openPage(env, {});
  await away.page.goto(away.url('/resume-import/'));
  await away.page.waitForURL((u) => u.pathname.startsWith('/sign_in'));
  await away.context.close();

  const { page, context } = await home(3, '/resume-import/');
  await page.getByRole('table', { name: 'My resumes' }).getByText('Lena CV').waitFor();
  assert.equal(await page.getByRole('navigation', { name: 'Learner menu' }).count(), 0);
  await context.close();
});

test('offline the list comes from the stored answer and a rename is refused with its reason', async () => {
  installResumes(env.fake, [resumeRecord(1, 'Lena CV', lena)]);
  const { page, context } = await home(3, '/app/resume/', { bridge: true });
  const table = page.getByRole('table', { name: 'My resumes' });
  await table.getByText('Lena CV').waitFor();
  await page.waitForLoadState('networkidle');
  await cutOffServer(env, context);
  await page.reload();
  await table.getByText('Lena CV').waitFor();
  const puts = env.fake.requests('PUT', '/sapi/v1/admin/resume/1').length;
  await table.getByRole('button', { name: /More actions/ }).click();
  await page.getByRole('menuitem', { name: 'Rename' }).click();
  const dialog = page.getByRole('dialog', { name: 'Rename Resume' });
  await dialog.getByLabel('Resume Name').fill('Offline name');
  await dialog.getByRole('button', { name: 'Rename' }).click();
  await page.locator('#toast-root').getByText('You are offline. Connect to the internet and try again.').waitFor();
  await dialog.waitFor();
  assert.equal(env.fake.requests('PUT', '/sapi/v1/admin/resume/1').length, puts);
  await context.close();
});
