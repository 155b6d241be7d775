// What the builder keeps: an edit whose save died with the page is offered back; a builder-made
// résumé edited from the details page keeps its projects, skills and settings; the entry link
// made in the builder or from the entry's page is the one the entry's page reads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { formField, installResumes, resumeRecord } from '../../fake-server/resume.mjs';
import { installCatalogue } from '../../fake-server/placement.mjs';
import { installOverview } from '../../fake-server/placementOverview.mjs';
import { installReportTabs } from '../../fake-server/placementReportTabs.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

async function until(check, what = 'the expected request') {
  for (let i = 0; i < 200; i++) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`timed out waiting for ${what}`);
}

const lena = { name: 'Lena Learner', email: 'lena@mail.test', phone: '98765 43210', url: 'https://lena.dev', location: 'Pune' };
const projects = [{ project: 'Route planner', date: '2024', descriptions: ['Cut travel time for 300 users by 12 percent', 'Built the map view in React'] }];
const skills = { featuredSkills: [{ skill: 'Python', rating: 4 }, { skill: 'SQL', rating: 3 }], descriptions: ['Pandas, Docker'] };
const order = ['projects', 'skills', 'summary', 'educations', 'workExperiences', 'certificates', 'achievements', 'hobbies', 'custom'];
/** A résumé the builder made: lists of entries, skills, and its own settings. */
function builderRecord(id, entry = null) {
  const section = JSON.stringify([
    { id: `profile-${id}`, name: 'profile', values: { ...lena, headline: 'Data analyst' } },
    { id: `projects-${id}`, name: 'projects', values: projects },
    { id: `skills-${id}`, name: 'skills', values: skills },
    { id: `settings-${id}`, name: 'settings', values: { themeColor: '#123456', fontSize: 11, fontFamily: 'Lato', documentSize: 'A4', formsOrder: order, template: '', entry } },
  ]);
  return { id, file_name: `CV ${id}`, section, theme_color: '#123456', font_size: 11, score: 62, updated_at: '2025-01-05T00:00:00.000Z' };
}
const partOf = (section, name) => JSON.parse(section).find((p) => p.name === name)?.values;

test('a reload right after typing offers the edit back; restoring it saves it', async () => {
  const list = installResumes(env.fake, [resumeRecord(5, 'Lena CV', lena)]);
  const { page, context } = await openPage(env, { role: 3 });
  const t0 = Date.now();
  await page.clock.install({ time: t0 });
  // the save sent while the page goes away never arrives
  const dropSaves = (route) => (route.request().method() === 'PUT' ? route.abort() : route.continue());
  await page.route('**/sapi/v1/admin/resume/5', dropSaves);
  await page.goto(`${env.site.url}/new-resume-builder/?id=5`);
  const name = page.getByLabel('Full name');
  await name.waitFor();
  await page.clock.pauseAt(t0 + 60_000);
  await name.fill('Meera Nair');
  // the autosave's wait has not run out when the page goes
  await page.reload({ waitUntil: 'commit' });
  await page.clock.resume();

  await page.getByText('Unsaved changes on this computer').waitFor();
  assert.equal(await name.inputValue(), 'Lena Learner', 'the page shows what the server holds');
  assert.doesNotMatch(list[0].section, /Meera/);
  await page.unroute('**/sapi/v1/admin/resume/5', dropSaves);
  await page.getByRole('button', { name: 'Restore changes' }).click();
  assert.equal(await name.inputValue(), 'Meera Nair');
  await page.getByText('All changes saved').waitFor();
  assert.match(list[0].section, /Meera Nair/);
  assert.equal(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('resume-unsaved:')).length), 0);

  // nothing left to offer on the next opening
  await page.reload();
  await name.waitFor();
  assert.equal(await name.inputValue(), 'Meera Nair');
  assert.equal(await page.getByText('Unsaved changes on this computer').count(), 0);
  await context.close();
});

test('"Edit" on the entry page opens the builder; a save keeps projects, skills and settings as they were', async () => {
  installCatalogue(env.fake);
  const list = installResumes(env.fake, [builderRecord(7, { id: 1, name: 'Acme' })]);
  const { page, context } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/app/placement_preparation/details/?id=1`);
  await page.getByRole('heading', { name: 'Acme', exact: true }).waitFor();
  await page.getByRole('tab', { name: 'Resume' }).click();
  await page.getByText('CV 7', { exact: true }).waitFor();
  await page.getByRole('link', { name: 'Edit' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/new-resume-builder') && u.searchParams.get('id') === '7');
  await page.getByLabel('Full name').fill('Lena L.');
  await page.getByRole('navigation', { name: 'Steps' }).getByText('Finalize').click();
  await page.getByRole('button', { name: 'Save resume' }).click();
  await page.getByText('Resume saved.').waitFor();

  const saved = list[0].section;
  assert.equal(partOf(saved, 'profile').name, 'Lena L.');
  assert.deepEqual(partOf(saved, 'projects'), projects);
  assert.deepEqual(partOf(saved, 'skills'), skills);
  const settings = partOf(saved, 'settings');
  assert.deepEqual([settings.fontFamily, settings.formsOrder, settings.entry], ['Lato', order, { id: 1, name: 'Acme' }]);
  assert.equal(env.fake.requests('PUT', '/sapi/v1/admin/resume/7').length, 1);
  await context.close();
});

test('the older editor shows a builder-made résumé read-only, with the way to the builder', async () => {
  const list = installResumes(env.fake, [builderRecord(8)]);
  const before = list[0].section;
  const { page, context } = await openPage(env, { role: 3 });
  await page.clock.install();
  await page.goto(`${env.site.url}/app/resume/editor/?id=8`);
  await page.getByText('This resume was made in the Resume Builder').waitFor();
  await page.getByRole('region', { name: 'Resume' }).getByText('Route planner').waitFor();
  await page.clock.runFor(3_000);
  assert.equal(env.fake.requests('PUT', '/sapi/v1/admin/resume/8').length, 0);
  assert.equal(list[0].section, before);
  await page.getByRole('link', { name: 'Edit in the Resume Builder' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/new-resume-builder') && u.searchParams.get('id') === '8');
  await context.close();
});

/**
 * Links résumé `id` (the first of `list`) to Acme in the builder and saves; the entry page's
 * Resume tab then lists it.
 */
async function linkToAcme(page, list, id) {
  await page.goto(`${env.site.url}/new-resume-builder/?id=${id}`);
  await page.getByRole('navigation', { name: 'Steps' }).getByText('Finalize').click();
  await page.getByRole('textbox', { name: 'Made for a company, role or exam' }).click();
  await page.getByRole('option', { name: 'Acme' }).click();
  await page.getByText('Made for Acme: it shows on that page in Placement Prep.').waitFor();
  await page.getByRole('button', { name: 'Save resume' }).click();
  await page.getByText('Resume saved.').waitFor();
  assert.deepEqual(partOf(list[0].section, 'settings').entry, { id: '1', name: 'Acme' });

  await page.goto(`${env.site.url}/app/placement_preparation/details/?id=1`);
  await page.getByRole('tab', { name: 'Resume' }).click();
  await page.getByText(`CV ${id}`, { exact: true }).waitFor();
}

test('a link made in the builder, or a new résumé from the entry page, is what the entry page lists', async () => {
  installCatalogue(env.fake);
  env.fake.route('GET /sapi/v1/company/target', () => ({ status: 200, body: { data: { company: { com_id: 1, com_name: 'Acme' }, role: null, subject: null } } }));
  const list = installResumes(env.fake, [builderRecord(9)]);
  const { page, context } = await openPage(env, { role: 3 });
  await linkToAcme(page, list, 9);

  // a new one from the entry's page carries the link from the start
  await page.getByRole('button', { name: 'New resume for Acme' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/new-resume-builder') && u.searchParams.has('draft'));
  await page.getByRole('navigation', { name: 'Steps' }).getByText('Finalize').click();
  await page.getByText('Made for Acme: it shows on that page in Placement Prep.').waitFor();
  await page.getByRole('navigation', { name: 'Steps' }).getByText('Profile').click();
  await page.getByLabel('Full name').fill('Lena Learner');
  await until(() => env.fake.requests('POST', '/sapi/v1/admin/resume').length === 1, 'the new résumé');
  const created = env.fake.requests('POST', '/sapi/v1/admin/resume')[0];
  assert.equal(formField(created.body, 'file_name'), 'Resume for Acme');
  assert.deepEqual(partOf(formField(created.body, 'section'), 'settings').entry, { id: '1', name: 'Acme' });
  await context.close();
});

test('linked from the builder: the entry page lists it, the overview stops asking for it, the report filter keeps it', async () => {
  installCatalogue(env.fake);
  // Acme is pinned and has templates picked, so an unlinked résumé gets the "make one for Acme" step
  const targets = { company: { com_id: 1, com_name: 'Acme', resume_template_count: 2 }, role: null, subject: null };
  installOverview(env.fake, { targets, cards: [{ total_percentage: 70, scored_interviews: 1, total_interviews: 1 }] });
  installReportTabs(env.fake);
  const now = new Date().toISOString();
  const list = installResumes(env.fake, [{ ...builderRecord(10), updated_at: now }, { ...builderRecord(11), updated_at: now }]);
  const resumeStep = async (page) => {
    await page.goto(`${env.site.url}/app/placement_preparation/dashboard`);
    const step = page.locator('.for-you-step[data-part="resume"]');
    await step.waitFor();
    return { rule: await step.getAttribute('data-rule'), title: await step.locator('.step-title').innerText() };
  };

  const before = await openPage(env, { role: 3 });
  assert.deepEqual(await resumeStep(before.page), { rule: 'R6', title: 'Make your resume for Acme. 2 templates are picked for it.' });
  await before.context.close();

  const { page, context, problems } = await openPage(env, { role: 3 });
  await linkToAcme(page, list, 10);

  // the day's plan of the first visit is another browser's: this one works the steps out afresh
  const step = await resumeStep(page);
  assert.notEqual(step.rule, 'R6');
  assert.doesNotMatch(step.title, /Acme/);

  await page.goto(`${env.site.url}/app/placement_preparation/dashboard/details?adt=Resume+Builder`);
  const row = page.locator('.resume-row[data-id="10"]');
  await row.waitFor();
  await page.getByRole('textbox', { name: 'Show' }).click();
  await page.getByRole('option', { name: 'Company, role or exam' }).click();
  await page.getByRole('option', { name: 'Company, role or exam' }).waitFor({ state: 'hidden' });
  assert.equal(await page.locator('.resume-row').count(), 1);
  assert.match(await row.innerText(), /Made for Acme/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('"Templates for Acme" each start a new résumé on that template; "New resume for Acme" starts on the first picked', async () => {
  installCatalogue(env.fake);
  installResumes(env.fake, [], { templates: [{ rt_id: 31, rt_name: 'Campus Grid' }, { rt_id: 32, rt_name: 'Quiet Lines' }] });
  env.fake.route('GET /sapi/v1/company/resume_templates', (req, body, params, url) =>
    url.searchParams.get('com_id') === '1' ? { status: 200, body: { data: [{ rt_id: 32, rt_name: 'Quiet Lines' }, { rt_id: 31, rt_name: 'Campus Grid' }] } } : { status: 200, body: { data: [] } });
  const { page, context } = await openPage(env, { role: 3 });
  const startedOn = async () => {
    await page.waitForURL((u) => u.pathname.startsWith('/new-resume-builder') && u.searchParams.has('draft'));
    const draft = new URL(page.url()).searchParams.get('draft');
    const stored = JSON.parse(await page.evaluate((key) => sessionStorage.getItem(key), `resume-draft:${draft}`));
    return partOf(stored.section, 'settings');
  };
  const tab = async () => {
    await page.goto(`${env.site.url}/app/placement_preparation/details/?id=1`);
    await page.getByRole('tab', { name: 'Resume' }).click();
    await page.locator('.resume-templates').getByText('Picked for this company. Each starts with sample text for you to replace.').waitFor();
  };
  await tab();
  await page.getByRole('button', { name: 'Use template Campus Grid' }).click();
  assert.deepEqual(await startedOn().then((s) => [s.template, s.entry]), ['31', { id: '1', name: 'Acme' }]);
  await tab();
  await page.getByRole('button', { name: 'New resume for Acme' }).click();
  assert.equal((await startedOn()).template, '32');
  await context.close();
});
